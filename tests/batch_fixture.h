// The batch through the real binary: a fixture that starts the program in a
// temporary directory of its own, and helpers that read back what it left.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/syscall.h>
#include <cstddef>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "test_files.h"

namespace batch_testing {

namespace fs = std::filesystem;
using nlohmann::json;

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Every file below `root`, by its path below it, with its bytes.
inline std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadAll(e.path());
  }
  return files;
}

// The rows of a worklist, split into fields (no field of these tests holds
// a quoted line end).
inline std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Lines(text)) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    rows.push_back(fields);
  }
  return rows;
}

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path().string() + "/korvanel-batch-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    dir_ = pattern;
    fs::create_directory(dir_ / "tmp");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Make(const std::string& path, const std::string& text = "TITLE          SURVEY\n") {
    fs::path p = dir_ / path;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // Starts the program in the test's directory with `args`; standard input
  // from `input` (a file, or /dev/null), standard output and standard error
  // into the files "screen.out" and "screen.err".
  pid_t Start(const std::vector<std::string>& args, const std::string& input = "") {
    return StartWith(args, {.input = input});
  }
  // How a program is started, beyond its arguments.
  struct Setting {
    std::string input{};    // standard input from this file ("" /dev/null) ...
    int input_fd = -1;      // ... or this descriptor, when not -1
    int output_fd = -1;     // standard output to this descriptor instead of "screen.out"
    void (*before)() = nullptr;  // run in the child just before the program
  };
  pid_t StartWith(const std::vector<std::string>& args, const Setting& setting) {
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(99);
      ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
      ::unsetenv("NO_COLOR");
      int in = setting.input_fd >= 0
                   ? setting.input_fd
                   : ::open(setting.input.empty() ? "/dev/null" : setting.input.c_str(), O_RDONLY);
      int out = setting.output_fd >= 0 ? setting.output_fd : ::open("screen.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open("screen.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      if (setting.before) setting.before();
      std::vector<char*> argv;
      std::string program = KORVANEL_BINARY;
      argv.push_back(program.data());
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(98);
    }
    return pid;
  }
  int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Run(const std::vector<std::string>& args, const std::string& input = "") { return Wait(Start(args, input)); }
  // Waits at most `seconds`; a program still running then is killed and -1 returned.
  int WaitAtMost(pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        Wait(pid);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::string Out() { return ReadAll(dir_ / "screen.out"); }
  std::string Err() { return ReadAll(dir_ / "screen.err"); }
  json Report(const std::string& name = "report.json") { return json::parse(ReadAll(dir_ / name)); }

  // Files left in the private scratch area (TMPDIR) or as temporary
  // outputs, and empty directories (made for an output that never came;
  // the scratch areas tmp and scratch are the test's own).
  std::vector<std::string> Leftovers() {
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name.find(".korvanel-") != std::string::npos || e.path().parent_path() == dir_ / "tmp" ||
          (e.is_directory() && !e.is_symlink() && e.path() != dir_ / "tmp" && e.path() != dir_ / "scratch" &&
           fs::is_empty(e.path()))) {
        left.push_back(e.path().string());
      }
    }
    return left;
  }

  fs::path dir_;
};

inline const char kSurvey[] =
    "RUN NAME       SURVEY\n"
    "FILE NAME      SURV\n"
    "VARIABLE LIST  A B C\n"
    "INPUT FORMAT   FIXED(3F1.0)\n"
    "N OF CASES     10\n"
    "COMPUTE        X = A + B\n";

}  // namespace batch_testing
