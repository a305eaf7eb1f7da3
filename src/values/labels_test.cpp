#include "values/labels.h"

#include "driver/command_closing.h"
#include "output/output_harness.h"
#include "scanner/line_text.h"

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

namespace {

// The views that the converters take of a line trim it as the routines
// that trim TEXT_ACC and VALUE_SPEC in place do.
TEST(LabelTextTest, TrimmedViewsAgreeWithTheTrimmingRoutines) {
  const std::vector<std::string> texts = {"", " ", ",", " , ,", "A", " A ", ",, A B ,", "A,", " A , ",
                                          "  X  Y  ", ",X", "\tX ", "X\t", std::string("\0 X", 3)};
  for (const std::string& text : texts) {
    ConversionState s;
    s.cmd.TEXT_ACC = text;
    TrimLabelText(s);
    EXPECT_EQ(s.cmd.TEXT_ACC, TrimmedLabelText(text)) << "label [" << text << "]";
    s.val.VALUE_SPEC = text;
    TrimValueSpec(s);
    EXPECT_EQ(s.val.VALUE_SPEC, TrimmedValueSpec(text)) << "value [" << text << "]";
  }
}

}  // namespace

namespace {

// A value label ends at the first "(" or "/" after its value, wherever it
// stands on the line; labels of every length up to past two blocks of eight.
TEST(ValueLabelsTest, ALabelEndsAtTheNextParenthesisOrSlash) {
  for (std::size_t k = 0; k <= 24; ++k) {
    const std::string label(k, 'L');
    const std::string quoted = "'" + label + "'";
    for (bool slash : {false, true}) {
      OutputHarness h;
      h.s.answers.BLANKS_AS = "sysmis";
      h.s.loop.CMD_NO = 10;
      h.SetSpecification("X (1)" + label + (slash ? "/Y (3)C/" : "(2)B/"));
      EXPECT_EQ(Flow::LineDone, StartValueLabels(h.s));
      FinishCommand(h.s);
      const std::string want = "add value labels X 1 " + quoted + (slash ? " / Y 3 'C' /" : " 2 'B' /") + "\n";
      EXPECT_EQ(want, h.Written()) << "label of " << k << (slash ? " before a slash" : " before a value");
    }
  }
}

}  // namespace
