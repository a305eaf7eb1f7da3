#include "output/scratch_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <unistd.h>

#include "driver/command_closing.h"
#include "driver/conversion_harness.h"
#include "driver/line_loop.h"
#include "platform/fatal_error.h"
#include "platform/scripted_console.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory for one test, removed afterwards.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           (std::string("korvanel-scratch-") + info->name() + "-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string WriteSetup(const std::vector<std::string>& lines) {
    std::ofstream out(dir_ / "setup.sps", std::ios::binary);
    for (const auto& l : lines) out << l << "\n";
    return (dir_ / "setup.sps").string();
  }

  // Converts the setup with `scratch_dir` as the scratch directory and
  // returns the message of the FatalError it must end with.
  std::string FailureOf(const std::vector<std::string>& setup, const std::string& scratch_dir) {
    ScriptedConsole console;
    std::string in = WriteSetup(setup);
    try {
      ConvertPaths(in, (dir_ / "output.spx").string(), scratch_dir, console, ConversionAnswers{});
    } catch (const FatalError& e) {
      return e.what();
    }
    ADD_FAILURE() << "the run did not fail: " << setup[0];
    return "";
  }

  fs::path dir_;
};

TEST(ScratchFileNameTest, BaseNameFullStopAndBacktickTildeApostrophe) {
  EXPECT_EQ("VARLIST.\x60\x7e\x27", ScratchFileName(ScratchName::VarList));
  EXPECT_EQ("MISVALS.`~'", ScratchFileName(ScratchName::MisVals));
  EXPECT_EQ("KEEPVARS.`~'", ScratchFileName(ScratchName::KeepVars));
  EXPECT_EQ("DROPVARS.`~'", ScratchFileName(ScratchName::DropVars));
  EXPECT_EQ("REORDER.`~'", ScratchFileName(ScratchName::Reorder));
}

// Every name has a path of its own, in the run's scratch directory, also
// after the directory changes.
TEST(ScratchFileNameTest, EveryNameHasItsOwnPathInTheScratchDirectory) {
  ConversionState s;
  for (const std::string dir : {"", "lists", "other"}) {
    s.scratch_dir = dir;
    std::set<std::string> paths;
    for (std::size_t i = 0; i < kScratchNameCount; ++i) {
      const ScratchName name = static_cast<ScratchName>(i);
      const std::string expected = dir.empty() ? ScratchFileName(name) : dir + "/" + ScratchFileName(name);
      EXPECT_EQ(expected, ScratchPath(s, name)) << "name " << i << " in [" << dir << "]";
      paths.insert(ScratchPath(s, name));
    }
    EXPECT_EQ(kScratchNameCount, paths.size()) << "in [" << dir << "]";
  }
}

// Every command that fills a list ends the run when its file cannot be made:
// the scratch directory is missing, or a plain file stands in its place.
// (Permission bits would not stop a test that runs as root.)
TEST_F(ScratchDirTest, ListThatCannotBeCreatedEndsTheRun) {
  struct Case {
    std::string line;
    std::string file;
  };
  const Case cases[] = {
      {"VARIABLE LIST  A B", "VARLIST.`~'"},
      {"KEEP VARS      A", "KEEPVARS.`~'"},
      {"DELETE VARS    A", "DROPVARS.`~'"},
      {"REORDER VARS   B A", "REORDER.`~'"},
  };
  std::ofstream(dir_ / "plain-file") << "not a directory\n";
  for (const Case& c : cases) {
    std::string missing = (dir_ / "no-such-dir").string();
    std::string message = FailureOf({c.line}, missing);
    EXPECT_NE(std::string::npos, message.find(missing + "/" + c.file)) << c.line << ": " << message;
    EXPECT_NE(std::string::npos, message.find("No such file or directory")) << c.line << ": " << message;

    std::string plain = (dir_ / "plain-file").string();
    message = FailureOf({c.line}, plain);
    EXPECT_NE(std::string::npos, message.find(plain + "/" + c.file)) << c.line << ": " << message;
    EXPECT_NE(std::string::npos, message.find("Not a directory")) << c.line << ": " << message;
  }
}

