#include "values/value_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/command_closing.h"
#include "output/output_harness.h"

namespace {

constexpr int kRecode = 17;
constexpr int kCount = 18;

// Converts one first line of a value-list command and closes it, writing
// file 2 into a temporary file of the test's own; Written() reads it back
// with each CR LF shown as "\n".
struct ValueListHarness : OutputHarness {
  explicit ValueListHarness(int command) {
    s.answers.BLANKS_AS = "sysmis";
    s.loop.CMD_NO = command;
  }
  std::string Convert(const std::string& spec) {
    s.loop.CUR_LINE = std::string(15, ' ') + spec;
    s.loop.LINE_LEN = static_cast<int>(s.loop.CUR_LINE.size());
    (void)StartValueList(s);
    FinishCommand(s);
    return Written();
  }
};

std::string Report(const std::string& message, const std::string& spec) {
  return "%$#@!&? *** KORVANEL *** SPSS-9 syntax error in line below ***\n" + message +
         "\n *** rest of this command NOT CONVERTED, error scan continues........ ***\n" + std::string(16, ' ') +
         spec + "\n";
}

std::string IllegalCharacter(const std::string& c) {
  return " *** illegal character '" + c + "' after initial variable name(s), '(' expected ***";
}

const std::string kReservedName = " *** reserved word used for variable name in assignment ***";
const std::string kIllegalReserved = " *** illegal reserved word specified in variable or value specification ***";

// Each cell of the phase table: a token kind met in PHASE 0 (first token),
// 1 (after a name) and 2 (inside a value specification).
TEST(ValueListTest, FollowsThePhaseTable) {
  struct Case {
    int command;
    std::string spec;
    std::string output;  // the whole output, or a report made by Report()
  };
  const std::vector<Case> cases = {
      // PHASE 0
      {kRecode, "TO (1)", Report(kReservedName, "TO (1)")},
      {kRecode, "ABS (1)", Report(kReservedName, "ABS (1)")},
      {kRecode, "THRU (1)", Report(kReservedName, "THRU (1)")},
      {kCount, "=A (1)", Report(" *** illegal or no variable name, line 0, position 17 ***", "=A (1)")},
      {kRecode, "(1)", Report(" *** illegal or no variable name, line 0, position 16 ***", "(1)")},
      // PHASE 1
      {kRecode, "A B (1)", "recode A B (1)\n"},
      {kRecode, "A TO B (1)", "recode A TO B (1)\n"},
      {kRecode, "A ABS (1)", Report(IllegalCharacter(" "), "A ABS (1)")},
      {kRecode, "A ABS(1)", Report(kIllegalReserved, "A ABS(1)")},
      {kRecode, "A LO", Report(IllegalCharacter(""), "A LO")},
      {kRecode, "A HI(1)", "recode A HI (1)\n"},
      {kCount, "N=A (1)", "count N = A (1)\n"},
      {kRecode, "N=A (1)", Report(IllegalCharacter("="), "N=A (1)")},
      {kRecode, "A 'X'", Report(IllegalCharacter("'"), "A 'X'")},
      // PHASE 2
      {kRecode, "A (1) B (2)", "recode A (1) B (2)\n"},
      {kRecode, "A (1) TO B (2)", "recode A (1) TO B (2)\n"},
      {kRecode, "A (1 AND 2)", Report(kIllegalReserved, "A (1 AND 2)")},
      {kRecode, "A (1 GT 2)", Report(kIllegalReserved, "A (1 GT 2)")},
      {kRecode, "A (1 WITH BY ELSE=2)", "recode A (1 WITH BY ELSE =2)\n"},
      {kRecode, "A (1==2)", "recode A (1 = =2)\n"},
      {kRecode, "A ((1)+-2)", "recode A ((1)+-2)\n"},
      {kRecode, "A (\"X\"\"Y\"=1)", "recode A ( \"X\"\"Y\" =1)\n"},
      // A run of glued characters ends at a separator, a name, a reserved
      // word, a quote and an equals sign.
      {kRecode, "A (1.5,-2)", "recode A (1.5 -2)\n"},
      {kRecode, "A (1)B (2)", "recode A (1) B (2)\n"},
      {kRecode, "A (1)'X'", "recode A (1) 'X'\n"},
      {kRecode, "A (1)BLANK", "recode A (1) sysmis\n"},
      {kRecode, "A (1/2=3)TO B", "recode A (1/2 =3) TO B\n"},
      {kCount, "N=(1)", "count N =(1)\n"},
  };
  for (const Case& c : cases) {
    ValueListHarness h(c.command);
    EXPECT_EQ(c.output, h.Convert(c.spec)) << "spec [" << c.spec << "]";
  }
}

// What a line leaves for the next one: the tag even without a token, the
// item in hand, a quoted value still open.
TEST(ValueListTest, KeepsItsStateForTheNextLine) {
  ValueListHarness h(kRecode);
  ConversionState& s = h.s;
  s.loop.CUR_LINE = std::string(15, ' ');
  s.loop.LINE_LEN = 15;
  EXPECT_EQ(Flow::LineDone, StartValueList(s));
  EXPECT_EQ(PendingTag::RecodeCountMissingValues, s.closing.PENDING);
  EXPECT_EQ(0, s.scan.PHASE);

  s.loop.CUR_LINE = std::string(15, ' ') + "A (1=2)('OPEN  ";
  s.loop.LINE_LEN = static_cast<int>(s.loop.CUR_LINE.size());
  EXPECT_EQ(Flow::LineDone, ContinueValueList(s));
  EXPECT_EQ(2, s.scan.PHASE);
  EXPECT_EQ("'", s.expr.OPEN_QUOTE);
  EXPECT_EQ("'OPEN  ", s.expr.OPERAND);
  EXPECT_EQ("recode A (1 =2)(", s.out.OUT_LINE);
}

// The end of a line ends the item in hand: the first character of the next
// line begins a new one.
TEST(ValueListTest, TheEndOfALineEndsTheItem) {
  ValueListHarness h(kRecode);
  ConversionState& s = h.s;
  s.loop.CUR_LINE = std::string(15, ' ') + "A (1=2";
  s.loop.LINE_LEN = static_cast<int>(s.loop.CUR_LINE.size());
  EXPECT_EQ(Flow::LineDone, StartValueList(s));
  EXPECT_EQ("=2", s.expr.OPERAND);
  EXPECT_EQ(s.loop.LINE_LEN + 1, s.scan.SCAN_POS);
  // The classes of the last token read stay as the token reader left them.
  EXPECT_EQ(WordClass::Relational, s.scan.WORD_CLASS);
  EXPECT_EQ(CharClass::Digit, s.scan.CHAR_CLASS);
  s.loop.CUR_LINE = std::string(15, ' ') + "3)(4=5)";
  s.loop.LINE_LEN = static_cast<int>(s.loop.CUR_LINE.size());
  EXPECT_EQ(Flow::LineDone, ContinueValueList(s));
  FinishCommand(s);
  EXPECT_EQ("recode A (1 =2 3)(4 =5)\n", h.Written());
}

}  // namespace
