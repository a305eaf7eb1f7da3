// The program as a script runs it: answers on standard input, the screen on
// standard output, the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("program-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "setup.sps", std::ios::binary) << "RUN NAME       SURVEY\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program in the test's directory on `answers`; returns its exit status.
  int Run(const std::string& answers) {
    std::ofstream(dir_ / "answers", std::ios::binary) << answers;
    std::string command = "cd '" + dir_.string() + "' && '" KORVANEL_BINARY "' <answers >screen 2>errors";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Starts the program in the test's directory with standard input from the
  // file `answers`, standard output to `screen_fd` (or /dev/null) and
  // standard error to the file `errors`.
  pid_t Start(const std::string& answers, const std::string& errors, int screen_fd = -1) {
    pid_t child = ::fork();
    if (child != 0) return child;
    if (::chdir(dir_.c_str()) != 0) ::_exit(100);
    int in = ::open(answers.c_str(), O_RDONLY);
    int out = screen_fd >= 0 ? screen_fd : ::open("/dev/null", O_WRONLY);
    int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execl(KORVANEL_BINARY, KORVANEL_BINARY, static_cast<char*>(nullptr));
    ::_exit(101);
  }
  void WaitFor(const std::string& name) {
    for (int i = 0; i < 5000 && !fs::exists(dir_ / name); ++i) ::usleep(1000);
  }
  std::string Text(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
};

TEST_F(ProgramTest, ConvertsAndEndsWithStatusZero) {
  EXPECT_EQ(0, Run("setup.sps\nsetup.spx\n\n\n\n"));
  std::string screen = Text("screen");
  EXPECT_EQ(std::string::npos, screen.find('\x1b')) << "no escape sequences off a terminal";
  EXPECT_NE(std::string::npos, screen.find("\n=== End of program ===\n")) << screen;
  EXPECT_EQ("", Text("errors"));
  EXPECT_NE(std::string::npos, Text("SETUP.SPX").find("\r\ntitle SURVEY\r\n"));
}

TEST_F(ProgramTest, EndOfInputDuringTheDialogueIsStatusTwo) {
  EXPECT_EQ(2, Run("setup.sps\nsetup.spx\n1\n"));
  const std::string message = "*** Input ended before the dialogue was answered: run ended ***\n";
  EXPECT_EQ(message, Text("errors"));
  std::string screen = Text("screen");
  EXPECT_EQ(screen.size() - message.size(), screen.rfind("\n" + message) + 1) << screen;
  EXPECT_FALSE(fs::exists(dir_ / "SETUP.SPX"));
}

TEST_F(ProgramTest, OutputThatCannotBeCreatedIsStatusTwo) {
  // A link into a directory that does not exist: the name is there, the
  // file cannot be made.
  fs::create_symlink(dir_ / "missing" / "out.spx", dir_ / "out.spx");
  EXPECT_EQ(2, Run("setup.sps\nout.spx\ny\n\n\n\n"));
  EXPECT_EQ("*** cannot create output file OUT.SPX: No such file or directory ***\n", Text("errors"));
}

// File failures during the conversion: the message names the file and the
// error, on the screen and on standard error; the status is 2; the setup is
// as it was and no output cut short is left.
TEST_F(ProgramTest, FileFailureDuringTheConversionIsStatusTwo) {
  const std::string setup = "RUN NAME       SURVEY\nVARIABLE LIST  A B\nINPUT FORMAT   FREEFIELD\n";
  struct Case {
    const char* name;
    const char* answers;
    const char* message;
    const char* output;  // the output file that must not remain, if any
  };
  const Case cases[] = {
      {"full disk", "setup.sps\n\\dev\\full\ny\n\n\n\n", "*** cannot write /dev/full: No space left on device ***",
       nullptr},
      {"scratch file", "setup.sps\nsetup.spx\n\n\n\n",
       "*** cannot create scratch file VARLIST.`~': Is a directory ***", "SETUP.SPX"},
      {"unreadable input", "\\proc\\self\\mem\nsetup.spx\n\n\n\n",
       "*** cannot read /proc/self/mem: Input/output error ***", "SETUP.SPX"},
  };
  if (!fs::exists("/dev/full") || !fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /dev/full or /proc";
  for (const Case& c : cases) {
    std::ofstream(dir_ / "setup.sps", std::ios::binary) << setup;
    fs::remove_all(dir_ / "VARLIST.`~'");
    if (std::string(c.name) == "scratch file") fs::create_directory(dir_ / "VARLIST.`~'");
    EXPECT_EQ(2, Run(c.answers)) << c.name;
    EXPECT_EQ(std::string(c.message) + "\n", Text("errors")) << c.name;
    EXPECT_NE(std::string::npos, Text("screen").find(std::string("\n") + c.message + "\n")) << c.name;
    EXPECT_EQ(setup, Text("setup.sps")) << c.name;
    if (c.output != nullptr) {
      EXPECT_FALSE(fs::exists(dir_ / c.output)) << c.name;
    }
  }
}

TEST_F(ProgramTest, FullScreenIsStatusTwo) {
  std::ofstream(dir_ / "answers", std::ios::binary) << "setup.sps\nsetup.spx\n\n\n\n";
  std::string command = "cd '" + dir_.string() + "' && '" KORVANEL_BINARY "' <answers >/dev/full 2>errors";
  int status = std::system(command.c_str());
  EXPECT_EQ(2, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_NE(std::string::npos, Text("errors").find("console")) << Text("errors");
}

// A screen whose reader has gone away: the write fails, and the program
// says so rather than dying of the signal.
TEST_F(ProgramTest, ClosedPipeAsScreenIsStatusTwo) {
  std::ofstream(dir_ / "answers", std::ios::binary) << "setup.sps\nsetup.spx\n\n\n\n";
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  ::close(fds[0]);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::chdir(dir_.c_str()) != 0) ::_exit(100);
    int in = ::open("answers", O_RDONLY);
    int err = ::open("errors", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(fds[1], 1);
    ::dup2(err, 2);
    ::execl(KORVANEL_BINARY, KORVANEL_BINARY, static_cast<char*>(nullptr));
    ::_exit(101);
  }
  ::close(fds[1]);
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(2, WEXITSTATUS(status));
  EXPECT_NE(std::string::npos, Text("errors").find("console")) << Text("errors");
}

// A signal during the conversion ends the run between lines: nothing of the
// run is left in the directory, and the program ends by that signal.
TEST_F(ProgramTest, SignalDuringTheConversionLeavesNoScratchFiles) {
  {
    std::ofstream setup(dir_ / "big.sps", std::ios::binary);
    for (int i = 0; i < 400000; ++i) {
      setup << "KEEP VARS      A B C\nDELETE VARS    D\nSAVE FILE      OUT\nRUN NAME       X\n";
    }
  }
  std::ofstream(dir_ / "answers", std::ios::binary) << "big.sps\nbig.spx\n\n\n\n";
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    fs::remove(dir_ / "BIG.SPX");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(100);
      int in = ::open("answers", O_RDONLY);
      int out = ::open("/dev/null", O_WRONLY);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::execl(KORVANEL_BINARY, KORVANEL_BINARY, static_cast<char*>(nullptr));
      ::_exit(101);
    }
    // Wait until the conversion is under way and its scratch files exist.
    for (int i = 0; i < 2000 && !fs::exists(dir_ / "KEEPVARS.`~'"); ++i) ::usleep(1000);
    ::kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal_number << ": exit " << WEXITSTATUS(status);
    EXPECT_EQ(signal_number, WTERMSIG(status));
    for (const auto& entry : fs::directory_iterator(dir_)) {
      EXPECT_FALSE(entry.path().filename().string().ends_with(".`~'")) << entry.path() << " after signal " << signal_number;
    }
  }
}