// A full disk: the list's file opens, but what must reach it cannot be
// written (here the largest file the process may write is small, which
// fails a write as a full disk does). A list too long to be held in memory
// goes to its file while it is gathered; a file left at the end of the run
// gets its content then. Either way the run ends naming the file and the
// error, and leaves neither its output nor a scratch file.
TEST_F(ScratchDirTest, ListThatCannotBeWrittenEndsTheRun) {
  std::vector<std::string> long_list = {"KEEP VARS      A"};
  for (int i = 0; i < 2000; ++i) long_list.push_back("               V1 V2 V3 V4 V5 V6 V7 V8 V9 V10 V11 V12");
  long_list.push_back("SAVE FILE      NEW");
  struct Case {
    std::vector<std::string> setup;
    std::string file;
  };
  const Case cases[] = {
      {long_list, "KEEPVARS.`~'"},
      // An ASSIGN MISSING given up halfway leaves its MISVALS file for the
      // end of the run, with the lines written so far.
      {{"ASSIGN MISSING AAAAAAA1 (99999)/AAAAAAA2 (99999)/AAAAAAA3 (99999)/",
        "               AAAAAAA4 (99999)/AAAAAAA5 (99999)/AAAAAAA6 (99999)/",
        "               AAAAAAA7 (99999)/AAAAAAA8 (99999)/AAAAAAA9 (99999)/", "               = 3"},
       "MISVALS.`~'"},
  };
  for (const Case& c : cases) {
    const std::string in = WriteSetup(c.setup);
    const std::string out = (dir_ / "output.spx").string();
    const std::string path = (dir_ / c.file).string();
    const rlim_t limit = c.file == "MISVALS.`~'" ? 64 : 40000;
    auto run_small = [&] {
      const struct rlimit small = {limit, limit};
      ::signal(SIGXFSZ, SIG_IGN);
      if (::setrlimit(RLIMIT_FSIZE, &small) != 0) std::_Exit(3);
      ScriptedConsole console;
      try {
        ConvertPaths(in, out, dir_.string(), console, ConversionAnswers{});
      } catch (const FatalError& e) {
        const std::string message = e.what();
        std::fprintf(stderr, "%s\n", message.c_str());
        const bool named = message.find(path) != std::string::npos;
        std::_Exit(named && message.find("File too large") != std::string::npos ? 0 : 1);
      }
      std::_Exit(2);
    };
    EXPECT_EXIT(run_small(), ::testing::ExitedWithCode(0), "") << c.file;
    EXPECT_FALSE(fs::exists(path)) << c.file;
    EXPECT_FALSE(fs::exists(out)) << c.file;
  }
}

// Runs the setup line by line in the test directory, calling `between`
// after line `after` (1-based), then the end of input.
void RunWithHook(const fs::path& dir, const std::vector<std::string>& setup, std::size_t after,
                 const std::function<void()>& between) {
  ScriptedConsole console;
  LineWriter output;
  ASSERT_TRUE(output.Open((dir / "output.spx").string()));
  ConversionState s;
  ApplyAnswers(s, ConversionAnswers{});
  s.display = &console;
  s.output = &output;
  s.scratch_dir = dir.string();
  for (std::size_t i = 0; i < setup.size(); ++i) {
    s.loop.CUR_LINE = setup[i];
    s.loop.LINE_LEN = static_cast<int>(s.loop.CUR_LINE.size());
    ++s.loop.LINE_NO;
    HandleLine(s);
    if (i + 1 == after) between();
  }
  FinishInput(s);
}

// A list whose file has gone before its consumer reads it ends the run
// rather than dropping the list without a word.
TEST_F(ScratchDirTest, ListThatCannotBeReadEndsTheRun) {
  struct Case {
    std::vector<std::string> setup;
    std::size_t after;
    std::string file;
  };
  const Case cases[] = {
      {{"VARIABLE LIST  A B", "INPUT FORMAT   FREEFIELD"}, 1, "VARLIST.`~'"},
      {{"KEEP VARS      A", "N OF CASES     5", "SAVE FILE      NEW"}, 2, "KEEPVARS.`~'"},
      {{"DELETE VARS    A", "N OF CASES     5", "SAVE FILE      NEW"}, 2, "DROPVARS.`~'"},
      {{"REORDER VARS   B A", "N OF CASES     5", "SAVE FILE      NEW"}, 2, "REORDER.`~'"},
  };
  for (const Case& c : cases) {
    const fs::path file = dir_ / c.file;
    try {
      RunWithHook(dir_, c.setup, c.after, [&] { ASSERT_TRUE(fs::remove(file)) << c.setup[0]; });
      ADD_FAILURE() << "the run did not fail: " << c.setup[0];
    } catch (const FatalError& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(file.string())) << e.what();
    }
  }
}

}  // namespace
