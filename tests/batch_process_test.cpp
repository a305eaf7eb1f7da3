// The program as a process through the real binary, batch and dialogue:
// closed standard descriptors, a file-size limit, a blanks value with a
// control character, and signals while the screen or a list waits.
#include "batch_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_files.h"

namespace {

using namespace batch_testing;

// Standard descriptors closed in the child, just before the program.
void CloseStandardOutput() { ::close(STDOUT_FILENO); }
void CloseStandardError() { ::close(STDERR_FILENO); }
void CloseAllThree() {
  for (int fd = 0; fd <= 2; ++fd) ::close(fd);
}

TEST_F(BatchTest, ClosedStandardDescriptorsTakeNoScreenLinesIntoOutputsOrTheReport) {
  for (int i = 0; i < 8; ++i) Make("arch/d" + std::to_string(i) + "/survey.sps", kSurvey);
  struct Case {
    const char* what;
    void (*before)();
  };
  const Case cases[] = {
      {"standard output closed", CloseStandardOutput},
      {"standard error closed", CloseStandardError},
      {"all three closed", CloseAllThree},
  };
  // The outputs as a run with its streams open makes them; an output that
  // exists makes one setup fail, so that standard error has a line too.
  Make("ref/d3/SURVEY.SPX", "there before\n");
  ASSERT_EQ(2, Run({"-j", "4", "-v", "-O", "ref", "arch"})) << Err();
  ASSERT_NE(std::string::npos, Out().find("arch/d0/survey.sps -> ")) << "every setup has a line";
  ASSERT_NE(std::string::npos, Err().find("arch/d3/survey.sps: failed")) << Err();
  const auto expected = Tree(dir_ / "ref");
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "out");
    Make("out/d3/SURVEY.SPX", "there before\n");
    pid_t pid = StartWith({"-j", "4", "-v", "-O", "out", "--report", "r.json", "--worklist", "w.csv", "arch"},
                          {.before = c.before});
    EXPECT_EQ(2, WaitAtMost(pid, 60)) << c.what;
    EXPECT_EQ(expected, Tree(dir_ / "out")) << c.what;
    json report;
    ASSERT_NO_THROW(report = Report("r.json")) << c.what << ": " << ReadAll(dir_ / "r.json");
    EXPECT_EQ(7, report["totals"]["converted"]) << c.what;
    EXPECT_EQ(1, report["totals"]["failed"]) << c.what;
    const std::string worklist = ReadAll(dir_ / "w.csv");
    EXPECT_TRUE(worklist.starts_with("setup,output,input_line,output_line,kind,code,text\r\n")) << c.what << ": " << worklist;
    EXPECT_EQ(std::string::npos, worklist.find("survey.sps ->")) << c.what << ": " << worklist;
    EXPECT_EQ(std::string::npos, worklist.find("failed")) << c.what << ": " << worklist;
    EXPECT_TRUE(Leftovers().empty()) << c.what;
  }
}

TEST_F(BatchTest, TheDialogueWithStandardOutputClosedWritesAWholeOutputAndNothingElse) {
  Make("survey.sps", kSurvey);
  const std::string answers = "survey.sps\nsurvey.spx\n\n\n\n";
  Make("answers.txt", answers);
  ASSERT_EQ(0, Run({}, "answers.txt")) << Err();
  const std::string expected = ReadAll(dir_ / "SURVEY.SPX");
  ASSERT_NE(std::string::npos, Out().find("End of program")) << Out();
  fs::remove(dir_ / "SURVEY.SPX");
  EXPECT_EQ(0, Wait(StartWith({}, {.input = "answers.txt", .before = CloseStandardOutput}))) << Err();
  EXPECT_EQ(expected, ReadAll(dir_ / "SURVEY.SPX"));
  EXPECT_TRUE(Leftovers().empty());
}

