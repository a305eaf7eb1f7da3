/*
 * Checks the lookup from both sides: table words must be found with their class, near misses must
 * stay names. The length is set before each call, as a miss leaves LEN_VAR_NAME alone.
 */
#include "scanner/reserved_words.h"

#include <gtest/gtest.h>

#include <string>

#include "core/vocabulary.h"

namespace {

// Every word of the table is found, with the class its index gives it.
TEST(ReservedWordsTest, EveryWordIsFoundWithTheClassOfItsIndex) {
  ConversionState s;
  for (int i = 1; i <= kReservedWordCount; ++i) {
    s.scan.TOKEN = kReservedWords[i];
    s.scan.LEN_VAR_NAME = static_cast<int>(s.scan.TOKEN.size());
    LookupReservedWord(s);
    // The ranges are spelled out instead of calling ClassOf, so a change there fails here; index
    // 20 and 29 on give the word itself.
    const std::string want = i <= 19                ? "Function"
                             : i >= 21 && i <= 26   ? "Relational"
                             : i == 27 || i == 28   ? "Logical"
                                                    : std::string(kReservedWords[i]);
    // The lookup stores kReservedWord; the literal pins its value.
    EXPECT_EQ(-2, s.scan.LEN_VAR_NAME) << s.scan.TOKEN;
    EXPECT_EQ(want, s.scan.WORD_CLASS) << s.scan.TOKEN;
  }
}

TEST(ReservedWordsTest, NearMissesAreNames) {
  ConversionState s;
  for (const char* name : {"ABT", "AB", "ABSS", "abs", "Abs", "LGX0", "LO1", "I", "ZZ", "1AND", "EQ.", "ORA"}) {
    s.scan.TOKEN = name;
    s.scan.LEN_VAR_NAME = static_cast<int>(s.scan.TOKEN.size());
    // A miss has index 0, whose empty class must replace this leftover.
    s.scan.WORD_CLASS = "stale";
    LookupReservedWord(s);
    EXPECT_EQ(static_cast<int>(s.scan.TOKEN.size()), s.scan.LEN_VAR_NAME) << name;
    EXPECT_EQ("", s.scan.WORD_CLASS) << name;
  }
}

}  // namespace
