#include "scanner/reserved_words.h"

#include <algorithm>
#include <string_view>

void LookupReservedWord(ConversionState& s) {
  const std::string_view token = s.scan.TOKEN;
  // The lookup reads 16 bytes: a copy, as what lies behind the token is not
  // known here.
  char block[16] = {};
  const char* text = token.data();
  if (token.size() <= sizeof block) {
    std::copy(token.begin(), token.end(), block);
    text = block;
  }
  int index = token.size() <= sizeof block ? FindReservedWord(text, token.size()) : 0;
  // A token may hold a NUL, which a word's packing cannot tell from its end.
  if (kReservedWords[index].size() != token.size()) index = 0;
  if (index != 0) s.scan.LEN_VAR_NAME = kReservedWord;
  s.scan.WORD_CLASS = ReservedWordClass(index);
}
