/*
 * Turns the state and results of a batch into lines on the screen. A finished setup enters through
 * ShowSetup, which picks by status and verbosity whether it gets a line, on which stream and in
 * what colour; ConvertedLine and SummaryLine only build text. The progress bar shares the terminal
 * with these lines, so Show and ShowDiagnostics clear it before they write, and a later Tick draws
 * it again. The jobs touch the screen through the atomic line counter alone, which Tick reads.
 */
#include "batch/batch_screen.h"

#include <cstdio>

#include <unistd.h>

#include "platform/fatal_error.h"

namespace {

std::string Duration(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

std::string Count(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

ProgressBar::ProgressBar(const ScreenLines& err, std::size_t total)
    : err_(err), total_(total), start_(Clock::now()) {}

void ProgressBar::Draw(std::size_t done, std::int64_t lines) {
  if (!err_.IsTerminal()) return;
  const auto now = Clock::now();
  // ever_drawn_ lets the first drawing through, as last_ holds no real time until then. drawn_
  // could not serve here: Clear resets it, and the bar would then be redrawn after each line
  // without regard to the 100 ms.
  if (ever_drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
  ever_drawn_ = true;
  last_ = now;
  drawn_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  constexpr int kWidth = 24;
  // Multiplying before dividing keeps the fraction: 5 of 12 setups give 24 * 5 / 12 = 10 marks. A
  // total of zero shows a full bar instead of dividing by zero. `done` must not exceed the total,
  // or the count of dots below turns negative.
  const int filled = total_ ? static_cast<int>(kWidth * done / total_) : kWidth;
  std::string row = "[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
                    std::to_string(done) + "/" + std::to_string(total_) + " setups, " +
                    Count(lines, "line", "lines") + ", " + Duration(elapsed) + " elapsed";
  // Assumes the remaining setups take as long on average as those done: 3 of 12 after 30 seconds
  // give 30 * 9 / 3 = 90, shown as "1:30 left". With none done there is no average to go by, and
  // at the end nothing is left.
  if (done > 0 && done < total_) row += ", " + Duration(elapsed * (total_ - done) / done) + " left";
  err_.Row(row);
}

void ProgressBar::Clear() {
  // Without a bar on the screen nothing is written, so output that is no terminal gets no control
  // sequences from here.
  if (!drawn_) return;
  err_.ClearRow();
  drawn_ = false;
}

// info_ and bar_ are both built from err_, so err_ must stay declared before them in the class.
// The bar keeps a reference to this object's err_, which a copied screen's bar would still point
// to.
BatchScreen::BatchScreen(bool output_on_stdout, Verbosity verbosity, std::size_t setups, bool check,
                         bool diagnostics)
    : err_(ScreenLines::ForStream(stderr)),
      info_(output_on_stdout || diagnostics ? err_ : ScreenLines::ForStream(stdout)),
      verbosity_(verbosity),
      check_(check),
      bar_(err_, setups),
      with_diagnostics_(diagnostics) {
  // Diagnostics take standard output unless the conversions already write there. The name given
  // beside the descriptor is the one a write failure reports.
  if (diagnostics) {
    diagnostics_.Attach(output_on_stdout ? STDERR_FILENO : STDOUT_FILENO,
                        output_on_stdout ? "standard error" : "standard output");
  }
}

// Relaxed order is enough: the number is only displayed, and no other data is read on the strength
// of it.
void BatchScreen::Tick(std::size_t done) { bar_.Draw(done, lines_read_.load(std::memory_order_relaxed)); }

void BatchScreen::Show(const ScreenLines& stream, const std::string& line, const char* colour) {
  bar_.Clear();
  stream.Line(line, colour);
}

void BatchScreen::ShowDiagnostics(const SpilledText& lines) {
  if (!diagnostics_.IsOpen() || lines.Empty()) return;
  bar_.Clear();
  // A failed write is kept for DiagnosticsFailure instead of thrown on, so the setups still to
  // come are handed over as usual. Flushing after each setup brings a write error up inside this
  // try.
  try {
    lines.WriteTo(diagnostics_);
    diagnostics_.Flush();
  } catch (const FatalError& e) {
    diagnostics_failure_ = e.what();
    diagnostics_.Discard();
  }
}

void BatchScreen::ShowSetup(const std::string& input, const std::string& output, const SetupResult& r) {
  // Returns before the verbosity is looked at. A failed setup gets its red line first and then
  // whatever diagnostics it gathered; a skipped one or one not run gets no line of its own.
  if (with_diagnostics_) {
    if (r.status == SetupStatus::Failed) Show(err_, input + ": failed: " + r.message, kRed);
    ShowDiagnostics(r.diagnostics);
    return;
  }
  const bool noteworthy = r.counts.syntax_errors > 0 || r.action_needed > 0 || r.warnings > 0;
  const bool verbose = verbosity_ == Verbosity::Verbose;
  switch (r.status) {
    case SetupStatus::Failed:
      Show(err_, input + ": failed: " + r.message, kRed);
      break;
    case SetupStatus::Converted:
    case SetupStatus::Checked:
      if (verbose || (verbosity_ == Verbosity::Normal && noteworthy)) {
        // Action needed or warnings alone are enough for a line at normal verbosity, but only
        // syntax errors colour it.
        Show(info_, ConvertedLine(input, output, r), r.counts.syntax_errors > 0 ? kYellow : nullptr);
      }
      break;
    case SetupStatus::Skipped:
      if (verbose) {
        // An empty message stands for the existing output, since SetupRun::Skip copies the plan's
        // failure text and that is empty in this case.
        Show(info_, r.message.empty() ? input + " -> " + output + ": skipped, output exists"
                                      : input + ": skipped, " + r.message);
      }
      break;
    case SetupStatus::NotRun:
      if (verbose) Show(info_, input + ": not run");
      break;
  }
}

void BatchScreen::ShowFailure(const std::string& message) { Show(err_, "korvanel: " + message, kRed); }

// Writes to info_ directly and does not clear the bar, so it belongs after ClearProgress, which
// RunSetups calls before it returns.
void BatchScreen::ShowSummary(const BatchTotals& totals) {
  if (verbosity_ != Verbosity::Quiet) info_.Line(SummaryLine(totals, check_));
}

std::string ConvertedLine(const std::string& input, const std::string& output, const SetupResult& r) {
  const bool checked = r.status == SetupStatus::Checked;
  std::string line = input + " -> " + output + ": " + (checked ? "checked, " : "") +
                     Count(r.counts.lines_read, "line", "lines") + " read, " + std::to_string(r.counts.lines_written) +
                     (checked ? " would be written" : " written");
  // Counts of zero are left out, so a setup without findings ends after the lines written. With
  // one syntax error and two actions the line ends in ", 1 syntax error, 2 action needed".
  if (r.counts.syntax_errors > 0) line += ", " + Count(r.counts.syntax_errors, "syntax error", "syntax errors");
  if (r.action_needed > 0) line += ", " + std::to_string(r.action_needed) + " action needed";
  if (r.warnings > 0) line += ", " + Count(r.warnings, "warning", "warnings");
  return line;
}

std::string SummaryLine(const BatchTotals& t, bool check) {
  std::string line = "=== " + Count(t.setups, "setup", "setups") + ": " +
                     (check ? std::to_string(t.checked) + " checked (" : std::to_string(t.converted) + " converted (") +
                     std::to_string(t.with_syntax_errors) + " with syntax errors, " +
                     std::to_string(t.with_action_needed) + " with action needed), " + std::to_string(t.failed) +
                     " failed, " + std::to_string(t.skipped) + " skipped";
  // Appears only when a run stopped early, by a signal or --fail-fast.
  if (t.not_run > 0) line += ", " + std::to_string(t.not_run) + " not run";
  line += "; " + Count(t.lines_read, "line", "lines") + " read, " + std::to_string(t.lines_written) +
          (check ? " would be written" : " written");
  return line;
}
