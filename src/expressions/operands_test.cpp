#include "expressions/operands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/output_harness.h"

namespace {

// A state whose current line holds `spec` from column 16 on.
struct OperandHarness : OutputHarness {
  explicit OperandHarness(const std::string& spec) { SetSpecification(spec); }
};

TEST(NoteQuoteTest, OnlyQuotesOpenALiteral) {
  struct Case {
    const char* spec;
    const char* before;
    const char* after;
  };
  const std::vector<Case> cases = {
      {"'", "", "'"},    {"\"", "", "\""},  {"+", "", ""},
      {"(", "'", "'"},   {"'", "\"", "'"},  {"1", "\"", "\""},
  };
  for (const Case& c : cases) {
    OperandHarness t(c.spec);
    t.s.expr.OPEN_QUOTE = c.before;
    NoteQuote(t.s);
    EXPECT_EQ(c.after, t.s.expr.OPEN_QUOTE) << "[" << c.spec << "] after [" << c.before << "]";
    EXPECT_EQ(16, t.s.scan.SCAN_POS) << c.spec;
  }
}

TEST(AddSpecialCharTest, GluedCharactersJoinTheRunOthersBeginANewOne) {
  struct Case {
    const char* spec;      // the character stands in column 16
    const char* operand;   // OPERAND before
    const char* sep_seen;
    const char* out_line;  // OUT_LINE after (before: "compute X =")
    const char* operand_after;
  };
  const std::vector<Case> cases = {
      {"*", "*", "", "compute X =", "**"},               // "**" stays one piece
      {"*", "*", " ", "compute X = *", "*"},             // with a blank between: two pieces
      {"2", "1", "", "compute X =", "12"},               // digits of a number
      {"3", "12", " ", "compute X = 12", "3"},           // a number split by a line end
      {"'", "+", "", "compute X = +", "'"},              // a quote always begins an operand
      {"'", "", "", "compute X =", "'"},
      {"(", "", " ", "compute X =", "("},                // nothing gathered: no piece
      {")", "   ", " ", "compute X =", ")"},             // blanks only: dropped
      {"+", "'a'", "", "compute X = 'a'", "+"},          // after a completed literal: a new one
      {"1", "\"b\"", "", "compute X = \"b\"", "1"},
  };
  for (const Case& c : cases) {
    OperandHarness t(c.spec);
    ConversionState& s = t.s;
    s.out.OUT_LINE = "compute X =";
    s.expr.OPERAND = c.operand;
    s.scan.SEP_SEEN = c.sep_seen;
    NoteQuote(s);
    AddSpecialChar(s);
    const std::string what = std::string("[") + c.spec + "] after [" + c.operand + "] sep [" + c.sep_seen + "]";
    EXPECT_EQ(c.out_line, s.out.OUT_LINE) << what;
    EXPECT_EQ(c.operand_after, s.expr.OPERAND) << what;
    EXPECT_EQ(17, s.scan.SCAN_POS) << what;
    EXPECT_TRUE(s.out.PIECE.empty()) << what;
  }
}

TEST(AddSpecialCharTest, OpenLiteralFlushesEvenAGluedRun) {
  // OPEN_QUOTE set before the character (as NoteQuote leaves it for a second
  // quote) makes the character begin a new operand.
  OperandHarness t("\"");
  t.s.out.OUT_LINE = "if";
  t.s.expr.OPERAND = "'a'";
  t.s.expr.OPEN_QUOTE = "'";
  AddSpecialChar(t.s);
  EXPECT_EQ("if 'a'", t.s.out.OUT_LINE);
  EXPECT_EQ("\"", t.s.expr.OPERAND);
}

TEST(AddSpecialRunTest, TakesTheGluedRunAsTokenByTokenReadingWould) {
  struct Case {
    const char* spec;      // the run begins in column 16
    int line_len;          // 0: the whole line
    const char* operand_after;
    int scan_pos_after;
    CharClass class_after;
    const char* quote_after;
  };
  const std::vector<Case> cases = {
      {"12+3 X", 0, "12+3", 20, CharClass::Digit, ""},    // ends at a blank
      {"**2,X", 0, "**2", 19, CharClass::Digit, ""},      // at a comma
      {"(1.)Y", 0, "(1.)", 20, CharClass::None, ""},      // at a letter
      {"-1=2", 0, "-1", 18, CharClass::Digit, ""},        // at "="
      {"+1.", 0, "+1.", 19, CharClass::Period, ""},       // at the end of the line
      {"+12345", 18, "+12", 19, CharClass::Digit, ""},    // at the end of what is kept of it
      {"+'a'", 0, "+", 17, CharClass::None, ""},          // before a quote, which opens a literal
      {"'a'", 0, "'", 17, CharClass::None, "'"},          // a quote takes no run behind it
      {"\t\xff" "1", 0, "\t\xff" "1", 19, CharClass::Digit, ""},  // any other byte is special
  };
  for (const Case& c : cases) {
    OperandHarness t(c.spec);
    ConversionState& s = t.s;
    if (c.line_len > 0) s.loop.LINE_LEN = c.line_len;
    s.out.OUT_LINE = "compute X =";
    s.scan.LEN_VAR_NAME = kSpecialChar;
    s.scan.SEP_SEEN = " ";
    s.scan.CHAR_CLASS = CharClass::None;
    NoteQuote(s);
    AddSpecialRun(s);
    const std::string what = std::string("[") + c.spec + "]";
    EXPECT_EQ(c.operand_after, s.expr.OPERAND) << what;
    EXPECT_EQ(c.scan_pos_after, s.scan.SCAN_POS) << what;
    EXPECT_EQ(c.quote_after, s.expr.OPEN_QUOTE) << what;
    EXPECT_EQ("compute X =", s.out.OUT_LINE) << what;
    if (s.scan.SCAN_POS > 17) {
      // The scan group as NextToken leaves it after the run's last character.
      EXPECT_EQ(c.class_after, s.scan.CHAR_CLASS) << what;
      EXPECT_TRUE(s.scan.SEP_SEEN.empty()) << what;
    }
  }
}

TEST(AppendPartsTest, JoinsThePartsAlsoWhereTheTextMustGrow) {
  for (std::size_t start : {0u, 3u, 14u, 15u, 16u, 40u}) {
    std::string to(start, 'x');
    const std::string name = "NAME" + std::string(start % 7, 'N');
    AppendParts(to, std::string_view("value("), name, std::string_view(""), std::string_view(")"));
    EXPECT_EQ(std::string(start, 'x') + "value(" + name + ")", to) << start;
    EXPECT_EQ(start + 7 + name.size(), to.size()) << start;
  }
}

TEST(FlushOperandTest, PlacesTheTrimmedOperandAsOnePiece) {
  struct Case {
    const char* operand;
    const char* out_line;
  };
  const std::vector<Case> cases = {
      {"*2", "compute X = A *2"},
      {"  *2  ", "compute X = A *2"},
      {"' a b '", "compute X = A ' a b '"},  // blanks inside a literal are kept
      {"   ", "compute X = A"},              // blanks only: no piece
      {"", "compute X = A"},
  };
  for (const Case& c : cases) {
    OperandHarness t("");
    t.s.out.OUT_LINE = "compute X = A";
    t.s.expr.OPERAND = c.operand;
    FlushOperand(t.s);
    EXPECT_EQ(c.out_line, t.s.out.OUT_LINE) << "[" << c.operand << "]";
    EXPECT_TRUE(t.s.expr.OPERAND.empty()) << "[" << c.operand << "]";
    EXPECT_TRUE(t.s.out.PIECE.empty()) << "[" << c.operand << "]";
    EXPECT_EQ("", t.Written()) << "[" << c.operand << "]";
  }
}

TEST(FlushOperandTest, AnOperandThatDoesNotFitStartsANewLine) {
  OperandHarness t("");
  t.s.out.OUT_LINE = std::string(75, 'x');
  t.s.expr.OPERAND = "12345";  // 75 + 5 is not below 80
  FlushOperand(t.s);
  EXPECT_EQ(" 12345", t.s.out.OUT_LINE);
  EXPECT_EQ(std::string(75, 'x') + "\n", t.Written());
}

TEST(TrimOperandTest, RemovesOuterBlanksOnly) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"  a b  ", "a b"}, {"a", "a"}, {"   ", ""}, {"", ""}, {" (", "("}, {") ", ")"},
  };
  for (const auto& [before, after] : cases) {
    OperandHarness t("");
    t.s.expr.OPERAND = before;
    TrimOperand(t.s);
    EXPECT_EQ(after, t.s.expr.OPERAND) << "[" << before << "]";
  }
}

