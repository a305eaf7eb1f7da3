/*
 * Runs both trimmers over pairs of input and expected text, a fresh ConversionState for each, and
 * checks that the field the trimmer must leave alone keeps its marker.
 */
#include "scanner/line_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TextCase {
  std::string in;
  std::string out;
};

TEST(LabelTextTest, TrimLabelTextDropsLeadingBlanksAndCommasAndTrailingBlanks) {
  // In the second case five leading characters and two trailing blanks go, while the blanks
  // between X and Y stay.
  const std::vector<TextCase> cases = {
      {",SEX OF RESPONDENT", "SEX OF RESPONDENT"},
      {" ,, ,X  Y  ", "X  Y"},
      {"A,B,,", "A,B,,"},  // trailing commas stay
      {"  A, ", "A,"},
      {" , ,", ""},
      {"", ""},
      {"\tTAB ", "\tTAB"},  // only blanks and commas count
  };
  for (const TextCase& c : cases) {
    ConversionState s;
    s.cmd.TEXT_ACC = c.in;
    s.val.VALUE_SPEC = "untouched";
    TrimLabelText(s);
    EXPECT_EQ(c.out, s.cmd.TEXT_ACC) << "[" << c.in << "]";
    EXPECT_EQ("untouched", s.val.VALUE_SPEC);
  }
}

TEST(LabelTextTest, TrimValueSpecDropsBlanksAtBothEndsOnly) {
  // Commas stay here, unlike at the start of a label; of three blanks the leading pass takes all,
  // leaving the trailing pass nothing.
  const std::vector<TextCase> cases = {
      {"  -0  ", "-0"}, {",1,2,", ",1,2,"}, {"1 2", "1 2"}, {"   ", ""}, {"", ""},
  };
  for (const TextCase& c : cases) {
    ConversionState s;
    s.val.VALUE_SPEC = c.in;
    s.cmd.TEXT_ACC = "untouched";
    TrimValueSpec(s);
    EXPECT_EQ(c.out, s.val.VALUE_SPEC) << "[" << c.in << "]";
    EXPECT_EQ("untouched", s.cmd.TEXT_ACC);
  }
}

}  // namespace
