#include "scanner/token_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/conversion_state.h"
#include "platform/scripted_console.h"

namespace {

// A state whose current line holds `spec` from column 16 on, with the scan
// at column 16, writing its output into a file that tests can inspect.
class TokenReaderTest : public ::testing::Test {
 protected:
  void SetUpLine(const std::string& spec, int phase = 1) {
    s.display = &console;
    s.loop.CUR_LINE = std::string(15, ' ') + spec;
    s.loop.LINE_LEN = static_cast<int>(s.loop.CUR_LINE.size());
    s.scan.SCAN_POS = 16;
    s.scan.PHASE = phase;
    s.scan.LEN_VAR_NAME = kNoToken;
  }

  ConversionState s;
  ScriptedConsole console;
};

// A positive kind is the length of a name. The tables expect -1 for a special character, which
// leaves the token empty, -2 for a reserved word and -3 for an equal sign.
struct Step {
  int kind;          // LEN_VAR_NAME after the call, 0 for a line given up
  std::string token;
  int scan_pos;      // SCAN_POS after the call (before the caller steps over)
};

// Reads tokens the way converters do: each used token is let go and every
// special character stepped over.
std::vector<Step> ReadAll(ConversionState& s) {
  std::vector<Step> steps;
  // The bound makes a reader that stops advancing fail the test instead of hanging it.
  for (int guard = 0; guard < 100; ++guard) {
    s.scan.LEN_VAR_NAME = kNoToken;
    if (NextToken(s) == Flow::LineDone) {
      steps.push_back({0, std::string(s.scan.TOKEN), s.scan.SCAN_POS});
      return steps;
    }
    steps.push_back({s.scan.LEN_VAR_NAME, std::string(s.scan.TOKEN), s.scan.SCAN_POS});
    // A special character leaves SCAN_POS on itself, while a name or "=" leaves it just behind. In
    // "X1 = ABS(Y)" the "(" is reported at its own column 24; without this step it would be read
    // again.
    if (s.scan.LEN_VAR_NAME == kSpecialChar) ++s.scan.SCAN_POS;
  }
  ADD_FAILURE() << "no end of line";
  return steps;
}

struct ScanCase {
  const char* spec;
  std::vector<Step> steps;
};

TEST_F(TokenReaderTest, CutsSpecificationsIntoTokens) {
  // The period belongs to the word only in capital REPORT. and STOP. standing alone; "report." and
  // "XREPORT." give it up as a special character. A comma separates silently, whereas a tab is a
  // token. Lowercase "not" and "eq" are plain names, and reserved words may exceed eight
  // characters.
  const std::vector<ScanCase> cases = {
      // The worked example: X1 = ABS(Y) in columns 16 to 26.
      {"X1 = ABS(Y)", {{2, "X1", 18}, {-3, "=", 20}, {-2, "ABS", 24}, {-1, "", 24}, {1, "Y", 26}, {-1, "", 26}, {0, "", 27}}},
      {"1ABC", {{-1, "", 16}, {3, "ABC", 20}, {0, "", 20}}},
      {"A.B", {{1, "A", 17}, {-1, "", 17}, {1, "B", 19}, {0, "", 19}}},
      {"A,B", {{1, "A", 17}, {1, "B", 19}, {0, "", 19}}},
      {"A\tB", {{1, "A", 17}, {-1, "", 17}, {1, "B", 19}, {0, "", 19}}},
      {"X=Y", {{1, "X", 17}, {-3, "=", 18}, {1, "Y", 19}, {0, "", 19}}},
      {"REPORT. STOP.", {{7, "REPORT.", 23}, {5, "STOP.", 29}, {0, "", 29}}},
      {"report.", {{6, "report", 22}, {-1, "", 22}, {0, "", 23}}},
      {"REPORT.X", {{8, "REPORT.X", 24}, {0, "", 24}}},
      {"XREPORT.", {{7, "XREPORT", 23}, {-1, "", 23}, {0, "", 24}}},
      {"FREEFIELD COMPRESSED VARIABLES", {{-2, "FREEFIELD", 25}, {-2, "COMPRESSED", 36}, {-2, "VARIABLES", 46}, {0, "", 46}}},
      {"ABCDEFGH not eq", {{8, "ABCDEFGH", 24}, {3, "not", 28}, {2, "eq", 31}, {0, "", 31}}},
      {"", {{0, "", 16}}},
      {"    ", {{0, "", 19}}},
  };
  for (const ScanCase& c : cases) {
    SetUpLine(c.spec);
    std::vector<Step> got = ReadAll(s);
    // Stops at a differing count, since the loop below indexes both lists by the same number.
    ASSERT_EQ(c.steps.size(), got.size()) << "spec [" << c.spec << "]";
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(c.steps[i].kind, got[i].kind) << "spec [" << c.spec << "] token " << i + 1;
      EXPECT_EQ(c.steps[i].token, got[i].token) << "spec [" << c.spec << "] token " << i + 1;
      EXPECT_EQ(c.steps[i].scan_pos, got[i].scan_pos) << "spec [" << c.spec << "] token " << i + 1;
    }
  }
}

