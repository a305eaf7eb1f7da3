/*
 * Fills a run's two vocabulary tables; other fields keep their initialisers.
 */
#include "driver/conversion_state.h"

#include "driver/command_table.h"
#include "scanner/reserved_words.h"

void InitialiseState(ConversionState& s) {
  FillCommandTable(s);
  FillReservedWordTable(s);
}
