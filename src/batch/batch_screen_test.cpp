/*
 * Checks where BatchScreen sends its text when diagnostics are on: which stream, in what form, and
 * what happens when writing fails. Captured points the process's own descriptors 1 and 2 at files
 * while a callback runs, because the screen writes diagnostics through descriptors and not only
 * through stdio. Each test builds its screen inside that callback, feeds it results from
 * WithDiagnostics and compares the text read back.
 */
#include "batch/batch_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Streams {
  std::string out, err;
};

// What `show` writes to standard output and standard error, each sent to
// `out_path` and a file of its own meanwhile.
Streams Captured(const std::function<void()>& show, const char* out_path = nullptr) {
  // Text still buffered from before would otherwise land in the capture files once the descriptors
  // are switched.
  std::fflush(stdout);
  std::fflush(stderr);
  std::FILE* err_file = std::tmpfile();
  // With `out_path` there is no file to read back, and Streams::out stays empty.
  std::FILE* out_file = out_path ? nullptr : std::tmpfile();
  const int out_fd = out_path ? ::open(out_path, O_WRONLY) : ::fileno(out_file);
  const int saved_out = ::dup(STDOUT_FILENO), saved_err = ::dup(STDERR_FILENO);
  ::dup2(out_fd, STDOUT_FILENO);
  ::dup2(::fileno(err_file), STDERR_FILENO);
  show();
  // Must come before the descriptors are restored, or buffered output of `show` would reach the
  // real streams and be missing from the capture.
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(saved_out, STDOUT_FILENO);
  ::dup2(saved_err, STDERR_FILENO);
  ::close(saved_out);
  ::close(saved_err);
  auto read_back = [](std::FILE* f) {
    std::string text;
    // The duplicated descriptor shares its offset with the file, which therefore stands at the end
    // of what was written.
    std::rewind(f);
    // An int keeps EOF apart from a byte of value 0xFF.
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
  };
  Streams s;
  s.err = read_back(err_file);
  if (out_file) {
    s.out = read_back(out_file);
  } else {
    ::close(out_fd);
  }
  return s;
}

// Every result carries a syntax error and a message, whatever its status, so a setup line printed
// by mistake beside the diagnostics would show up in the comparison.
SetupResult WithDiagnostics(SetupStatus status, const std::string& lines) {
  SetupResult r;
  r.status = status;
  r.counts.syntax_errors = 1;
  r.message = "output A.SPX exists";
  r.diagnostics.Text() = lines;
  return r;
}

// Names in the lines are as the lists write them already: a backslash
// written twice, a byte that is not UTF-8 as \x and hex digits, UTF-8 kept.
constexpr char kLines[] = "d\\\\x\\xFF\xc3\xa9.sps:3: syntax-error: E03 continuation line w/o command\n"
                          "d\\\\x\\xFF\xc3\xa9.sps: warning: W08 no line\n";

TEST(BatchScreen, WithDiagnosticsStandardOutputHoldsTheSetupsLinesAsRenderedAndNothingElse) {
  for (const Verbosity verbosity : {Verbosity::Quiet, Verbosity::Normal, Verbosity::Verbose}) {
    // Starts out non-empty, so the check for "" also proves that the callback ran to its end.
    std::string failure = "not asked";
    const Streams s = Captured([&] {
      BatchScreen screen(false, verbosity, 3, false, true);
      screen.ShowSetup("a.sps", "A.SPX", WithDiagnostics(SetupStatus::Converted, kLines));
      screen.ShowSetup("b.sps", "B.SPX", WithDiagnostics(SetupStatus::Failed, "b.sps:1: copied: C01 x\n"));
      screen.ShowSetup("c.sps", "C.SPX", WithDiagnostics(SetupStatus::Skipped, ""));
      BatchTotals totals;
      totals.setups = 3;
      screen.ShowSummary(totals);
      failure = screen.DiagnosticsFailure();
    });
    EXPECT_EQ("", failure);
    // The skipped setup has no diagnostics and must leave no trace, not even at the verbose level.
    EXPECT_EQ(std::string(kLines) + "b.sps:1: copied: C01 x\n", s.out) << static_cast<int>(verbosity);
    EXPECT_NE(std::string::npos, s.err.find("b.sps: failed: output A.SPX exists")) << s.err;
    // Of all that is checked here, only the summary depends on the verbosity.
    EXPECT_EQ(verbosity != Verbosity::Quiet, s.err.find("=== 3 setups") != std::string::npos) << s.err;
  }
}

TEST(BatchScreen, DiagnosticsGoToStandardErrorWhenTheOutputTakesStandardOutput) {
  const Streams s = Captured([] {
    BatchScreen screen(true, Verbosity::Normal, 1, false, true);
    screen.ShowSetup("-", "-", WithDiagnostics(SetupStatus::Converted, kLines));
  });
  EXPECT_EQ("", s.out);
  EXPECT_EQ(kLines, s.err);
}

TEST(BatchScreen, DiagnosticsThatCannotBeWrittenAreAFailure) {
  // On Linux every write to this device fails with "No space left on device"; systems without it
  // skip the test.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
  std::string failure;
  Captured(
      [&] {
        BatchScreen screen(false, Verbosity::Normal, 2, false, true);
        screen.ShowSetup("a.sps", "A.SPX", WithDiagnostics(SetupStatus::Converted, kLines));
        // A second setup after the failure must neither throw nor replace the first message.
        screen.ShowSetup("b.sps", "B.SPX", WithDiagnostics(SetupStatus::Converted, kLines));
        failure = screen.DiagnosticsFailure();
      },
      "/dev/full");
  EXPECT_EQ("cannot write standard output: No space left on device", failure);
}

}  // namespace
