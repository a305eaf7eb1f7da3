#include "driver/conversion.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "driver/conversion_harness.h"
#include "platform/fatal_error.h"
#include "platform/interruption.h"
#include "platform/scripted_console.h"

namespace {

namespace fs = std::filesystem;

fs::path WriteSetup(const std::string& name, const std::string& text) {
  fs::path p = fs::path(::testing::TempDir()) / name;
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

std::string Contents(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Converts the setup at `in` into `out` and returns the message of the
// failure that ended it.
std::string FailureOf(const std::string& in, const std::string& out, const std::string& scratch = "") {
  ScriptedConsole console;
  try {
    ConvertPaths(in, out, scratch.empty() ? ::testing::TempDir() : scratch, console, ConversionAnswers{});
  } catch (const FatalError& e) {
    return e.what();
  }
  return "";
}

TEST(ConversionFailureTest, FullDiskEndsTheRunNamingTheError) {
  fs::path in = WriteSetup("conversion_full.sps", std::string(20000, 'C') + "\nRUN NAME       X\n");
  // Made without the frame the dialogue shows it in.
  EXPECT_EQ("cannot write /dev/full: No space left on device", FailureOf(in.string(), "/dev/full"));
}

// A run that a failure ends leaves no output that could pass for a whole
// conversion: an output file it made is removed; a device is left alone.
TEST(ConversionFailureTest, OutputCutShortIsRemoved) {
  std::string setup = "RUN NAME       X\n";
  for (int i = 0; i < 5000; ++i) setup += "COMPUTE        X = Y + 1\n";
  setup += "VARIABLE LIST  A B\n";
  fs::path in = WriteSetup("conversion_cut.sps", setup);
  fs::path out = fs::path(::testing::TempDir()) / "conversion_cut.spx";
  std::string message = FailureOf(in.string(), out.string(), "/no-such-scratch-directory");
  EXPECT_NE(std::string::npos, message.find("cannot create scratch file")) << message;
  EXPECT_FALSE(fs::exists(out)) << "an incomplete output is left";

  // The scratch files the run had made go with it.
  fs::path dir = fs::path(::testing::TempDir()) / "conversion_cut_scratch";
  fs::remove_all(dir);
  fs::create_directories(dir / "KEEPVARS.`~'");
  in = WriteSetup("conversion_cut_lists.sps", "VARIABLE LIST  A B\nKEEP VARS      A\n");
  message = FailureOf(in.string(), out.string(), dir.string());
  EXPECT_NE(std::string::npos, message.find("KEEPVARS")) << message;
  EXPECT_FALSE(fs::exists(dir / "VARLIST.`~'")) << "a scratch file of the run is left";
  fs::remove_all(dir);
  if (fs::exists("/dev/full")) {
    FailureOf(in.string(), "/dev/full");
    EXPECT_TRUE(fs::exists("/dev/full"));
  }
}

// A console that gives out in the middle of a conversion with an error of
// its own kind (memory running out, say).
class FailingConsole : public ScriptedConsole {
 public:
  void ShowLineNumber(std::int64_t line_no) override {
    if (line_no == 3) throw std::runtime_error("console gone");
    ScriptedConsole::ShowLineNumber(line_no);
  }
};

// Whatever stops a run, it leaves no output and no scratch file behind.
TEST(ConversionFailureTest, AnyFailureLeavesNothingBehind) {
  fs::path dir = fs::path(::testing::TempDir()) / "conversion_any_failure";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path in = WriteSetup("conversion_any_failure.sps", "VARIABLE LIST  A B\nKEEP VARS      A\nRUN NAME       X\n");
  fs::path out = dir / "out.spx";
  FailingConsole console;
  EXPECT_THROW(ConvertPaths(in.string(), out.string(), dir.string(), console, ConversionAnswers{}), std::runtime_error);
  EXPECT_FALSE(fs::exists(out)) << "an incomplete output is left";
  EXPECT_FALSE(fs::exists(dir / "VARLIST.`~'")) << "a scratch file of the run is left";
  EXPECT_FALSE(fs::exists(dir / "KEEPVARS.`~'")) << "a scratch file of the run is left";
  fs::remove_all(dir);
}

TEST(ConversionFailureTest, UnreadableInputEndsTheRun) {
  fs::path out = fs::path(::testing::TempDir()) / "conversion_dir.spx";
  std::string message = FailureOf(::testing::TempDir(), out.string());
  EXPECT_NE(std::string::npos, message.find("Is a directory")) << message;
  message = FailureOf((fs::path(::testing::TempDir()) / "no-such-setup.sps").string(), out.string());
  EXPECT_NE(std::string::npos, message.find("No such file or directory")) << message;
}

TEST(ConversionFailureTest, OutputThatCannotBeCreated) {
  fs::path in = WriteSetup("conversion_ok.sps", "RUN NAME       X\n");
  std::string message = FailureOf(in.string(), "/no-such-directory/out.spx");
  EXPECT_NE(std::string::npos, message.find("/no-such-directory/out.spx")) << message;
}

TEST(ConversionTest, SummaryCountsTheErrorsOfTheRun) {
  fs::path in = WriteSetup("conversion_errors.sps", "               X\nRUN NAME  BAD\n");
  fs::path out = fs::path(::testing::TempDir()) / "conversion_errors.spx";
  ScriptedConsole console;
  ConvertPaths(in.string(), out.string(), ::testing::TempDir(), console, ConversionAnswers{});
  const std::string& screen = console.Transcript();
  EXPECT_NE(std::string::npos,
            screen.find("\n*** Number of syntax errors encountered: 2 ; correct them, see output.\n=== End of program ===\n"))
      << screen;
  EXPECT_EQ(2, console.Progress().line_no);
  EXPECT_EQ("RUN NAME  BAD", console.Progress().name);
}

// What a conversion writes on its display: its messages and the progress
// row, which is the whole of what it needs of a screen.
class RecordingDisplay : public ProgressDisplay {
 public:
  void Write(std::string_view text) override { screen += text; }
  void NewLine() override { screen += '\n'; }
  void ShowLineNumber(std::int64_t line_no) override { row.line_no = line_no; }
  void ShowCommandName(std::string_view name) override { row.name = name; }
  void ShowLinesWritten(std::int64_t count) override { row.count = count; }
  void FinishProgressRow() override { screen += "<row " + row.Render() + ">"; }

  std::string screen;
  ProgressRow row;
};

TEST(ConversionEntryTest, ConversionShowsItsRunOnADisplayAlone) {
  fs::path in = WriteSetup("conversion_display.sps", "               X\nRUN NAME  BAD\n");
  fs::path out = fs::path(::testing::TempDir()) / "conversion_display.spx";
  RecordingDisplay display;
  const ConversionCounts counts = ConvertPaths(in.string(), out.string(), ::testing::TempDir(), display, {});
  EXPECT_EQ(2, counts.lines_read);
  EXPECT_EQ(2, counts.syntax_errors);
  EXPECT_EQ(counts.lines_read, display.row.line_no);
  EXPECT_EQ(counts.lines_written, display.row.count);
  EXPECT_EQ("=== Processing input file " + in.string() + "......please wait and see......\n" +
                "<row " + display.row.Render() + ">\n" +
                "*** Number of syntax errors encountered: 2 ; correct them, see output.\n=== End of program ===\n",
            display.screen);
}

// The batch's way in: the setup and the output on descriptors it opened
// and keeps. The output is written through the descriptor; after a failure
// it is left to the caller, who alone knows its name.
TEST(ConversionEntryTest, OutputOnADescriptorIsTheCallers) {
  const fs::path in = WriteSetup("conversion_fd.sps", "VARIABLE LIST  A B\nKEEP VARS      A\nRUN NAME       X\n");
  const fs::path out = fs::path(::testing::TempDir()) / "conversion_fd.spx";
  for (const bool fail : {false, true}) {
    const int in_fd = ::open(in.c_str(), O_RDONLY);
    const int out_fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(in_fd, 0);
    ASSERT_GE(out_fd, 0);
    LineReader input;
    input.Attach(in_fd, "SETUP");
    ConversionFiles files;
    files.input = &input;
    files.input_name = "SETUP";
    files.output_name = "OUTPUT";
    files.make_output = [out_fd](LineWriter& output) { output.Attach(out_fd, "OUTPUT"); };
    files.scratch_dir = ::testing::TempDir();
    ScriptedConsole quiet;
    FailingConsole failing;
    ProgressDisplay& display = fail ? static_cast<ProgressDisplay&>(failing) : quiet;
    if (fail) {
      EXPECT_THROW(ConvertFile(files, display, ConversionAnswers{}), std::runtime_error);
      EXPECT_TRUE(fs::exists(out)) << "the caller's output was removed";
    } else {
      EXPECT_EQ(3, ConvertFile(files, display, ConversionAnswers{}).lines_read);
      EXPECT_NE(std::string::npos, Contents(out).find("\r\ntitle X\r\n")) << Contents(out);
      const std::string& screen = quiet.Transcript();
      EXPECT_NE(std::string::npos, screen.find("=== Processing input file SETUP......")) << screen;
    }
    EXPECT_NE(-1, ::fcntl(out_fd, F_GETFD)) << "the output's descriptor was closed";
    ::close(in_fd);
    ::close(out_fd);
  }
  fs::remove(out);
}

}  // namespace

namespace {

TEST(ConversionFailureTest, OutputNamingTheInputByAnotherPathIsRefused) {
  const std::string setup = "RUN NAME       KEEP ME\n";
  fs::path in = WriteSetup("conversion_same.sps", setup);
  fs::path link = fs::path(::testing::TempDir()) / "conversion_same_link.sps";
  fs::remove(link);
  fs::create_symlink(in, link);
  for (const fs::path& out : {fs::path(::testing::TempDir()) / "." / "conversion_same.sps", link}) {
    std::string message = FailureOf(in.string(), out.string());
    EXPECT_NE(std::string::npos, message.find("is the input file")) << out;
    std::ifstream f(in, std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(setup, kept) << "the setup was overwritten through " << out;
  }
}

// Binary input: every byte value but the line feed and Ctrl-Z (which ends
// the input) passes through inline data and unknown command lines
// unchanged, NUL included; nothing after the Ctrl-Z is read.
// The answers as the dialogue and the command line give them reach the
// answers group, each with what goes with it.
TEST(ApplyAnswersTest, TheAnswersBecomeTheAnswersGroup) {
  struct Case {
    ConversionAnswers given;
    std::string blanks_as;
    std::string wrap_open, wrap_close;
  };
  const std::vector<Case> cases = {
      {{}, "sysmis", "", ""},
      {{OutputStyle::Convenient, "  -9 ", MissingMode::Ignore}, "-9", "value(", ")"},
      {{OutputStyle::Condensed, "   ", MissingMode::Ignore}, "sysmis", "value(", ")"},
      {{OutputStyle::Convenient, "0", MissingMode::Missing}, "0", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(OutputStyleText(c.given.output_style)) + " [" + c.given.blanks_as + "] " +
                 std::string(MissingModeText(c.given.missing_mode)));
    ConversionState s;
    SetMissingMode(s.answers, c.given.missing_mode == MissingMode::Ignore ? MissingMode::Missing : MissingMode::Ignore);
    ApplyAnswers(s, c.given);
    EXPECT_EQ(c.given.output_style, s.answers.OUTPUT_STYLE);
    EXPECT_EQ(c.given.output_style == OutputStyle::Convenient, IsConvenient(s));
    EXPECT_EQ(c.blanks_as, s.answers.BLANKS_AS);
    EXPECT_EQ(c.given.missing_mode, s.answers.MISSING_MODE);
    EXPECT_EQ(c.wrap_open, s.answers.WRAP_OPEN);
    EXPECT_EQ(c.wrap_close, s.answers.WRAP_CLOSE);
  }
}

TEST(ConversionTest, EveryByteValuePassesThrough) {
  std::string bytes;
  for (int c = 0; c < 256; ++c) {
    if (c != '\n' && c != 26) bytes.push_back(static_cast<char>(c));
  }
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size(); at += 64) lines.push_back(bytes.substr(at, 64));
  std::string setup = "INPUT MEDIUM   CARD\nREAD INPUT DATA\n";
  std::string want =
      "edit /* remove this line if no syntax errors found by SPSSX\r\nunnumbered\r\n"
      "comment Program KORVANEL version 0.1, 13 May 1991.\r\n"
      "comment KORVANEL ::: INPUT MEDIUM is obsolete in SPSSX; however, its (CARD)\r\n"
      " specification will be used to interpret a subsequent READ INPUT DATA correctly\r\n"
      " INPUT MEDIUM  CARD\r\n"
      "begin data /* KORVANEL ::: delete eventual FILE= specification from DATA LIST\r\n";
  for (const std::string& line : lines) {
    setup += line + "\n";
    want += line + "\r\n";
  }
  setup += "END INPUT DATA\n";
  want += "end data\r\n";
  for (const std::string& line : lines) {
    for (const std::string& lead : {std::string(1, '\x80'), std::string(1, '\0')}) {
      setup += lead + line + "\n";
      want += lead + line + "\r\n";
    }
  }
  setup += "\x1aRUN NAME       NEVER READ\n";
  fs::path in = WriteSetup("conversion_bytes.sps", setup);
  fs::path out = fs::path(::testing::TempDir()) / "conversion_bytes.spx";
  ScriptedConsole console;
  ConvertPaths(in.string(), out.string(), ::testing::TempDir(), console, ConversionAnswers{});
  std::ifstream f(out, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(want, got);
}

TEST(ConversionTest, SetupBytesCannotActOnTheTerminal) {
  fs::path in = WriteSetup("conversion_escape.sps", "\x1b[2J\x07RUN\r NAME\n");
  fs::path out = fs::path(::testing::TempDir()) / "conversion_escape.spx";
  ScriptedConsole console;
  ConvertPaths(in.string(), out.string(), ::testing::TempDir(), console, ConversionAnswers{});
  const std::string& screen = console.Transcript();
  EXPECT_EQ(std::string::npos, screen.find_first_of("\x1b\x07\r")) << screen;
  EXPECT_NE(std::string::npos, screen.find(".[2J.RUN. NAME")) << screen;
}

}  // namespace

namespace {

// A setup or an output that carries a scratch file's name must survive the
// commands that fill and delete that scratch file.
TEST(ConversionFailureTest, ScratchFileNeverOverwritesTheSetupOrTheOutput) {
  fs::path dir = fs::path(::testing::TempDir()) / "conversion_scratch_names";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string setup = "VARIABLE LIST  A B\nINPUT FORMAT   FREEFIELD\nKEEP VARS      A\nSAVE FILE      X\n";
  struct Case {
    fs::path in, out;
  };
  const Case cases[] = {
      {dir / "VARLIST.`~'", dir / "out.spx"},
      {dir / "setup.sps", dir / "KEEPVARS.`~'"},
  };
  for (const Case& c : cases) {
    std::ofstream(c.in, std::ios::binary) << setup;
    std::string message = FailureOf(c.in.string(), c.out.string(), dir.string());
    EXPECT_NE(std::string::npos, message.find("would overwrite the setup or the output file")) << c.in << " " << c.out;
    std::ifstream f(c.in, std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(setup, kept) << c.in;
  }
  fs::remove_all(dir);
}

}  // namespace

namespace {

// A line gathered in a scratch file over many setup lines comes back whole.
TEST(ConversionTest, LongMissingValuesLineIsCopiedWhole) {
  std::string setup = "ASSIGN MISSING X (1\n";
  for (int i = 0; i < 1100; ++i) setup += std::string(15, ' ') + std::string(65, '2') + "\n";
  setup += std::string(15, ' ') + ")\nRUN NAME       END\n";
  fs::path in = WriteSetup("conversion_long_misvals.sps", setup);
  fs::path out = fs::path(::testing::TempDir()) / "conversion_long_misvals.spx";
  ScriptedConsole console;
  ConvertPaths(in.string(), out.string(), ::testing::TempDir(), console, ConversionAnswers{});
  std::ifstream f(out, std::ios::binary);
  std::string line, values_line;
  while (std::getline(f, line)) {
    if (line.starts_with(" (1 ")) values_line = line;
  }
  ASSERT_GT(values_line.size(), 65536u);
  EXPECT_TRUE(values_line.ends_with("2222)\r")) << values_line.substr(values_line.size() - 20);
}

}  // namespace

namespace {

// A fresh directory beside a victim file outside it.
class PlantedNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::path(::testing::TempDir()) /
            ("planted-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(base_);
    dir_ = base_ / "run";
    fs::create_directories(dir_);
    victim_ = base_ / "victim.txt";
    std::ofstream(victim_, std::ios::binary) << kVictim;
    std::ofstream(dir_ / "setup.sps", std::ios::binary) << kSetup;
  }
  void TearDown() override { fs::remove_all(base_); }

  static constexpr const char* kVictim = "only its owner may change this\n";
  static constexpr const char* kSetup = "KEEP VARS      A B\nSAVE FILE      X\n";
  fs::path base_, dir_, victim_;
};

// Nothing but a regular file with one link, the run's own, may stand at a
// scratch name: a link (symbolic, dangling or hard), a FIFO or a socket ends
// the run, naming the file and why, before anything is written to it; what
// was planted, and what it leads to, is left exactly as it was, and the
// run leaves nothing of its own.
TEST_F(PlantedNameTest, ScratchNameThatIsNotTheRunsOwnFileEndsTheRun) {
  struct Case {
    const char* name;
    const char* why;
  };
  const Case cases[] = {
      {"symbolic link", "is a link"}, {"dangling link", "is a link"}, {"hard link", "is a link"},
      {"fifo", "is not a regular file"}, {"socket", "is not a regular file"},
      {"device", "is not a regular file"},
  };
  const fs::path scratch = dir_ / "KEEPVARS.`~'";
  const fs::path elsewhere = base_ / "created-elsewhere";
  for (const Case& c : cases) {
    const std::string name = c.name;
    fs::remove(scratch);
    if (name == "symbolic link") fs::create_symlink(victim_, scratch);
    if (name == "dangling link") fs::create_symlink(elsewhere, scratch);
    if (name == "hard link") fs::create_hard_link(victim_, scratch);
    if (name == "fifo") {
      ASSERT_EQ(0, ::mkfifo(scratch.c_str(), 0600));
    }
    if (name == "device") {
      if (::mknod(scratch.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) continue;  // only where allowed
    }
    if (name == "socket") {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      struct sockaddr_un addr = {};
      addr.sun_family = AF_UNIX;
      ASSERT_LT(scratch.string().size(), sizeof addr.sun_path);
      std::strcpy(addr.sun_path, scratch.c_str());
      ASSERT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
      ::close(fd);
    }
    const auto type = fs::symlink_status(scratch).type();
    const std::string message = FailureOf((dir_ / "setup.sps").string(), (dir_ / "out.spx").string(), dir_.string());
    EXPECT_EQ("scratch file " + scratch.string() + " " + c.why, message) << name;
    EXPECT_EQ(type, fs::symlink_status(scratch).type()) << name << ": the planted name was changed";
    EXPECT_EQ(kVictim, Contents(victim_)) << name;
    EXPECT_FALSE(fs::exists(elsewhere)) << name << ": a file was made through the link";
    EXPECT_EQ(kSetup, Contents(dir_ / "setup.sps")) << name;
    EXPECT_FALSE(fs::exists(dir_ / "out.spx")) << name;
  }
  // A regular file left by an earlier run is emptied and reused.
  fs::remove(scratch);
  std::ofstream(scratch, std::ios::binary) << " OLD LIST FROM AN EARLIER RUN\r\n";
  ScriptedConsole console;
  ConvertPaths((dir_ / "setup.sps").string(), (dir_ / "out.spx").string(), dir_.string(), console, ConversionAnswers{});
  const std::string out = Contents(dir_ / "out.spx");
  EXPECT_NE(std::string::npos, out.find(" / keep =\r\n A B\r\n")) << out;
  EXPECT_EQ(std::string::npos, out.find("OLD LIST")) << out;
  EXPECT_FALSE(fs::exists(scratch));
}

// A run that fails after it began its output removes that output, whatever
// name led to it: a link to a file it emptied, a dangling link whose file
// it made. The link itself is a name the user gave and stays.
TEST_F(PlantedNameTest, OutputReachedThroughALinkIsRemovedWhenTheRunFails) {
  const fs::path target = base_ / "target.spx";
  const fs::path link = dir_ / "out.spx";
  fs::create_directory(dir_ / "VARLIST.`~'");  // the run fails at its VARIABLE LIST
  std::string setup = "RUN NAME       X\n";
  for (int i = 0; i < 30000; ++i) setup += "COMPUTE        X = Y + 1\n";  // more than a buffer of output
  setup += "VARIABLE LIST  A B\n";
  std::ofstream(dir_ / "setup.sps", std::ios::binary) << setup;
  for (bool existing : {true, false}) {
    fs::remove(target);
    fs::remove(link);
    if (existing) std::ofstream(target, std::ios::binary) << "an older output\n";
    fs::create_symlink(target, link);
    const std::string message = FailureOf((dir_ / "setup.sps").string(), link.string(), dir_.string());
    EXPECT_NE(std::string::npos, message.find("cannot create scratch file")) << message;
    EXPECT_FALSE(fs::exists(target)) << (existing ? "an emptied" : "a created") << " output is left";
    EXPECT_TRUE(fs::is_symlink(link));
  }
  // Another hard link to the output keeps no output cut short either.
  fs::remove(link);
  std::ofstream(link, std::ios::binary) << "an older output\n";
  fs::create_hard_link(link, target);
  const std::string message = FailureOf((dir_ / "setup.sps").string(), link.string(), dir_.string());
  EXPECT_NE(std::string::npos, message.find("cannot create scratch file")) << message;
  EXPECT_FALSE(fs::exists(link));
  EXPECT_EQ("", Contents(target)) << "the other name of the output holds a part of it";
}

// The end of input writes the lists that outlast the run, then closes the
// output; when that close fails, the lists go too.
TEST_F(PlantedNameTest, FullDiskAtTheEndLeavesNoScratchFile) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::ofstream(dir_ / "setup.sps", std::ios::binary)
      << "ASSIGN MISSING AAAAAAA1 (99999)/AAAAAAA2 (99999)/\n               = 3\nVARIABLE LIST  A B\n";
  const std::string message = FailureOf((dir_ / "setup.sps").string(), "/dev/full", dir_.string());
  EXPECT_NE(std::string::npos, message.find("No space left on device")) << message;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ("setup.sps", entry.path().filename()) << "left: " << entry.path();
  }
}

// A console that does something to the run's directory from outside as a
// given line is shown.
class ActAtLine : public ScriptedConsole {
 public:
  ActAtLine(std::int64_t line, std::function<void()> act) : line_(line), act_(std::move(act)) {}
  void ShowLineNumber(std::int64_t line_no) override {
    if (line_no == line_) act_();
    ScriptedConsole::ShowLineNumber(line_no);
  }

 private:
  std::int64_t line_;
  std::function<void()> act_;
};

// What a run reads back is what the directory holds, however often the list
// was read back before: one deleted or replaced from outside cannot be read,
// in the current directory (where a run normally makes its lists) as in
// any other.
TEST_F(PlantedNameTest, ListChangedFromOutsideCannotBeReadBack) {
  const fs::path list = dir_ / "KEEPVARS.`~'";
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"deleted", [&] { fs::remove(list); }},
      {"replaced", [&] { std::ofstream(base_ / "other", std::ios::binary) << "C\r\n"; fs::rename(base_ / "other", list); }},
  };
  std::ofstream(dir_ / "setup.sps", std::ios::binary)
      << "KEEP VARS      A B\nSAVE FILE      X\nKEEP VARS      C D\nSAVE FILE      Y\n";
  const fs::path start = fs::current_path();
  for (const bool here : {true, false}) {
    for (const auto& [how, change] : changes) {
      SCOPED_TRACE(std::string(how) + (here ? " in the current directory" : " in another directory"));
      fs::current_path(here ? dir_ : start);
      ActAtLine console(4, change);
      std::string message;
      try {
        ConvertPaths((dir_ / "setup.sps").string(), (dir_ / "out.spx").string(), here ? "" : dir_.string(), console,
                    ConversionAnswers{});
      } catch (const FatalError& e) {
        message = e.what();
      }
      fs::current_path(start);
      EXPECT_NE(std::string::npos, message.find("cannot open scratch file")) << message;
      EXPECT_NE(std::string::npos, message.find("No such file or directory")) << message;
      EXPECT_FALSE(fs::exists(dir_ / "out.spx"));
      fs::remove(list);
    }
  }
}

// A console that notes a signal at a given line, as the line loop would.
class SignalAtLine : public ScriptedConsole {
 public:
  explicit SignalAtLine(std::int64_t line) : line_(line) {}
  void ShowLineNumber(std::int64_t line_no) override {
    if (line_no == line_) throw Interrupted(SIGTERM);
    ScriptedConsole::ShowLineNumber(line_no);
  }

