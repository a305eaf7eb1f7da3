#include "values/labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TextCase {
  std::string in;
  std::string out;
};

TEST(LabelTextTest, QuoteLabelChoosesQuotesThatSuitTheText) {
  const std::vector<TextCase> cases = {
      {" AGE IN YEARS ", "'AGE IN YEARS'"},
      {"RESPONDENT'S SEX", "\"RESPONDENT'S SEX\""},
      {"HE SAID \"NO\"", "'HE SAID \"NO\"'"},
      {"IT'S \"X\"", "'IT''S \"X\"'"},
      {"''\"", "'''''\"'"},
      {", ,", "''"},
      {"", "''"},
  };
  for (const TextCase& c : cases) {
    ConversionState s;
    s.cmd.TEXT_ACC = c.in;
    QuoteLabel(s);
    EXPECT_EQ(c.out, s.cmd.TEXT_ACC) << "[" << c.in << "]";
  }
}

}  // namespace

namespace {

// Doubling the apostrophes of a long label takes one pass, not one shift of
// the text per apostrophe.
TEST(QuoteLabelTest, ManyApostrophesAreDoubledInOnePass) {
  ConversionState s;
  s.cmd.TEXT_ACC = "x" + std::string(200000, '\'') + "\"";
  QuoteLabel(s);
  ASSERT_EQ(2 + 1 + 400000u + 1, s.cmd.TEXT_ACC.size());
  EXPECT_EQ("'x''", s.cmd.TEXT_ACC.substr(0, 4));
  EXPECT_EQ("''\"'", s.cmd.TEXT_ACC.substr(s.cmd.TEXT_ACC.size() - 4));
}

}  // namespace