TEST_F(TokenReaderTest, ReservedWordsCarryTheirClass) {
  using enum WordClass;
  const std::vector<std::pair<const char*, WordClass>> cases = {
      {"ABS", Function}, {"YRMODA", Function}, {"NOT", Not},      {"GE", Relational},
      {"NE", Relational}, {"AND", Logical},    {"OR", Logical},   {"TO", ItsOwn},
      {"THRU", ItsOwn},  {"BLANK", ItsOwn},    {"CONVERT", ItsOwn}, {"VARIABLES", ItsOwn},
  };
  for (const auto& [word, word_class] : cases) {
    SetUpLine(word);
    ASSERT_EQ(Flow::Go, NextToken(s)) << word;
    EXPECT_EQ(-2, s.scan.LEN_VAR_NAME) << word;
    EXPECT_EQ(word_class, s.scan.WORD_CLASS) << word;
  }
}

// A scan that starts before column 1 starts there; one that starts beyond
// the end finds nothing and leaves SCAN_POS where it was.
TEST_F(TokenReaderTest, ScanStartsAtColumnOneAtTheEarliestAndFindsNothingPastTheEnd) {
  // The last value is the smallest 32-bit int. Subtracting 1 from it would overflow, so the start
  // must be limited before it becomes an index.
  for (int before : {0, -1, -2147483647 - 1}) {
    SetUpLine("X");
    // Replaces the padded line so that text stands in column 1; LINE_LEN has to follow.
    s.loop.CUR_LINE = "AB CD";
    s.loop.LINE_LEN = 5;
    s.scan.SCAN_POS = before;
    ASSERT_EQ(Flow::Go, NextToken(s)) << before;
    EXPECT_EQ("AB", s.scan.TOKEN) << before;
    EXPECT_EQ(3, s.scan.SCAN_POS) << before;
  }
  SetUpLine("AB");
  s.scan.SCAN_POS = 40;
  EXPECT_EQ(Flow::LineDone, NextToken(s));
  EXPECT_EQ(40, s.scan.SCAN_POS);
  // TOKEN still held "AB" from the loop above, so this shows that a fruitless scan empties it.
  EXPECT_EQ("", s.scan.TOKEN);
}

TEST_F(TokenReaderTest, PendingNameIsReturnedAgainWithoutScanning) {
  SetUpLine("AGE SEX");
  ASSERT_EQ(Flow::Go, NextToken(s));
  // LEN_VAR_NAME is deliberately not reset here: it still holds 3, so "AGE" comes back and
  // SCAN_POS stays at 19.
  ASSERT_EQ(Flow::Go, NextToken(s));
  EXPECT_EQ("AGE", s.scan.TOKEN);
  EXPECT_EQ(19, s.scan.SCAN_POS);
}

TEST_F(TokenReaderTest, FlagsReportAndStopVariables) {
  SetUpLine("REPORT STOP report. stop.");
  while (true) {
    s.scan.LEN_VAR_NAME = kNoToken;
    if (NextToken(s) == Flow::LineDone) break;
    if (s.scan.LEN_VAR_NAME == kSpecialChar) ++s.scan.SCAN_POS;
  }
  // Checked before the second text, because the flags are not cleared between the two.
  EXPECT_FALSE(s.closing.REPORT_FLAG);
  EXPECT_FALSE(s.closing.STOP_FLAG);
  SetUpLine("A = STOP. + REPORT.");
  (void)ReadAll(s);
  EXPECT_TRUE(s.closing.REPORT_FLAG);
  EXPECT_TRUE(s.closing.STOP_FLAG);
}