 private:
  std::int64_t line_;
};

// A signal while a long list is being written to a disk that is full: the
// cleanup does not flush what was being written, never throws, and the run
// ends by the signal, with nothing of it left.
TEST_F(PlantedNameTest, SignalOnAFullDiskEndsByTheSignal) {
  std::string setup = "KEEP VARS      A\n";
  for (int i = 0; i < 2500; ++i) setup += "               V1 V2 V3 V4 V5 V6 V7 V8 V9 V10 V11 V12\n";
  std::ofstream(dir_ / "setup.sps", std::ios::binary) << setup;
  const std::string in = (dir_ / "setup.sps").string();
  const std::string out = (dir_ / "out.spx").string();
  auto run = [&] {
    // The list spills to its file at 64 KiB (line 1600 or so); the file may not grow past
    // 70000 bytes, so the next write of it fails as a full disk would.
    const struct rlimit small = {70000, 70000};
    ::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) std::_Exit(3);
    SignalAtLine console(2000);
    try {
      ConvertPaths(in, out, dir_.string(), console, ConversionAnswers{});
    } catch (const Interrupted& e) {
      std::_Exit(e.signal_number() == SIGTERM ? 0 : 1);
    } catch (const FatalError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      std::_Exit(1);
    }
    std::_Exit(2);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ("setup.sps", entry.path().filename()) << "left: " << entry.path();
  }
}

}  // namespace
