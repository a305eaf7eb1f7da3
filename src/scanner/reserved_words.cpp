#include "scanner/reserved_words.h"

#include <array>
#include <string_view>

namespace {

constexpr const char* kReservedWords[kReservedWordCount + 1] = {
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

// Every reserved word begins with a capital letter. For each letter, the
// indexes of the words that begin with it, in table order: only those can
// equal a token that begins with it, and the first of them that does is the
// first in the whole table.
struct FirstLetterIndex {
  std::array<std::array<unsigned char, kReservedWordCount>, 26> words{};
  std::array<int, 26> count{};
  constexpr FirstLetterIndex() {
    for (int i = 1; i <= kReservedWordCount; ++i) {
      const int letter = kReservedWords[i][0] - 'A';
      words[letter][count[letter]++] = static_cast<unsigned char>(i);
    }
  }
};
constexpr FirstLetterIndex kByFirstLetter;

}  // namespace

void FillReservedWordTable(ConversionState& s) {
  for (int i = 0; i <= kReservedWordCount; ++i) s.RESERVED_WORDS[i] = kReservedWords[i];
}

void LookupReservedWord(ConversionState& s) {
  s.WORD_CLASS = {};
  const std::string_view token = s.TOKEN;
  if (token.size() < 2 || token[0] < 'A' || token[0] > 'Z') return;
  const int letter = token[0] - 'A';
  for (int k = 0; k < kByFirstLetter.count[letter]; ++k) {
    const int i = kByFirstLetter.words[letter][k];
    const std::string_view word = s.RESERVED_WORDS[i];
    // Every word has two letters or more; the second is compared before
    // the whole word.
    if (word.size() != token.size() || word[1] != token[1] || word != token) continue;
    s.LEN_VAR_NAME = -2;
    const char* word_class = ClassOf(i);
    s.WORD_CLASS = word_class ? std::string_view(word_class) : std::string_view(kReservedWords[i]);
    return;
  }
}