// Files may not grow past 64 KiB, as under `ulimit -f 64`; SIGXFSZ is left
// as the shell leaves it, to end the process at the limit unless the program
// sees to it.
void FilesOf64KiB() {
  const rlimit limit = {1 << 16, 1 << 16};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

std::string LongSetup(const std::string& first, const std::string& continued, int lines) {
  std::string text = first;
  for (int i = 0; i < lines; ++i) text += continued;
  return text;
}

TEST_F(BatchTest, AFileSizeLimitFailsTheSetupsThatReachItAsAFullDiskWould) {
  // One output past the limit, one list past it in the private scratch
  // directory, and a setup that fits.
  Make("arch/big.sps", LongSetup("", "COMPUTE        X = A + B\n               + C\n", 20000));
  Make("arch/lists.sps", LongSetup("KEEP VARS      A\n", "               V1 V2 V3 V4 V5 V6 V7 V8 V9 V10 V11 V12\n", 2500));
  Make("arch/survey.sps", kSurvey);
  pid_t pid = StartWith({"-j", "3", "-O", "out", "--report", "r.json", "--worklist", "w.csv", "arch"},
                        {.before = FilesOf64KiB});
  EXPECT_EQ(2, WaitAtMost(pid, 60)) << Err();
  EXPECT_NE(std::string::npos, Err().find("arch/big.sps: failed: cannot write out/BIG.SPX: File too large")) << Err();
  EXPECT_NE(std::string::npos, Err().find("arch/lists.sps: failed: ")) << Err();
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_FALSE(fs::exists(dir_ / "out/BIG.SPX"));
  EXPECT_FALSE(fs::exists(dir_ / "out/LISTS.SPX"));
  EXPECT_TRUE(fs::exists(dir_ / "out/SURVEY.SPX"));
  json report;
  ASSERT_NO_THROW(report = Report("r.json")) << ReadAll(dir_ / "r.json");
  ASSERT_EQ(3u, report["setups"].size());
  EXPECT_EQ("failed", report["setups"][0]["status"]);
  EXPECT_EQ("failed", report["setups"][1]["status"]);
  EXPECT_EQ("converted", report["setups"][2]["status"]);
  const auto rows = CsvRows(ReadAll(dir_ / "w.csv"));
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ("arch/survey.sps", rows.back()[0]);
  EXPECT_TRUE(ReadAll(dir_ / "w.csv").ends_with("\r\n"));
}

TEST_F(BatchTest, AFileSizeLimitEndsTheDialogueWithTheErrorNamedAndNoOutputLeft) {
  Make("big.sps", LongSetup("", "COMPUTE        X = A + B\n               + C\n", 20000));
  Make("answers.txt", "big.sps\nbig.spx\n\n\n\n");
  EXPECT_EQ(2, Wait(StartWith({}, {.input = "answers.txt", .before = FilesOf64KiB}))) << Err();
  EXPECT_NE(std::string::npos, Err().find("cannot write BIG.SPX: File too large")) << Err();
  EXPECT_FALSE(fs::exists(dir_ / "BIG.SPX"));
  for (const auto& e : fs::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "big.sps" || name == "answers.txt" || name.starts_with("screen.") || name == "tmp") << name;
  }
}

TEST_F(BatchTest, ABlanksValueWithAControlCharacterIsAUsageErrorAndNothingIsWritten) {
  Make("survey.sps", kSurvey);
  for (const std::string blanks : {"0\nFILE HANDLE X", "0\r", "\t1", "1\x7f"}) {
    EXPECT_EQ(2, Run({"-b", blanks, "--report=r.json", "survey.sps"})) << blanks;
    EXPECT_EQ("korvanel: invalid --blanks value: no control characters allowed\nTry 'korvanel --help'.\n", Err()) << blanks;
    EXPECT_FALSE(fs::exists(dir_ / "SURVEY.SPX")) << blanks;
    EXPECT_FALSE(fs::exists(dir_ / "r.json")) << blanks;
  }
}