TEST_F(TokenReaderTest, SeparatorSeenBeforeAToken) {
  // At column 16 a separator is presumed; "A+B": no separator before "+".
  SetUpLine("A+ B");
  ASSERT_EQ(Flow::Go, NextToken(s));
  EXPECT_EQ(" ", s.scan.SEP_SEEN);
  s.scan.LEN_VAR_NAME = kNoToken;
  ASSERT_EQ(Flow::Go, NextToken(s));
  EXPECT_EQ("", s.scan.SEP_SEEN);
  ++s.scan.SCAN_POS;
  s.scan.LEN_VAR_NAME = kNoToken;
  ASSERT_EQ(Flow::Go, NextToken(s));
  EXPECT_EQ(" ", s.scan.SEP_SEEN);
  // What the caller has gathered does not count: a completed string literal
  // is the operand's business.
  SetUpLine("A+B");
  s.scan.SCAN_POS = 17;
  s.expr.OPERAND = "'X'";
  ASSERT_EQ(Flow::Go, NextToken(s));
  EXPECT_EQ("", s.scan.SEP_SEEN);
}

}  // namespace

namespace {

// The two reports of the token reader, read back from the output file.
class TokenReaderReportTest : public TokenReaderTest {
 protected:
  std::string Report(const std::string& spec, int phase, std::int64_t line_no, std::string_view expected) {
    SetUpLine(spec, phase);
    s.loop.LINE_NO = line_no;
    s.scan.EXPECTED = expected;
    std::string path = (::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + "token_reader_report.out");
    LineWriter out;
    EXPECT_TRUE(out.Open(path));
    s.output = &out;
    EXPECT_EQ(Flow::LineDone, NextToken(s)) << spec;
    // Closed before the file is read back, and detached because `out` ends with this call while
    // the state lives on.
    out.Close();
    s.output = nullptr;
    LineReader in;
    EXPECT_TRUE(in.Open(path));
    std::string all, line;
    while (in.ReadLine(line, 1000)) all += line + "\n";
    return all;
  }
};

TEST_F(TokenReaderReportTest, SpecialCharacterWhereANameIsRequired) {
  std::string want =
      "%$#@!&? *** KORVANEL *** SPSS-9 syntax error in line below ***\n"
      " *** illegal or no variable name, line 7, position 16 ***\n"
      " *** rest of this command NOT CONVERTED, error scan continues........ ***\n"
      "                (A)\n";
  // Phase 0 is what makes "(" an error; in phase 1 a special character at the start is an ordinary
  // token.
  EXPECT_EQ(want, Report("(A)", 0, 7, "variable name"));
  EXPECT_EQ(1, s.closing.ERRORS_TOTAL);
  EXPECT_EQ(1, s.loop.CMD_ERRORS);
}

TEST_F(TokenReaderReportTest, EqualSignWhereANameIsRequiredNamesTheColumnAfterIt) {
  // The "=" stands in column 16 but is already stepped over when the error is reported, hence 17.
  std::string got = Report("= X", 0, 12, "file name");
  EXPECT_NE(std::string::npos, got.find("\n *** illegal or no file name, line 12, position 17 ***\n")) << got;
}

TEST_F(TokenReaderReportTest, NameOfMoreThanEightCharacters) {
  std::string got = Report("ABCDEFGHIJ", 1, 3, "variable name");
  EXPECT_NE(std::string::npos, got.find("\n *** variable name ABCDEFGHIJ too long ***\n")) << got;
  // Nine characters is the shortest name refused; the eight of "ABCDEFGH" pass in the table above.
  EXPECT_NE(std::string::npos, Report("ABCDEFGHI", 1, 3, "variable name").find("ABCDEFGHI too long"));
}

}  // namespace

// The scan group as a test compares it.
struct ScanGroup {
  std::string token;
  int kind, scan_pos;
  CharClass char_class;
  std::string sep_seen;
  WordClass word_class_of_equals;
  bool operator==(const ScanGroup&) const = default;
};
ScanGroup GroupOf(const ConversionState& s) {
  return {std::string(s.scan.TOKEN), s.scan.LEN_VAR_NAME, s.scan.SCAN_POS, s.scan.CHAR_CLASS, std::string(s.scan.SEP_SEEN),
          s.scan.LEN_VAR_NAME == kEqualSign ? s.scan.WORD_CLASS : WordClass::None};
}

