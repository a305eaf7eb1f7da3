// What a batch shows while it runs: the progress bar, a line for each setup worth telling, and the summary.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "batch/options.h"
#include "batch/setup_result.h"
#include "platform/screen_lines.h"
#include "platform/text_files.h"

// The progress bar on a terminal's standard error: redrawn at most every
// 100 ms, cleared before other lines and at the end.
class ProgressBar {
 public:
  ProgressBar(const ScreenLines& err, std::size_t total);
  // The time the elapsed time is counted from: now.
  void Start() { start_ = Clock::now(); }
  // `done` of the total setups handed over, `lines` read so far.
  void Draw(std::size_t done, std::int64_t lines);
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  const ScreenLines& err_;
  std::size_t total_;
  Clock::time_point start_;
  Clock::time_point last_{};
  bool drawn_ = false;       // on the screen now
  bool ever_drawn_ = false;  // last_ holds the time of the latest drawing
};

// The screen of one batch. The lines about setups go to standard output,
// or to standard error when the conversions write to standard output;
// failures always go to standard error, after the bar is cleared. In a
// check run (`check`) the summary counts the setups checked. With
// diagnostics, each setup's diagnostic lines take the place of its line,
// whatever the verbosity, and the summary goes to standard error, so that
// standard output holds nothing else.
class BatchScreen {
 public:
  BatchScreen(bool output_on_stdout, Verbosity verbosity, std::size_t setups, bool check, bool diagnostics);
  BatchScreen(const BatchScreen&) = delete;
  BatchScreen& operator=(const BatchScreen&) = delete;

  // The count the conversions add the lines they read to, for the bar;
  // null where no bar is drawn.
  std::atomic<std::int64_t>* LinesRead() { return err_.IsTerminal() ? &lines_read_ : nullptr; }
  // The first setup starts: the bar's time counts from now.
  void StartProgress() { bar_.Start(); }
  // Redraws the bar with `done` setups handed over.
  void Tick(std::size_t done);
  // The line of a setup handed over, when the verbosity asks for one: a
  // failure always; a conversion with syntax errors or action needed
  // unless quiet, any conversion, skip and setup not run when verbose; a
  // checked setup as a converted one. With diagnostics, its diagnostic
  // lines instead, as they were rendered (a failure is still told on
  // standard error).
  void ShowSetup(const std::string& input, const std::string& output, const SetupResult& r);
  // The first failure to write the diagnostics, after which none were
  // written; "" none.
  const std::string& DiagnosticsFailure() const { return diagnostics_failure_; }
  // "korvanel: <message>" in red on standard error.
  void ShowFailure(const std::string& message);
  // The totals' line, unless quiet.
  void ShowSummary(const BatchTotals& totals);
  void ClearProgress() { bar_.Clear(); }

 private:
  void Show(const ScreenLines& stream, const std::string& line, const char* colour = nullptr);
  void ShowDiagnostics(const SpilledText& lines);

  ScreenLines err_;
  ScreenLines info_;
  Verbosity verbosity_;
  bool check_;
  std::atomic<std::int64_t> lines_read_{0};
  ProgressBar bar_;
  // Written as rendered, byte for byte: the lines are already as the lists
  // write names.
  bool with_diagnostics_;
  LineWriter diagnostics_;
  std::string diagnostics_failure_;
};

// "<n> <one>" or "<n> <many>", as n asks.
std::string Count(std::int64_t n, const char* one, const char* many);

// A converted setup's line: "<input> -> <output>: <n> lines read, <n>
// written", then the syntax errors, action needed and warnings where there
// are any;
// a checked one's: "<input> -> <output>: checked, <n> lines read, <n>
// would be written", then the same.
std::string ConvertedLine(const std::string& input, const std::string& output, const SetupResult& r);

// The batch's closing line: "=== <n> setups: ..." with every total; of a
// check run (`check`), "<n> checked" in place of "<n> converted".
std::string SummaryLine(const BatchTotals& t, bool check);