// A usage error names what the user gave as it was given, also a name that
// ends the way the dialogue's framed messages do.
TEST_F(BatchTest, AUsageErrorShowsANameEndingInStarsWhole) {
  Make("s ***", kSurvey);
  EXPECT_EQ(2, Run({"--no-such ***", "s ***"}));
  EXPECT_EQ("korvanel: unknown option --no-such ***\nTry 'korvanel --help'.\n", Err());
  EXPECT_EQ(2, Run({"--report=s ***", "s ***"}));
  EXPECT_TRUE(Err().starts_with("korvanel: --report")) << Err();
  EXPECT_TRUE(Err().ends_with(" s ***\nTry 'korvanel --help'.\n")) << Err();
}

// What the program's first thread waits in, as /proc tells it ("" where it
// cannot be read).
std::string WaitingIn(pid_t pid) {
  return ReadAll("/proc/" + std::to_string(pid) + "/wchan");
}

TEST_F(BatchTest, ASignalEndsTheRunWhateverScreenOrListItWaitsFor) {
  constexpr int kSetups = 400;  // a report of more than 64 KiB, the writer's buffer
  for (int i = 0; i < kSetups; ++i) Make("arch/d" + std::to_string(1000 + i) + "/survey.sps", kSurvey);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool screen_unread;   // standard output a pipe whose reader does not read
    bool fifo_unread;     // the FIFO "list" has a reader that does not read (else none)
    int signal_number;
  };
  const Case cases[] = {
      {"-v into a pipe nobody reads", {"-v", "-O", "out", "--report=r.json", "arch"}, true, false,
       SIGTERM},
      {"--report a FIFO without a reader", {"-O", "out", "--report=list", "arch"}, false, false, SIGINT},
      {"--worklist a FIFO without a reader", {"-O", "out", "--worklist=list", "arch"}, false, false,
       SIGHUP},
      {"--report a FIFO whose reader does not read", {"-O", "out", "--report=list", "arch"}, false, true,
       SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "out");
    fs::remove(dir_ / "list");
    fs::remove(dir_ / "r.json");
    ASSERT_EQ(0, ::mkfifo((dir_ / "list").c_str(), 0644));
    int screen[2];
    ASSERT_EQ(0, ::pipe2(screen, O_CLOEXEC));
    ::fcntl(screen[1], F_SETPIPE_SZ, 4096);
    int reader = -1;
    if (c.fifo_unread) {
      reader = ::open((dir_ / "list").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(reader, 0);
      ::fcntl(reader, F_SETPIPE_SZ, 4096);
    }
    pid_t pid = StartWith(c.args, {.output_fd = c.screen_unread ? screen[1] : -1});
    // Something written and nothing more for half a second (the program
    // waits in a write), or the program seen waiting for the FIFO's reader,
    // or given a while; then one signal.
    const int unread = c.screen_unread ? screen[0] : reader;
    int held = 0, stable = 0;
    for (int i = 0; i < 3000 && stable < 50; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      int now = 0;
      if (unread >= 0) {
        ::ioctl(unread, FIONREAD, &now);
        stable = now > 0 && now == held ? stable + 1 : 0;
        held = now;
      } else {
        stable = WaitingIn(pid) == "wait_for_partner" ? 50 : 0;
      }
    }
    ::kill(pid, c.signal_number);
    EXPECT_EQ(128 + c.signal_number, WaitAtMost(pid, 30)) << Err();
    for (int fd : {screen[0], screen[1], reader}) {
      if (fd >= 0) ::close(fd);
    }
    EXPECT_TRUE(Leftovers().empty());
    if (c.screen_unread) {
      const json report = json::parse(ReadAll(dir_ / "r.json"), nullptr, false);
      EXPECT_TRUE(report.is_object()) << "the report is written as the run ends";
      if (report.is_object()) {
        EXPECT_EQ(kSetups, report["totals"]["setups"]);
        EXPECT_EQ(kSetups, report["totals"]["converted"].get<int>() + report["totals"]["not_run"].get<int>());
      }
    }
  }
}

}  // namespace
