#include "scanner/reserved_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/vocabulary.h"

namespace {

using enum WordClass;

// The 48 reserved words and the class each one has, as the rules of the
// language give them.
struct Word {
  const char* text;
  WordClass word_class;
};
const std::vector<Word> kWords = {
    {"ABS", Function},     {"ACCUM", Function},   {"ARCSIN", Function}, {"ATAN", Function},    {"COS", Function},
    {"EXP", Function},     {"JULIAN", Function},  {"LAG", Function},    {"LG10", Function},    {"LN", Function},
    {"MOD10", Function},   {"NORMAL", Function},  {"POISSON", Function}, {"RND", Function},    {"SIN", Function},
    {"SQRT", Function},    {"TRUNC", Function},   {"UNIFORM", Function}, {"YRMODA", Function}, {"NOT", Not},
    {"GE", Relational},    {"LE", Relational},    {"GT", Relational},   {"LT", Relational},    {"EQ", Relational},
    {"NE", Relational},    {"AND", Logical},      {"OR", Logical},      {"TO", ItsOwn},        {"THRU", ItsOwn},
    {"WITH", ItsOwn},      {"BY", ItsOwn},        {"CONVERT", ItsOwn},  {"LO", ItsOwn},        {"LOWEST", ItsOwn},
    {"HI", ItsOwn},        {"HIGHEST", ItsOwn},   {"ELSE", ItsOwn},     {"BLANK", ItsOwn},     {"SEQNUM", ItsOwn},
    {"CASWGT", ItsOwn},    {"SUBFIL", ItsOwn},    {"FIXED", ItsOwn},    {"BINARY", ItsOwn},    {"FREEFIELD", ItsOwn},
    {"COMPRESSED", ItsOwn}, {"FILE", ItsOwn},     {"VARIABLES", ItsOwn},
};

// The text as a name the lookup is given: its length in LEN_VAR_NAME, and
// a stale class that the lookup must replace.
void LookUp(ConversionState& s, const std::string& text) {
  s.scan.TOKEN = text;
  s.scan.LEN_VAR_NAME = static_cast<int>(text.size());
  s.scan.WORD_CLASS = Logical;
  LookupReservedWord(s);
}

// In place, as the token reader looks a name up: 16 readable bytes from the
// text on, whatever follows it on the line.
int FindInLine(const std::string& text, char after) {
  std::string line = text + std::string(16, after);
  return FindReservedWord(line.data(), text.size());
}

TEST(ReservedWordsTest, EveryWordIsFoundWithItsClass) {
  ASSERT_EQ(static_cast<std::size_t>(kReservedWordCount), kWords.size());
  for (const Word& w : kWords) {
    ConversionState s;
    LookUp(s, w.text);
    EXPECT_EQ(kReservedWord, s.scan.LEN_VAR_NAME) << w.text;
    EXPECT_EQ(w.word_class, s.scan.WORD_CLASS) << w.text;
    for (char after : {' ', '(', 'X', '\0'}) {
      const int index = FindInLine(w.text, after);
      EXPECT_EQ(w.text, kReservedWords[index]) << w.text << " followed by " << static_cast<int>(after);
      EXPECT_EQ(w.word_class, ReservedWordClass(index)) << w.text;
    }
  }
}

// Texts that are not words: near misses, the words in other letter cases,
// cut short or run on, and words behind which a NUL stands in the name.
TEST(ReservedWordsTest, OtherTextsAreNamesWithoutAClass) {
  std::vector<std::string> texts = {"ABT", "AB", "ABSS", "abs", "Abs", "LGX0", "LO1", "I", "ZZ", "1AND", "EQ.",
                                    "ORA", "VARIABLESX", "FREEFIELDS", "COMPRESSE", "X", std::string("TO\0", 3),
                                    std::string("AND\0X", 5)};
  for (const Word& w : kWords) {
    std::string lower = w.text;
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    texts.push_back(lower);
    texts.push_back(std::string(w.text) + "1");
    texts.push_back(std::string(w.text).substr(1));
  }
  for (const std::string& text : texts) {
    ConversionState s;
    LookUp(s, text);
    EXPECT_EQ(static_cast<int>(text.size()), s.scan.LEN_VAR_NAME) << text;
    EXPECT_EQ(None, s.scan.WORD_CLASS) << text;
    if (text.find('\0') == std::string::npos) {
      EXPECT_EQ(0, FindInLine(text, ' ')) << text;
    }
  }
}

}  // namespace
