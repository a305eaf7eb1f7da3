#include "scanner/reserved_words.h"

namespace {

const char* const kReservedWords[kReservedWordCount + 1] = {
    "",
    "ABS",   "ACCUM",  "ARCSIN",    "ATAN",       "COS",    "EXP",      "JULIAN", "LAG",
    "LG10",  "LN",     "MOD10",     "NORMAL",     "POISSON", "RND",     "SIN",    "SQRT",
    "TRUNC", "UNIFORM", "YRMODA",   "NOT",        "GE",     "LE",       "GT",     "LT",
    "EQ",    "NE",     "AND",       "OR",         "TO",     "THRU",     "WITH",   "BY",
    "CONVERT", "LO",   "LOWEST",    "HI",         "HIGHEST", "ELSE",    "BLANK",  "SEQNUM",
    "CASWGT", "SUBFIL", "FIXED",    "BINARY",     "FREEFIELD", "COMPRESSED", "FILE", "VARIABLES",
};

const char* ClassOf(int index) {
  if (index <= 19) return "Function";
  if (index >= 21 && index <= 26) return "Relational";
  if (index == 27 || index == 28) return "Logical";
  return nullptr;  // NOT and 29..48: the word itself
}

}  // namespace

void FillReservedWordTable(ConversionState& s) {
  for (int i = 0; i <= kReservedWordCount; ++i) s.RESERVED_WORDS[i] = kReservedWords[i];
}

void LookupReservedWord(ConversionState& s) {
  s.WORD_CLASS.clear();
  for (int i = 1; i <= kReservedWordCount; ++i) {
    if (s.TOKEN != s.RESERVED_WORDS[i]) continue;
    s.LEN_VAR_NAME = -2;
    const char* word_class = ClassOf(i);
    s.WORD_CLASS = word_class ? word_class : s.RESERVED_WORDS[i];
    return;
  }
}
