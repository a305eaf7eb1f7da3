// The program as a script runs it: answers on standard input, the screen on
// standard output, the exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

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
  EXPECT_EQ(2, Run("setup.sps\n\\proc\\out.spx\n\n\n\n"));
  EXPECT_EQ("*** cannot create output file \\PROC\\OUT.SPX: No such file or directory ***\n", Text("errors"));
}

}  // namespace