// Every byte is a special character, and glues to a run, exactly where the
// token reader makes it a token of kind kSpecialChar; quotes are special
// but end a run.
TEST_F(TokenReaderTest, ByteClassesAgreeWithTheTokensRead) {
  for (int c = 0; c < 256; ++c) {
    SetUpLine(std::string(1, static_cast<char>(c)) + "X");
    const bool special = NextToken(s) == Flow::Go && s.scan.LEN_VAR_NAME == kSpecialChar;
    EXPECT_EQ(special, IsSpecialChar(static_cast<char>(c))) << "byte " << c;
    EXPECT_EQ(special && c != '\'' && c != '"', IsGluedChar(static_cast<char>(c))) << "byte " << c;
  }
}

// A glued run taken in one move (EndOfGluedRun, TakeGluedChars) and an equals
// sign taken by TakeEqualSign leave the scan group as NextToken and the
// caller's step over each character leave it, one character at a time.
TEST_F(TokenReaderTest, GluedRunsAndEqualSignsLeaveTheGroupAsTokenByToken) {
  for (const char* spec : {"1)(2", "-0", "A ((*3", "12.5,X", "(1)='A'", "7", "++=5", "3=4=)"}) {
    SetUpLine(spec);
    ConversionState one_by_one;
    one_by_one.display = &console;
    one_by_one.loop = s.loop;
    one_by_one.scan = s.scan;
    one_by_one.scan.PHASE = s.scan.PHASE;
    for (int column = 16; column <= s.loop.LINE_LEN;) {
      const char c = s.loop.CUR_LINE[static_cast<std::size_t>(column - 1)];
      ReleaseToken(one_by_one);
      ReleaseToken(s);
      if (NextToken(one_by_one) == Flow::LineDone) break;
      if (one_by_one.scan.LEN_VAR_NAME == kEqualSign) {
        ScanFrom(s, column);
        TakeEqualSign(s);
        column = s.scan.SCAN_POS;
      } else if (IsGluedChar(c)) {
        const int to = EndOfGluedRun(s, column);
        for (int step = column; step < to; ++step) {
          if (step > column) {
            ReleaseToken(one_by_one);
            ASSERT_EQ(Flow::Go, NextToken(one_by_one)) << spec;
          }
          StepOverChar(one_by_one);
        }
        ScanFrom(s, column);
        // The caller has read the first one by NextToken.
        ASSERT_EQ(Flow::Go, NextToken(s)) << spec;
        if (to - column == 1) {
          StepOverChar(s);
        } else {
          TakeGluedChars(s, to);
        }
        column = to;
      } else {
        ASSERT_EQ(Flow::Go, NextToken(s)) << spec;
        if (s.scan.LEN_VAR_NAME == kSpecialChar) {
          StepOverChar(s);
          StepOverChar(one_by_one);
        }
        column = s.scan.SCAN_POS;
      }
      EXPECT_EQ(GroupOf(one_by_one), GroupOf(s)) << spec << " at column " << column;
    }
  }
}

// A name is read the same whatever room CUR_LINE has behind it: none beyond
// the line itself, or the room ReserveLineRoom gives, and wherever on the
// line it stands, up to the last column.
TEST_F(TokenReaderTest, NamesAreReadWhateverTheRoomBehindTheLine) {
  for (const std::string name : {"X", "AGE", "VARIABLES", "ABCDEFGH", "LG10", "COMPRESSED"}) {
    for (std::size_t length = 16 + name.size(); length <= kLineRoom + 4; ++length) {
      for (const bool reserved : {false, true}) {
        SetUpLine("");
        std::string line;
        if (reserved) {
          s.loop.CUR_LINE = std::move(line);
          ReserveLineRoom(s.loop);
          line = std::move(s.loop.CUR_LINE);
        } else {
          line.reserve(length);
        }
        line.assign(length - name.size(), ' ');
        line += name;
        s.loop.CUR_LINE = std::move(line);
        s.loop.LINE_LEN = static_cast<int>(length);
        const std::string what = name + " at column " + std::to_string(length - name.size() + 1) +
                                 (reserved ? " with the reserved room" : " with no room behind");
        ASSERT_EQ(Flow::Go, NextToken(s)) << what;
        EXPECT_EQ(name, s.scan.TOKEN) << what;
        const bool word = name == "VARIABLES" || name == "LG10" || name == "COMPRESSED";
        EXPECT_EQ(word ? kReservedWord : static_cast<int>(name.size()), s.scan.LEN_VAR_NAME) << what;
        EXPECT_EQ(static_cast<int>(length) + 1, s.scan.SCAN_POS) << what;
      }
    }
  }
}
