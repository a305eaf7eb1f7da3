/*
 * Drives the plain console over real C streams and checks what it returns and puts out. Open gives
 * it the answers from memory and a temporary file for output; a test then works through console_,
 * and Screen reads the file back. Screen also releases a held echo and leaves the file position at
 * the end, so tests take it last.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/console.h"

namespace {

// A plain console over an input text and an output file kept in memory.
class PlainConsoleTest : public ::testing::Test {
 protected:
  void Open(const std::string& input) {
    input_ = input;
    // fmemopen reads straight from the buffer of input_, so input_ must stay unchanged while in_
    // is open. It may refuse a size of zero, hence the empty device for an empty input.
    in_ = input_.empty() ? std::fopen("/dev/null", "r") : fmemopen(input_.data(), input_.size(), "r");
    out_ = std::tmpfile();
    console_ = MakePlainConsole(in_, out_);
  }
  void TearDown() override {
    // The console goes first: its destructor writes a held echo to out_ and flushes it, which
    // needs the stream still open.
    console_.reset();
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
  }
  std::string Screen() {
    console_->Restore();
    std::string text;
    std::rewind(out_);
    for (int c; (c = std::fgetc(out_)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
  }

  std::string input_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  std::unique_ptr<Console> console_;
};

TEST_F(PlainConsoleTest, LinesAndKeysFromStandardInput) {
  Open("name.sps\r\nyes please\n\nlast");
  std::string line, key;
  ASSERT_TRUE(console_->ReadLine(line));
  EXPECT_EQ("name.sps", line);  // the CR before the LF is removed
  ASSERT_TRUE(console_->ReadKey(key));
  EXPECT_EQ("y", key);          // the first character; the rest is ignored
  ASSERT_TRUE(console_->ReadKey(key));
  EXPECT_EQ("\r", key);         // an empty line is Enter
  ASSERT_TRUE(console_->ReadLine(line));
  EXPECT_EQ("last", line);      // a last line without its line end
  EXPECT_FALSE(console_->ReadLine(line));
  EXPECT_FALSE(console_->ReadKey(key));
}

TEST_F(PlainConsoleTest, VeryLongAnswersAreCutAndTheRestOfTheLineDropped) {
  const std::string huge(1 << 20, 'a');
  // With its CR the third line has 4096 bytes, so the CR is kept as the last one and then removed;
  // on the fourth the CR is byte 4097 and is dropped as excess.
  Open(huge + "\n" + huge + "\n" + std::string(4095, 'b') + "\r\n" + std::string(4096, 'c') + "\r\nlast\n");
  std::string line, key;
  ASSERT_TRUE(console_->ReadLine(line));
  EXPECT_EQ(4096u, line.size());  // the first bytes of the line
  EXPECT_EQ(std::string::npos, line.find_first_not_of('a'));
  ASSERT_TRUE(console_->ReadKey(key));
  EXPECT_EQ("a", key);
  ASSERT_TRUE(console_->ReadLine(line));
  EXPECT_EQ(std::string(4095, 'b'), line) << "the CR before the LF is removed";
  ASSERT_TRUE(console_->ReadLine(line));
  EXPECT_EQ(std::string(4096, 'c'), line);
  ASSERT_TRUE(console_->ReadLine(line));
  EXPECT_EQ("last", line);
  // Echoed are 4096 + 4095 + 4096 + 4 bytes and four line ends, 12295 in all; the line read as a
  // key is not echoed.
  EXPECT_LT(Screen().size(), 20000u) << "the echo holds the whole answer";
}

TEST_F(PlainConsoleTest, ScreenAsATerminalWouldShowIt) {
  Open("answer\n   \n");
  console_->Write("prompt: ");
  std::string line;
  ASSERT_TRUE(console_->ReadLine(line));
  console_->Write("next");
  console_->NewLine();
  console_->Write("12345: ");
  int row = console_->CurrentRow();
  ASSERT_TRUE(console_->ReadLine(line));
  EXPECT_EQ(row + 1, console_->CurrentRow());
  // The prompt fills columns 1 to 7, so the echo starts at 8 and column 9 is its second byte:
  // three blanks become one blank and "behind".
  console_->WriteAt(row, 9, "behind");  // over the blanks echoed
  console_->Beep();
  console_->WriteAtColumn(5, "x");
  console_->WriteAtColumn(3, "y");  // a stream cannot go back: a fresh row
  console_->NewLine();
  EXPECT_EQ("prompt: answer\nnext\n12345:  behind\n\a    x\n  y\n", Screen());
}

TEST_F(PlainConsoleTest, AnswerIsEchoedWithControlCharactersAsDots) {
  Open("a\x1b[2Jb\x9b\x7f\n");
  console_->Write("prompt: ");
  std::string line;
  ASSERT_TRUE(console_->ReadLine(line));
  EXPECT_EQ("a\x1b[2Jb\x9b\x7f", line);  // the answer itself is kept
  console_->Write("next");
  console_->NewLine();
  EXPECT_EQ("prompt: a.[2Jb..\nnext\n", Screen());
}

TEST_F(PlainConsoleTest, ProgressRowOnlyInItsFinalState) {
  Open("");
  console_->ShowLineNumber(1);
  console_->ShowCommandName("RUN NAME       ");
  console_->ShowLinesWritten(4);
  // The second set of values replaces the first in memory, so 1 and 4 never reach the stream.
  console_->ShowLineNumber(2);
  console_->ShowCommandName("TASK NAME");
  console_->ShowLinesWritten(12);
  console_->FinishProgressRow();
  console_->NewLine();
  std::string want = "=== Processing line 2 " + std::string(10, ' ') + "TASK NAME" + std::string(13, ' ') +
                     " 12 lines written.\n";
  EXPECT_EQ(want, Screen());
}

}  // namespace
