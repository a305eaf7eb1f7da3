#include "driver/conversion_state.h"

#include "driver/command_table.h"
#include "scanner/reserved_words.h"

void InitialiseState(ConversionState& s) {
  FillCommandTable(s);
  FillReservedWordTable(s);
  // Room that the token reader moves names into in one piece.
  s.TOKEN.reserve(32);
  s.CUR_LINE.reserve(128);
}
