#include "expressions/conditions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MoveOuterParenthesesTest, MovesOnlySurplusParenthesesFromTheEnds) {
  struct Case {
    const char* operand;
    int lparens, rparens;
    const char* lead;   // LEAD_PARENS before
    const char* trail;  // TRAIL_PARENS before
    const char* operand_after;
    const char* lead_after;
    const char* trail_after;
    int lparens_after, rparens_after;
  };
  const std::vector<Case> cases = {
      // Parentheses that group relations go out; balanced ones stay.
      {"((value(A)", 2, 0, "", "", "value(A)", "((", "", 0, 0},
      {"1)", 0, 1, "", "", "1", "", ")", 0, 0},
      {"(ABS(value(X))", 2, 1, "", "", "ABS(value(X))", "(", "", 1, 1},
      {"(value(A)+1)", 1, 1, "", "", "(value(A)+1)", "", "", 1, 1},
      {"1)))", 1, 3, "", "", "1)", "", "))", 1, 1},
      // The operand does not begin (end) with the surplus parenthesis:
      // moving stops and the counts stay.
      {"(value(X)+(value(Y)", 2, 0, "", "", "value(X)+(value(Y)", "(", "", 1, 0},
      {"", 2, 0, "", "", "", "", "", 2, 0},
      {"x)+1", 0, 1, "", "", "x)+1", "", "", 0, 1},
      // One blank is dropped before each test, also when moving then stops.
      {" ( value(A)", 1, 0, "", "", " value(A)", "(", "", 0, 0},
      {"1 ) ", 0, 1, "", "", "1 ", "", ")", 0, 0},
      {" x", 1, 0, "", "", "x", "", "", 1, 0},
      {"x ", 0, 1, "", "", "x", "", "", 0, 1},
      // Moved parentheses join those moved before: "(" behind, ")" in front.
      {"(", 1, 0, "(", "", "", "((", "", 0, 0},
      {"2)", 0, 1, "", ")", "2", "", "))", 0, 0},
      // BLANK and -0 become the blanks value once the parentheses are out.
      {"-0)", 0, 1, "", "", "$SYSMIS", "", ")", 0, 0},
      {"(BLANK", 1, 0, "", "", "$SYSMIS", "(", "", 0, 0},
      {"-0", 0, 0, "", "", "$SYSMIS", "", "", 0, 0},
      {"-00", 0, 0, "", "", "-00", "", "", 0, 0},
      {"(-0)", 1, 1, "", "", "(-0)", "", "", 1, 1},
      // Long runs of them move as short ones do.
      {"((((((((((((((((((((x", 20, 0, "(", "", "x", "(((((((((((((((((((((", "", 0, 0},
      {"x)))))))))))))))))", 0, 17, "", ")", "x", "", "))))))))))))))))))", 0, 0},
  };
  for (const Case& c : cases) {
    ConversionState s;
    s.answers.BLANK_VALUE = "$SYSMIS";
    s.expr.OPERAND = c.operand;
    s.expr.LPARENS = c.lparens;
    s.expr.RPARENS = c.rparens;
    s.expr.LEAD_PARENS = c.lead;
    s.expr.TRAIL_PARENS = c.trail;
    MoveOuterParentheses(s);
    const std::string what = std::string("[") + c.operand + "] " + std::to_string(c.lparens) + "/" +
                             std::to_string(c.rparens);
    EXPECT_EQ(c.operand_after, s.expr.OPERAND) << what;
    EXPECT_EQ(c.lead_after, s.expr.LEAD_PARENS) << what;
    EXPECT_EQ(c.trail_after, s.expr.TRAIL_PARENS) << what;
    EXPECT_EQ(c.lparens_after, s.expr.LPARENS) << what;
    EXPECT_EQ(c.rparens_after, s.expr.RPARENS) << what;
  }
}

}  // namespace