TEST(CopyQuotedTextTest, CopiesLiteralsWholeAndAcrossLineEnds) {
  struct Case {
    const char* spec;
    int scan_pos;          // SCAN_POS before (after the opening quote)
    const char* quote;
    const char* operand;   // OPERAND before
    bool line_done;
    const char* operand_after;
    int scan_pos_after;
    const char* quote_after;
  };
  const std::vector<Case> cases = {
      // A doubled quote does not end the literal.
      {"'it''s' + 1", 17, "'", "'", false, "'it''s'", 23, ""},
      {"\"it's\"", 17, "\"", "\"", false, "\"it's\"", 22, ""},
      // The line ends inside the literal: its rest, trailing blanks too.
      {"'abc  ", 17, "'", "'", true, "'abc  ", 22, "'"},
      // ...and the next line goes on from column 16, directly joined.
      {"cd') X", 16, "'", "'ab", false, "'abcd'", 19, ""},
      // A quote in the last column followed by nothing ends the literal.
      {"'ab'", 17, "'", "'", false, "'ab'", 20, ""},
      // A doubled quote at the very end keeps the literal open.
      {"'ab''", 17, "'", "'", true, "'ab''", 21, "'"},
      // The opening quote in the last column: nothing left on the line.
      {"'", 17, "'", "'", true, "'", 17, "'"},
      // The other kind of quote does not end the literal.
      {"\"a'b\"c", 17, "\"", "\"", false, "\"a'b\"", 21, ""},
  };
  for (const Case& c : cases) {
    OperandHarness t(c.spec);
    ConversionState& s = t.s;
    s.scan.SCAN_POS = c.scan_pos;
    s.expr.OPEN_QUOTE = c.quote;
    s.expr.OPERAND = c.operand;
    const bool line_done = CopyQuotedText(s) == Flow::LineDone;
    const std::string what = std::string("[") + c.spec + "] from " + std::to_string(c.scan_pos);
    EXPECT_EQ(c.line_done, line_done) << what;
    EXPECT_EQ(c.operand_after, s.expr.OPERAND) << what;
    EXPECT_EQ(c.scan_pos_after, s.scan.SCAN_POS) << what;
    EXPECT_EQ(c.quote_after, s.expr.OPEN_QUOTE) << what;
    EXPECT_TRUE(s.out.OUT_LINE.empty()) << what;
  }
}

}  // namespace
