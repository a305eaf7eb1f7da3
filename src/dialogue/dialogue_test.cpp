/*
 * Plays typed answers through the dialogue and the conversion and compares the screen, the
 * resulting state and the files on disk. Run is the centre: it feeds a script of answer lines to a
 * plain console, collects what was written and keeps the state and any fatal message for the
 * checks. Each test works in its own directory, set up with a small setup file, an existing output
 * file and a subdirectory. Scripts must answer the questions in their fixed order, so an extra
 * question, such as the one about overwriting, shifts the meaning of the lines after it.
 */
#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/console.h"
#include "platform/fatal_error.h"

namespace {

namespace fs = std::filesystem;

// Five setup lines; the conversion writes 11 lines and finds one error.
const char* const kSetup =
    "RUN NAME       SURVEY 1990\n"
    "COMMENT        FIRST\n"
    "               SECOND\n"
    "RUN NAME       X\n"
    "               MORE\n";

// These texts are written out again because the dialogue keeps its own in an unnamed namespace; a
// change of wording there has to be repeated here. A leading \a is the beep as the plain console
// writes it.
const char* const kHint = "=== Enter [drive:][path\\][wildcard] for directory or\n";
const char* const kInputPrompt = "--- Enter INPUT [drive:][path\\]filename : ";
const char* const kOutputPrompt = "--- Enter OUTPUT [drive:][path\\]filename: ";
const char* const kEqualNames = "\a*** Output file name equal to input file name: not permitted! ***\n";
const char* const kOverwrite = "\a*** File already exists! Do you want to overwrite it? Y/N: ";
const char* const kBlanksQuestion =
    "--- Do you want to interprete blanks in data as system missing or as\n"
    "    a specific, UNIQUE value, e.g. 0? Enter value or nothing for SYSMIS: ";
const char* const kInputEnded = "Input ended before the dialogue was answered: run ended";

// A screen row with texts placed at 1-based columns.
std::string Row(const std::vector<std::pair<int, std::string>>& items) {
  std::string row;
  for (const auto& [column, text] : items) {
    // Pads with blanks up to the column before the text: for column 33 the row is brought to 32
    // characters. Since resize also shortens, the items must come in rising columns and not
    // overlap, or earlier text is cut.
    row.resize(static_cast<std::size_t>(column - 1), ' ');
    row += text;
  }
  return row;
}

// Runs the dialogue and the conversion through the plain console, in a
// directory of its own holding survey.sps, old.spx and the directory data.
class DialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name in the path keeps tests of this fixture apart when they run at the same
    // time, and the removal clears what a broken-off run left behind.
    dir_ = fs::path(::testing::TempDir()) /
           ("dialogue-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    std::ofstream(dir_ / "survey.sps", std::ios::binary) << kSetup;
    std::ofstream(dir_ / "old.spx", std::ios::binary) << "old\r\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Types `answers` (one answer a line), with out.spx not yet there; returns the screen. The message of
  // a failure that ended the run goes to failure_.
  std::string Run(std::string answers) {
    // Without this a second Run in the same test would meet the overwrite question, which would
    // swallow the answer meant for the style.
    fs::remove(dir_ / "OUT.SPX");  // left by an earlier run of the same test
    // An empty script reads /dev/null because fmemopen may refuse a buffer of size 0. The stream
    // works directly on `answers`, which is why that is a copy owned by this function and lives
    // until the stream is closed.
    std::FILE* in = answers.empty() ? std::fopen("/dev/null", "r") : fmemopen(answers.data(), answers.size(), "r");
    std::FILE* out = std::tmpfile();
    {
      // Console and input live in this inner block and end before the screen is read back. The
      // state outlives them with its pointers still set, so tests may look at its values but must
      // not run anything more on it.
      std::unique_ptr<Console> console = MakePlainConsole(in, out);
      LineReader input;
      state_ = std::make_unique<ConversionState>();
      ConversionState& s = *state_;
      s.console = console.get();
      s.input = &input;
      s.scratch_dir = dir_.string();
      failure_.clear();
      try {
        RunDialogue(s);
        StartConversion(s);
      } catch (const FatalError& e) {
        // A fatal error becomes text that tests compare; an empty failure_ therefore means that
        // the dialogue and the conversion ran to their end.
        failure_ = e.what();
      }
      console->Restore();
    }
    std::string screen;
    // Rewinding is also what permits the change from writing to reading on the same stream.
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;) screen.push_back(static_cast<char>(c));
    std::fclose(in);
    std::fclose(out);
    return screen;
  }
  std::string FileText(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The screen from the first file question to the end of the dialogue.
  static std::string Questions(const std::string& screen) {
    // Without a processing line, as when the run ended early, the result goes to the end of the
    // screen. At least one hint must have been shown, since substr throws for a start that was not
    // found.
    std::size_t from = screen.find(kHint);
    std::size_t to = screen.find("=== Processing input file");
    return screen.substr(from, to == std::string::npos ? std::string::npos : to - from);
  }

  // The state of the latest run; its files and console are gone.
  const ConversionState& State() const { return *state_; }

  fs::path dir_;
  std::unique_ptr<ConversionState> state_;
  std::string failure_;
};

TEST_F(DialogueTest, WholeDialogueAsTheScreenShowsIt) {
  // Two names and three empty lines: the empty ones take the defaults for style, blanks and
  // missing values, in that order. The whole screen is compared, so any additional or lost
  // character fails the test.
  std::string screen = Run("survey.sps\nout.spx\n\n\n\n");
  std::string want = std::string("+++ KORVANEL version 0.1, 13 May 1991 +++\n") +
                     "This is a quick and dirty preliminary prerelease of a prototype program\n"
                     "that converts SPSS-9 command-setups into those for SPSS-X.\n"
                     "This program has been developed for testing and evaluation purposes only.\n"
                     "The user interface is minimal and the conversion algorithms are experimental.\n"
                     "Far not all SPSS-9 control words (commands, procedures) are supported.\n"
                     "Many are left unchanged, a part of them may indeed be left unchanged.\n"
                     "No warranty is given for its use. Error-free conversion cannot be guaranteed.\n" +
                     kHint + kInputPrompt + "survey.sps\n" + kHint + kOutputPrompt + "out.spx\n" +
                     "--- Do you want 1) condensed {default} or 2) conveniently arranged output?\n"
                     "    [1]/2: Condensed\n" +
                     kBlanksQuestion + "sysmis\n" +
                     "--- Do you want to interprete missing values within logical and arithmetic\n"
                     "    expressions of IF and COMPUTE implicitely as M)issing or do you want to\n"
                     "    I)gnore missing value indicators, using the original, actual value?\n"
                     "    (Select Missing if there are many ASSIGN MISSING's) [M]/I: Missing\n"
                     "=== Processing input file SURVEY.SPS......please wait and see......\n" +
                     Row({{1, "=== Processing line 5 "}, {33, "RUN NAME"}, {55, " 11 lines written."}}) + "\n" +
                     "*** Number of syntax errors encountered: 1 ; correct them, see output.\n"
                     "=== End of program ===\n";
  EXPECT_EQ(want, screen);
  EXPECT_EQ("", failure_);
  EXPECT_EQ("SURVEY.SPS", State().dialogue.IN_FILE);
  EXPECT_EQ("OUT.SPX", State().dialogue.OUT_FILE);
  // The new file is named as normalised; the input is left as it was.
  std::string output = FileText("OUT.SPX");
  // Position 0 means that the output begins with this text; the rest of the file is not compared
  // here. Reading it as OUT.SPX also shows that a new file gets the upper-case name although
  // "out.spx" was typed.
  EXPECT_EQ(0u, output.find("edit /* remove this line if no syntax errors found by SPSSX\r\nunnumbered\r\n"
                            "comment Program KORVANEL version 0.1, 13 May 1991.\r\ntitle SURVEY 1990\r\n"))
      << output;
  EXPECT_EQ(kSetup, FileText("survey.sps"));
}

TEST_F(DialogueTest, RefusedNamesAndFailedOpensAskAgain) {
  // The first name fails the check of its characters and is not tried on disk. The next three are
  // well formed and fail on opening: a missing file, a missing directory, and a directory in place
  // of a file. The final hint in the expected text belongs to the output question and proves that
  // survey.sps was accepted.
  std::string screen = Run("my file\nnosuch.sps\nnodir\\x.sps\ndata\nsurvey.sps\nout.spx\n\n\n\n");
  std::string want = std::string(kHint) + kInputPrompt + "my file\n" +
                     "\a*** ILLEGAL SPACE OR CONTROL CHARACTER IN PATH/FILENAME ***\n" + kHint + kInputPrompt +
                     "nosuch.sps\n\a*** FILE NOT FOUND ***\n" + kHint + kInputPrompt +
                     "nodir\\x.sps\n\a*** PATH NOT FOUND ***\n" + kHint + kInputPrompt +
                     "data\n\a*** ERROR NUMBER 75 ***\n" + kHint + kInputPrompt + "survey.sps\n" + kHint;
  EXPECT_EQ(0u, Questions(screen).find(want)) << screen;
  EXPECT_EQ("", failure_);
}

TEST_F(DialogueTest, ListingsThenAGoodName) {
  // Two patterns and an empty line, which lists the whole directory, come before the real name. A
  // listing leaves the status at Wildcard, so the input question returns after each of them.
  std::string screen = Run("*.sps\n*.xyz\n\nsurvey.sps\nout.spx\n\n\n\n");
  std::string q = Questions(screen);
  std::string listing = std::string(kInputPrompt) + "*.sps\nsurvey.sps\n";
  ASSERT_NE(std::string::npos, q.find(listing)) << q;
  // The number of free bytes differs between machines, so the test looks for the end of that row
  // and checks that the next hint starts directly behind it.
  std::size_t free_line = q.find(" Bytes free\n", q.find(listing));
  EXPECT_EQ(q.find(kHint, q.find(listing)), q.find('\n', free_line) + 1) << "the question follows the listing";
  EXPECT_NE(std::string::npos, q.find(std::string(kInputPrompt) + "*.xyz\nNo files *.XYZ\n" + kHint)) << q;
  // A prompt followed at once by a line end is the empty answer; the rows up to the free bytes are
  // its listing. Entries are searched one by one, which leaves their order open.
  std::size_t all = q.find(std::string(kInputPrompt) + "\n");
  ASSERT_NE(std::string::npos, all) << q;
  std::string all_rows = q.substr(all, q.find(" Bytes free", all) - all);
  for (const char* entry : {"data <DIR>", "old.spx", "survey.sps"}) {
    EXPECT_NE(std::string::npos, all_rows.find(entry)) << entry << " in " << all_rows;
  }
  EXPECT_EQ("SURVEY.SPS", State().dialogue.IN_FILE);
  EXPECT_EQ("", failure_);
}

TEST_F(DialogueTest, OutputNamingTheInputIsRefused) {
  // The two links have names of their own, so comparing names cannot catch them; they are
  // recognised by being the same file on disk.
  fs::create_symlink(dir_ / "survey.sps", dir_ / "link.sps");
  fs::create_hard_link(dir_ / "survey.sps", dir_ / "hard.sps");
  // The refused names vary the case, go through the current directory, go through a subdirectory
  // and back, and use both links. The expected text is one unbroken piece, so each must be refused
  // by the same message and followed by a new question.
  std::string screen = Run("survey.sps\nSurvey.Sps\n.\\survey.sps\ndata\\..\\SURVEY.SPS\nlink.sps\nhard.sps\nout.spx\n\n\n\n");
  std::string want = std::string(kHint) + kOutputPrompt + "Survey.Sps\n" + kEqualNames;
  for (const char* other : {".\\survey.sps", "data\\..\\SURVEY.SPS", "link.sps", "hard.sps"}) {
    want += std::string(kHint) + kOutputPrompt + other + "\n" + kEqualNames;
  }
  want += std::string(kHint) + kOutputPrompt + "out.spx\n--- Do you want 1)";
  EXPECT_NE(std::string::npos, screen.find(want)) << screen;
  EXPECT_EQ(kSetup, FileText("survey.sps")) << "the input was overwritten";
  EXPECT_EQ("", failure_);
}

TEST_F(DialogueTest, ExistingOutputAnsweredNoThenYes) {
  // At the first overwrite question "x" and the empty line are not allowed keys and beep, giving
  // the two \a before NO. The "n" returns to the name question, where a missing path and a
  // directory are refused without an overwrite question. Then old.spx is named again and "Y"
  // accepts it.
  std::string screen = Run("survey.sps\nold.spx\nx\n\nn\nnodir\\a.spx\ndata\nold.spx\nY\n\n\n\n");
  std::string want = std::string(kHint) + kOutputPrompt + "old.spx\n" + kOverwrite + "\a\aNO\n" + kHint +
                     kOutputPrompt + "nodir\\a.spx\n\a*** PATH NOT FOUND ***\n" + kHint + kOutputPrompt +
                     "data\n\a*** ERROR NUMBER 75 ***\n" + kHint + kOutputPrompt + "old.spx\n" + kOverwrite +
                     "YES\n--- Do you want 1)";
  EXPECT_NE(std::string::npos, screen.find(want)) << screen;
  EXPECT_EQ("YES", State().dialogue.ANSWER);
  EXPECT_EQ(0u, FileText("old.spx").find("edit /* remove")) << "the file was not overwritten";
  // The output has to go into the existing old.spx; on a file system that tells case apart, a
  // second file in upper case would mean that the name was not matched to it.
  EXPECT_FALSE(fs::exists(dir_ / "OLD.SPX"));
}

TEST_F(DialogueTest, OutputThatIsAPipeOrASocketIsRefusedWithoutWaiting) {
  const std::string pipe = (dir_ / "pipe.spx").string();
  ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0644));
  int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::string socket_path = (dir_ / "sock.spx").string();
  // The path must fit with one byte to spare: copy writes no terminator, and the zero after it
  // comes from the cleared structure.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  // Binding is what creates the socket file in the directory; nobody needs to listen on it.
  ASSERT_EQ(0, ::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address));

  // A dialogue that opens the pipe for reading waits for a writer: this one
  // comes along, so that the test fails instead of hanging.
  std::atomic<bool> done{false}, waited{false};
  // Opening a pipe for writing without blocking succeeds only while some process has it open for
  // reading, or is waiting to. A valid descriptor is thus proof that the dialogue opened the pipe,
  // and the open itself releases a reader that was waiting.
  std::thread writer([&] {
    while (!done) {
      int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        waited = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::string screen = Run("survey.sps\npipe.spx\nsock.spx\nout.spx\n\n\n\n");
  // The flag is set after Run has returned, so the helper covers the whole dialogue. Keep ASSERT
  // macros out of the stretch between starting the thread and joining it: they return from the
  // test, and destroying a thread not yet joined ends the program.
  done = true;
  writer.join();
  ::close(server);

  EXPECT_FALSE(waited) << "the dialogue waited for a writer to the pipe";
  std::string want = std::string(kHint) + kOutputPrompt + "pipe.spx\n\a*** ERROR NUMBER 54 ***\n" + kHint +
                     kOutputPrompt + "sock.spx\n\a*** ERROR NUMBER 54 ***\n" + kHint + kOutputPrompt +
                     "out.spx\n--- Do you want 1)";
  EXPECT_NE(std::string::npos, screen.find(want)) << screen;
  EXPECT_EQ("", failure_);
}

TEST_F(DialogueTest, LinkToNothingCountsAsAnExistingOutput) {
  // The link's target does not exist, and its stored name differs in case from the typed one. The
  // dialogue must still find the link and ask about overwriting, once for "n" and again for "y".
  // The relative target is resolved from the link's own directory, which is where target.spx then
  // appears.
  fs::create_symlink("target.spx", dir_ / "Dangle.spx");
  std::string screen = Run("survey.sps\ndangle.spx\nn\ndangle.spx\ny\n\n\n\n");
  std::string want = std::string(kHint) + kOutputPrompt + "dangle.spx\n" + kOverwrite + "NO\n" + kHint +
                     kOutputPrompt + "dangle.spx\n" + kOverwrite + "YES\n--- Do you want 1)";
  EXPECT_NE(std::string::npos, screen.find(want)) << screen;
  EXPECT_EQ("", failure_);
  EXPECT_EQ(0u, FileText("target.spx").find("edit /* remove")) << "the output goes where the link leads";
  EXPECT_TRUE(fs::is_symlink(dir_ / "Dangle.spx"));
}

TEST_F(DialogueTest, SingleKeyAnswers) {
  // One line of a script stands for one key and an empty line for Enter. For "x\n3\n2\n" the first
  // two keys beep and "2" is taken, so the row shows two \a before Convenient. The wrap texts are
  // filled for Ignore and empty for Missing.
  struct Case {
    std::string style_keys, missing_keys;
    OutputStyle style;
    MissingMode missing;
    std::string wrap_open, wrap_close;
    std::string style_row, missing_row;
  };
  const std::vector<Case> cases = {
      {"\n", "\n", OutputStyle::Condensed, MissingMode::Missing, "", "", "    [1]/2: Condensed", ") [M]/I: Missing"},
      {"1\n", "m\n", OutputStyle::Condensed, MissingMode::Missing, "", "", "    [1]/2: Condensed", ") [M]/I: Missing"},
      {"2\n", "i\n", OutputStyle::Convenient, MissingMode::Ignore, "value(", ")", "    [1]/2: Convenient",
       ") [M]/I: Ignore"},
      {"x\n3\n2\n", "y\nI\n", OutputStyle::Convenient, MissingMode::Ignore, "value(", ")",
       "    [1]/2: \a\aConvenient", ") [M]/I: \aIgnore"},
      {"c\n\n", "M\n", OutputStyle::Condensed, MissingMode::Missing, "", "", "    [1]/2: \aCondensed",
       ") [M]/I: Missing"},
  };
  for (const Case& c : cases) {
    // The lone line end between the two key scripts answers the blanks question with nothing;
    // without it the first missing-value key would be taken as the value for blanks.
    std::string screen = Run("survey.sps\nout.spx\n" + c.style_keys + "\n" + c.missing_keys);
    SCOPED_TRACE("keys [" + c.style_keys + "] [" + c.missing_keys + "]");
    EXPECT_EQ("", failure_);
    EXPECT_EQ(c.style, State().answers.OUTPUT_STYLE);
    EXPECT_EQ(c.missing, State().answers.MISSING_MODE);
    EXPECT_EQ(c.wrap_open, State().answers.WRAP_OPEN);
    EXPECT_EQ(c.wrap_close, State().answers.WRAP_CLOSE);
    EXPECT_NE(std::string::npos, screen.find(c.style_row + "\n")) << screen;
    EXPECT_NE(std::string::npos, screen.find(c.missing_row + "\n")) << screen;
  }
}

TEST_F(DialogueTest, BlanksAnswers) {
  struct Case {
    std::string typed;  // answer lines, the last one accepted
    std::string blanks_as;
    std::string shown;  // the screen from the question on
  };
  const std::string refused = "\a*** no string values allowed.....re-enter:\n";
  // The cases cover the default, trimming and refusal. "   7  " is stored as "7" while the screen
  // keeps the blanks as typed. "SYSMIS" keeps its case, since the lower-case word is filled in for
  // an empty answer alone. In the last case both kinds of quote are refused before "0" is
  // accepted, so the question appears three times.
  const std::vector<Case> cases = {
      {"", "sysmis", std::string(kBlanksQuestion) + "sysmis\n"},
      {"   ", "sysmis", std::string(kBlanksQuestion) + "sysmis\n"},  // over the blanks echoed
      {"   7  ", "7", std::string(kBlanksQuestion) + "   7  \n"},
      {" sysmis ", "sysmis", std::string(kBlanksQuestion) + " sysmis \n"},
      {"SYSMIS", "SYSMIS", std::string(kBlanksQuestion) + "SYSMIS\n"},
      {"'9'\na\"b\n0", "0",
       std::string(kBlanksQuestion) + "'9'\n" + refused + kBlanksQuestion + "a\"b\n" + refused + kBlanksQuestion +
           "0\n"},
  };
  for (const Case& c : cases) {
    std::string screen = Run("survey.sps\nout.spx\n\n" + c.typed + "\n\n");
    SCOPED_TRACE("answer [" + c.typed + "]");
    EXPECT_EQ("", failure_);
    EXPECT_EQ(c.blanks_as, State().answers.BLANKS_AS);
    std::size_t from = screen.find(kBlanksQuestion);
    // The cut ends where the missing-value question starts, so anything printed between the two
    // questions would show up as a difference.
    EXPECT_EQ(c.shown, screen.substr(from, screen.find("--- Do you want to interprete missing") - from));
  }
  // A control character in the answer is refused and the question asked
  // again, whatever the screen shows for it.
  for (const std::string typed : {"0\x01", "\t9", "9\x7f", "\x1b[2J"}) {
    std::string screen = Run("survey.sps\nout.spx\n\n" + typed + "\n5\n\n");
    SCOPED_TRACE("answer [" + typed + "]");
    EXPECT_EQ("", failure_);
    EXPECT_EQ("5", State().answers.BLANKS_AS);
    EXPECT_NE(std::string::npos, screen.find("\a*** no control characters allowed.....re-enter:\n")) << screen;
  }
  // The value reaches the header of the output.
  Run("survey.sps\nout.spx\n\n  -9 \n\n");
  // The line ends on both sides make sure that the setting is a line by itself and that the blanks
  // typed around -9 are gone.
  EXPECT_NE(std::string::npos, FileText("OUT.SPX").find("\r\nset blanks=-9\r\n"));
}

TEST_F(DialogueTest, EndOfInputDuringAnyQuestionEndsTheRun) {
  // Each script stops at the question named beside it, some after a refused key or value, so that
  // repeated questions are also seen to end instead of looping on closed input.
  const std::vector<std::string> scripts = {
      "",                                   // the input file
      "*.sps\n",                            // after a listing
      "survey.sps\n",                       // the output file
      "survey.sps\nold.spx\nx\n",           // the overwrite question
      "survey.sps\nout.spx\n",              // the style
      "survey.sps\nout.spx\n\n'x'\n",       // the blanks, after a refusal
      "survey.sps\nout.spx\n\n\n",          // the missing values
  };
  for (const std::string& script : scripts) {
    std::string screen = Run(script);
    EXPECT_EQ(kInputEnded, failure_) << "answers [" << script << "]";
    // The output is created by the conversion, which starts after the last question, so a dialogue
    // cut short must leave no new file.
    EXPECT_FALSE(fs::exists(dir_ / "OUT.SPX")) << "answers [" << script << "]";
  }
  // One script names old.spx as output but ends before allowing the overwrite, so its content must
  // be unchanged byte for byte.
  EXPECT_EQ("old\r\n", FileText("old.spx"));
}

TEST_F(DialogueTest, OutputThatCannotBeCreatedEndsTheRunNamingTheError) {
  // The name passes the existence test (a link), but the file it leads to
  // lies in a directory that does not exist.
  fs::create_symlink(dir_ / "missing" / "new.spx", dir_ / "new.spx");
  // The "y" is needed because the link counts as an existing file. The remaining questions are
  // answered in full, so the failure can come only from creating the output.
  Run("survey.sps\nnew.spx\ny\n\n\n\n");
  // The message carries the name as normalised, not as typed, followed by the system's text for
  // the error.
  EXPECT_EQ("cannot create output file NEW.SPX: No such file or directory", failure_);
}

}  // namespace