// Two conversions in one directory at once: the second finds the
// directory's scratch files in use and ends before it empties anything,
// whether it names another output or the first run's own, and whatever
// scratch files either setup uses and when; the first is not disturbed.
TEST_F(ProgramTest, SecondRunInTheSameDirectoryIsRefused) {
  struct Case {
    const char* second_setup;
    const char* second_answers;
    const char* second_output;  // a file the second run must not make, or ""
  };
  const Case cases[] = {
      {"VARIABLE LIST  OTHERC OTHERD\nINPUT FORMAT   FREEFIELD\n", "second.sps\nsecond.spx\n\n\n\n", "SECOND.SPX"},
      // The first run's output: the second is asked, says Y, and must still
      // leave it whole.
      {"VARIABLE LIST  OTHERC OTHERD\nINPUT FORMAT   FREEFIELD\n", "second.sps\nfirst.spx\nY\n\n\n\n", ""},
      // A scratch file the first run only comes to later.
      {"ASSIGN MISSING OTHERC (7)\nCOMPUTE        Z = 1\n", "second.sps\nsecond.spx\n\n\n\n", "SECOND.SPX"},
  };
  {
    std::ofstream setup(dir_ / "first.sps", std::ios::binary);
    setup << "VARIABLE LIST  FIRSTA FIRSTB\n";
    for (int i = 0; i < 200000; ++i) setup << "COMPUTE        X = Y + 1\n";
    setup << "ASSIGN MISSING FIRSTA (9)\nINPUT FORMAT   FREEFIELD\n";
  }
  std::ofstream(dir_ / "answers1", std::ios::binary) << "first.sps\nfirst.spx\n\n\n\n";
  for (const Case& c : cases) {
    fs::remove(dir_ / "FIRST.SPX");
    std::ofstream(dir_ / "second.sps", std::ios::binary) << c.second_setup;
    pid_t first = Start("answers1", "errors1");
    ASSERT_GT(first, 0);
    // The first run locks the directory before it makes its output, and
    // makes its list's file when it fills it.
    WaitFor("FIRST.SPX");
    WaitFor("VARLIST.`~'");
    ::kill(first, SIGSTOP);  // the first run holds its list while the second runs
    EXPECT_EQ(2, Run(c.second_answers)) << c.second_answers;
    EXPECT_EQ("*** scratch files in this directory are in use by another conversion ***\n", Text("errors"));
    if (*c.second_output != 0) {
      EXPECT_FALSE(fs::exists(dir_ / c.second_output));
    }
    ::kill(first, SIGCONT);
    int status = 0;
    ASSERT_EQ(first, ::waitpid(first, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << Text("errors1");
    const std::string out = Text("FIRST.SPX");
    EXPECT_NE(std::string::npos, out.find("FIRSTA FIRSTB")) << "the first run's list is lost: " << c.second_answers;
    EXPECT_NE(std::string::npos, out.find("Missing Values FIRSTA (9)")) << "the first run's missing values";
    EXPECT_EQ(std::string::npos, out.find("OTHER")) << "the second run's list reached the first's output";
    std::size_t computes = 0;
    for (std::size_t at = out.find("compute X = Y + 1\r\n"); at != std::string::npos;
         at = out.find("compute X = Y + 1\r\n", at + 1)) {
      ++computes;
    }
    EXPECT_EQ(200000u, computes) << "the first run's output is not whole";
    EXPECT_FALSE(fs::exists(dir_ / "VARLIST.`~'"));
    EXPECT_FALSE(fs::exists(dir_ / "MISVALS.`~'"));
  }
}

// A signal ends a run within a fraction of a second, even inside a line
// of many gigabytes (a sparse file) or an input that never ends.
TEST_F(ProgramTest, SignalInsideAnEndlessLineEndsTheRunAtOnce) {
  struct Case {
    const char* answers;
    const char* output;
    int signal_number;
  };
  const Case cases[] = {
      {"huge.sps\nhuge.spx\n\n\n\n", "HUGE.SPX", SIGTERM},
      {"\\dev\\zero\nzero.spx\n\n\n\n", "ZERO.SPX", SIGINT},
  };
  {
    std::ofstream(dir_ / "huge.sps", std::ios::binary) << "RUN NAME       X\n";
  }
  fs::resize_file(dir_ / "huge.sps", std::uintmax_t{64} << 30);  // 64 GiB of holes: one line of NULs
  for (const Case& c : cases) {
    std::ofstream(dir_ / "answers", std::ios::binary) << c.answers;
    pid_t child = Start("answers", "errors");
    ASSERT_GT(child, 0);
    WaitFor(c.output);
    ::usleep(200000);  // well inside the line
    ::kill(child, c.signal_number);
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 1000 && ended == 0; ++i) {
      ended = ::waitpid(child, &status, WNOHANG);
      if (ended == 0) ::usleep(1000);
    }
    if (ended == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << c.output << ": still running one second after the signal";
      continue;
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << c.output << ": exit " << WEXITSTATUS(status);
    EXPECT_EQ(c.signal_number, WTERMSIG(status)) << c.output;
    EXPECT_FALSE(fs::exists(dir_ / c.output)) << c.output;
  }
  EXPECT_EQ(std::uintmax_t{64} << 30, fs::file_size(dir_ / "huge.sps"));
}

// A screen whose reader goes away during the conversion: the run ends as
// any other failure does, status 2 and no output left behind.
TEST_F(ProgramTest, ScreenThatGoesAwayDuringTheConversionLeavesNoOutput) {
  {
    std::ofstream setup(dir_ / "big.sps", std::ios::binary);
    for (int i = 0; i < 600000; ++i) setup << "COMPUTE        X = Y + 1\n";
  }
  std::ofstream(dir_ / "answers", std::ios::binary) << "big.sps\nbig.spx\n\n\n\n";
  int fds[2];
  ASSERT_EQ(0, ::pipe2(fds, O_CLOEXEC));  // the child keeps only the writing end, as its screen
  pid_t child = Start("answers", "errors", fds[1]);
  ASSERT_GT(child, 0);
  ::close(fds[1]);
  std::string screen;
  char buffer[4096];
  while (screen.find("=== Processing input file") == std::string::npos) {
    ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    screen.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);  // the reader leaves while the conversion runs
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(2, WEXITSTATUS(status));
  EXPECT_NE(std::string::npos, Text("errors").find("console")) << Text("errors");
  EXPECT_FALSE(fs::exists(dir_ / "BIG.SPX")) << "the output of a failed run is left";
}

}  // namespace
