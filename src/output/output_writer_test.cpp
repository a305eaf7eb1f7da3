#include "output/output_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/output_harness.h"

namespace {

class OutputWriterTest : public ::testing::Test, protected OutputHarness {};

TEST(PackingTest, PacksUpToTheLineWidth) {
  struct Case {
    int width;
    std::size_t line_len;
    std::size_t piece_len;
    bool same_line;
  };
  const std::vector<Case> cases = {
      {80, 70, 9, true},    // 79 < 80: the line becomes 80 characters long
      {80, 70, 10, false},  // 80 is not below 80: a new line
      {72, 62, 9, true},    // after NUMBERED
      {72, 62, 10, false},
      {80, 0, 3, true},     // a piece on an empty line still gets its blank
  };
  for (const Case& c : cases) {
    OutputHarness t;
    ConversionState& s = t.s;
    s.loop.LINE_WIDTH = c.width;
    s.out.OUT_LINE = std::string(c.line_len, 'x');
    s.out.PIECE = std::string(c.piece_len, 'p');
    AppendPiece(s);
    EXPECT_TRUE(s.out.PIECE.empty());
    std::string piece = " " + std::string(c.piece_len, 'p');
    std::string what = std::to_string(c.width) + "/" + std::to_string(c.line_len) + "/" + std::to_string(c.piece_len);
    if (c.same_line) {
      EXPECT_EQ(std::string(c.line_len, 'x') + piece, s.out.OUT_LINE) << what;
      EXPECT_EQ("", t.Written()) << what;
    } else {
      EXPECT_EQ(piece, s.out.OUT_LINE) << what;
      EXPECT_EQ(std::string(c.line_len, 'x') + "\n", t.Written()) << what;
    }
  }
}

// `pending` line ends waiting in front of the next line (and one behind it
// when 2), and a half-built OUT_LINE that a fixed line lets go.
void WaitWithLineEnds(ConversionState& s, int pending) {
  s.out.OUT_PREFIX.count = pending;
  s.out.OUT_SUFFIX.count = pending == 2 ? 1 : 0;
  s.out.OUT_LINE = "left over";
}

void ExpectLineEndsTaken(const ConversionState& s) {
  EXPECT_EQ("", s.out.OUT_LINE);
  EXPECT_TRUE(s.out.OUT_PREFIX.empty() && s.out.OUT_SUFFIX.empty());
}

// A line of pieces is the line WriteFixedLine writes of them joined: the
// pending line ends around it, counted, and OUT_LINE emptied.
TEST(JoinedLineTest, WritesThePiecesAsOneLine) {
  for (int pending : {0, 1, 2}) {
    OutputHarness t;
    ConversionState& s = t.s;
    WaitWithLineEnds(s, pending);
    WriteJoinedLine(s, {"title ", "", "SURVEY", " OF 1990"});
    ExpectLineEndsTaken(s);
    EXPECT_EQ(1 + pending + (pending == 2 ? 1 : 0), s.out.LINES_OUT) << pending;
    const std::string before(static_cast<std::size_t>(pending), '\n');
    const std::string after = pending == 2 ? "\n" : "";
    EXPECT_EQ(before + "title SURVEY OF 1990" + after + "\n", t.Written()) << pending;
  }
}

// Several fixed lines are the lines WriteFixedLine writes one by one: the
// pending line ends go around the first, every line is counted.
TEST(FixedLinesTest, WritesEachLineAsWriteFixedLineWould) {
  for (int pending : {0, 1, 2}) {
    OutputHarness t;
    ConversionState& s = t.s;
    WaitWithLineEnds(s, pending);
    WriteFixedLines(s, {"first", "", "third"});
    ExpectLineEndsTaken(s);
    const std::int64_t lines = 3 + pending + (pending == 2 ? 1 : 0);
    EXPECT_EQ(lines, s.out.LINES_OUT) << pending;
    const std::string before(static_cast<std::size_t>(pending), '\n');
    const std::string after = pending == 2 ? "\n" : "";
    EXPECT_EQ(before + "first" + after + "\n\nthird\n", t.Written()) << pending;
  }
}

TEST_F(OutputWriterTest, EmptyPieceChangesNothing) {
  s.out.OUT_LINE = "compute";
  AppendPiece(s);
  PlacePiece(s);
  EXPECT_EQ("compute", s.out.OUT_LINE);
}

TEST(PlacingTest, ConvenientStylePutsEachPlacedPieceOnItsOwnLine) {
  for (const OutputStyle style : {OutputStyle::Convenient, OutputStyle::Condensed}) {
    OutputHarness t;
    ConversionState& s = t.s;
    s.answers.OUTPUT_STYLE = style;
    s.out.OUT_LINE = "add value labels";
    FlushIfConvenient(s);
    for (const char* piece : {"A", "B", "C"}) {
      s.out.PIECE = piece;
      PlacePiece(s);
    }
    FlushOutLine(s);
    if (style == OutputStyle::Convenient) {
      EXPECT_EQ("add value labels\n A\n B\n C\n", t.Written());
      EXPECT_EQ(4, s.out.LINES_OUT);
    } else {
      EXPECT_EQ("add value labels A B C\n", t.Written());
      EXPECT_EQ(1, s.out.LINES_OUT);
    }
  }
}

TEST_F(OutputWriterTest, PendingLineEndsAreWrittenAndCounted) {
  s.out.OUT_PREFIX.count = 2;
  s.out.OUT_LINE = "title X";
  WriteOutLine(s);
  EXPECT_EQ(3, s.out.LINES_OUT);
  EXPECT_TRUE(s.out.OUT_PREFIX.empty());
  // FlushOutLine of an empty line leaves pending line ends in place.
  s.out.OUT_SUFFIX.count = 1;
  FlushOutLine(s);
  EXPECT_EQ(1, s.out.OUT_SUFFIX.count);
  // WriteOutLine of an empty line writes it, the pending one behind it.
  WriteOutLine(s);
  EXPECT_EQ(5, s.out.LINES_OUT);
  EXPECT_EQ("\n\ntitle X\n\n\n", Written());
  EXPECT_EQ(5, console.Progress().count);
}

TEST_F(OutputWriterTest, CommandBreakGoesBehindALineUnderConstruction) {
  const std::vector<std::pair<PendingTag, bool>> cases = {
      {PendingTag::VarLabels, true},
      {PendingTag::ValueLabels, true},
      {PendingTag::LogicalExpression, true},
      {PendingTag::ArithmeticExpression, true},
      {PendingTag::RecodeCountMissingValues, true},
      {PendingTag::None, false},
      {PendingTag::SaveFile, false},
      {PendingTag::KeepVars, false},
  };
  for (const auto& [pending, behind] : cases) {
    s.out.OUT_PREFIX.clear();
    s.out.OUT_SUFFIX.clear();
    s.closing.PENDING = pending;
    MarkCommandBreak(s);
    EXPECT_EQ(behind ? 0 : 1, s.out.OUT_PREFIX.count) << "tag " << static_cast<int>(pending);
    EXPECT_EQ(behind ? 1 : 0, s.out.OUT_SUFFIX.count) << "tag " << static_cast<int>(pending);
  }
}

TEST_F(OutputWriterTest, AppendTokenWritesUntilTheTokenFitsAndKeepsIt) {
  s.out.OUT_LINE = std::string(75, 'x');
  s.scan.TOKEN = "AGE";
  AppendToken(s);
  EXPECT_EQ(std::string(75, 'x') + " AGE", s.out.OUT_LINE);  // 78 < 80
  s.scan.TOKEN = "INCOME";
  AppendToken(s);
  EXPECT_EQ(" INCOME", s.out.OUT_LINE);
  EXPECT_EQ("INCOME", s.scan.TOKEN);
  EXPECT_EQ(std::string(75, 'x') + " AGE\n", Written());
}

TEST_F(OutputWriterTest, TwinsWriteTheScratchFileWithoutCounting) {
  std::string aux_path = (::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + "output_writer_test.aux");
  s.scratch.OpenForWriting(aux_path);
  s.out.OUT_PREFIX.count = 1;
  s.out.AUX_LINE = "missing values";
  s.out.PIECE = "AGE (9)";
  AppendAuxPiece(s);
  FlushAuxLine(s);
  s.scratch.Close();
  s.scratch.RemoveDeleted();  // the end of the run puts a file that stays on disk
  EXPECT_EQ(0, s.out.LINES_OUT);
  LineReader in;
  ASSERT_TRUE(in.Open(aux_path));
  std::string line, all;
  while (in.ReadLine(line, 100)) all += line + "\n";
  EXPECT_EQ("\nmissing values AGE (9)\n", all);
}

}  // namespace
