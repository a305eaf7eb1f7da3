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

// The table's indexes grouped by the first letter of their word, in table
// order, so that a name is compared only with the words it could be.
struct FirstLetterIndex {
  unsigned char count[256] = {};
  unsigned char index[256][8] = {};
  FirstLetterIndex() {
    for (int i = 1; i <= kReservedWordCount; ++i) {
      unsigned char first = static_cast<unsigned char>(kReservedWords[i][0]);
      index[first][count[first]++] = static_cast<unsigned char>(i);
    }
  }
};

const FirstLetterIndex& ByFirstLetter() {
  static const FirstLetterIndex table;
  return table;
}

}  // namespace

void FillReservedWordTable(ConversionState& s) {
  for (int i = 0; i <= kReservedWordCount; ++i) s.RESERVED_WORDS[i] = kReservedWords[i];
}

void LookupReservedWord(ConversionState& s) {
  s.WORD_CLASS.clear();
  if (s.TOKEN.empty()) return;
  const FirstLetterIndex& by_first = ByFirstLetter();
  const unsigned char first = static_cast<unsigned char>(s.TOKEN[0]);
  for (int k = 0; k < by_first.count[first]; ++k) {
    const int i = by_first.index[first][k];
    if (s.TOKEN != s.RESERVED_WORDS[i]) continue;
    s.LEN_VAR_NAME = -2;
    const char* word_class = ClassOf(i);
    s.WORD_CLASS = word_class ? word_class : s.RESERVED_WORDS[i];
    return;
  }
}
