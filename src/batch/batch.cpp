#include "batch/batch.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "batch/job_pool.h"
#include "batch/setup_conversion.h"
#include "batch/options.h"
#include "batch/output_names.h"
#include "batch/run_report.h"
#include "batch/setup_walk.h"
#include "batch/worklist.h"
#include "platform/fatal_error.h"
#include "platform/interruption.h"
#include "platform/screen_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Count(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Duration(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// The progress bar on a terminal's standard error: redrawn at most every
// 100 ms, cleared before other lines and at the end.
class ProgressBar {
 public:
  ProgressBar(const ScreenLines& err, std::size_t total) : err_(err), total_(total), start_(Clock::now()) {}
  void Draw(std::size_t done, std::int64_t lines) {
    if (!err_.IsTerminal()) return;
    const auto now = Clock::now();
    if (ever_drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
    ever_drawn_ = true;
    last_ = now;
    drawn_ = true;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    constexpr int kWidth = 24;
    const int filled = total_ ? static_cast<int>(kWidth * done / total_) : kWidth;
    std::string row = "[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
                      std::to_string(done) + "/" + std::to_string(total_) + " setups, " +
                      Count(lines, "line", "lines") + ", " + Duration(elapsed) + " elapsed";
    if (done > 0 && done < total_) row += ", " + Duration(elapsed * (total_ - done) / done) + " left";
    err_.Row(row);
  }
  void Clear() {
    if (!drawn_) return;
    err_.ClearRow();
    drawn_ = false;
  }

 private:
  const ScreenLines& err_;
  std::size_t total_;
  Clock::time_point start_;
  Clock::time_point last_{};
  bool drawn_ = false;       // on the screen now
  bool ever_drawn_ = false;  // last_ holds the time of the latest drawing
};

// What waiting setups' rendered lists may hold in memory together; the
// rest waits in the run's spill file.
constexpr std::size_t kListBudget = std::size_t{4} << 20;

int UsageError(const std::string& message) {
  const ScreenLines err = ScreenLines::ForStream(stderr);
  err.Line("korvanel: " + UnframedMessage(message));
  err.Line("Try 'korvanel --help'.");
  return 2;
}

std::string ConvertedLine(const std::string& input, const std::string& output, const SetupResult& r) {
  std::string line = input + " -> " + output + ": " + Count(r.counts.lines_read, "line", "lines") + " read, " +
                     std::to_string(r.counts.lines_written) + " written";
  if (r.counts.syntax_errors > 0) line += ", " + Count(r.counts.syntax_errors, "syntax error", "syntax errors");
  if (r.action_needed > 0) line += ", " + std::to_string(r.action_needed) + " action needed";
  return line;
}

std::string SummaryLine(const BatchTotals& t) {
  std::string line = "=== " + Count(t.setups, "setup", "setups") + ": " + std::to_string(t.converted) +
                     " converted (" + std::to_string(t.with_syntax_errors) + " with syntax errors, " +
                     std::to_string(t.with_action_needed) + " with action needed), " + std::to_string(t.failed) +
                     " failed, " + std::to_string(t.skipped) + " skipped";
  if (t.not_run > 0) line += ", " + std::to_string(t.not_run) + " not run";
  line += "; " + Count(t.lines_read, "line", "lines") + " read, " + std::to_string(t.lines_written) + " written";
  return line;
}

std::string JoinedExtensions(const std::vector<std::string>& extensions) {
  std::string joined;
  for (const std::string& e : extensions) joined += (joined.empty() ? "" : ",") + e;
  return joined;
}

}  // namespace

int RunBatch(int argc, char** argv) {
  const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  ParsedCommandLine parsed = ParseCommandLine(argc, argv, processors);
  if (!parsed.error.empty()) return UsageError(parsed.error);
  const BatchOptions& options = parsed.options;
  if (options.help) {
    const ScreenLines out = ScreenLines::ForStream(stdout);
    const std::string help = HelpText();
    for (std::size_t at = 0, end; at < help.size(); at = end + 1) {
      end = help.find('\n', at);
      out.Line(std::string_view(help).substr(at, end - at));
    }
    return 0;
  }
  if (options.version) {
    ScreenLines::ForStream(stdout).Line(kProgramIdentity);
    return 0;
  }

  InterruptionWatch watch;
  std::vector<NamedSetup> setups;
  std::vector<OutputPlan> plans;
  if (options.filter) {
    setups.push_back({"-", {}, 0, 1});
    plans.push_back({"-", PlanAction::Convert, {}});
  } else {
    // The paths of the lists follow the operands.
    std::vector<std::string> operands = options.operands;
    for (const std::string& list : options.files_from) {
      const std::string error = ReadSetupList(list, options.null_separated, operands);
      if (const int signal_number = PendingInterruption()) EndBySignal(signal_number);
      if (!error.empty()) return UsageError(error);
    }
    if (!options.output_dir.empty()) {
      const std::string clash = OutputDirectoryClash(options.output_dir, operands);
      if (!clash.empty()) return UsageError(clash);
    }
    WalkedSetups walked = WalkOperands(
        operands, options.operands.size(),
        WalkRules{options.extensions, options.output_dir, options.follow, options.excludes});
    setups = std::move(walked.setups);
    // A directory without a setup is told, lest a mistyped extension pass
    // for a batch that converted everything.
    for (const std::size_t i : walked.empty_directories) {
      ScreenLines::ForStream(stderr).Line("korvanel: no setups in " + operands[i] + " (extensions " +
                                          JoinedExtensions(options.extensions) + ")");
    }
    if (!options.output.empty() && setups.size() != 1) {
      return UsageError("--output is allowed with one setup only (" + Count(static_cast<std::int64_t>(setups.size()),
                                                                              "setup", "setups") + " named)");
    }
    plans = PlanOutputs(setups, options);
  }

  // Conversions that go to standard output leave the screen's lines to
  // standard error.
  const bool output_on_stdout = options.filter || options.output == "-";
  const ScreenLines err = ScreenLines::ForStream(stderr);
  const ScreenLines info = output_on_stdout ? err : ScreenLines::ForStream(stdout);

  // The report and the worklist are emptied when opened: never a setup,
  // an output or each other.
  for (const auto& [option, path, other] : {std::tuple{"--report", options.report, options.worklist},
                                            std::tuple{"--worklist", options.worklist, std::string()}}) {
    if (path.empty()) continue;
    const std::string clash = RunFileClash(option, path, other, setups, plans);
    if (!clash.empty()) return UsageError(clash);
  }

  // A scratch base that cannot serve fails the run once, not every setup.
  JobSettings job_settings = PrepareJobs(options.scratch_dir);
  struct stat st;
  const int error = ::stat(job_settings.scratch_base.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (error != 0) {
    err.Line("korvanel: cannot make scratch directories under " + job_settings.scratch_base + ": " +
                 std::strerror(error),
             kRed);
    return 2;
  }

  // The lists are written under temporary names until they are whole: a
  // run that cannot start leaves the last ones as they were.
  RunReportWriter report;
  WorklistWriter worklist;
  try {
    // Opening a FIFO waits for its reader; a signal ends the wait, and the
    // run with it, before anything was begun.
    ThrowIfInterrupted();
    if (!options.report.empty()) report.Open(options.report, options, job_settings.output_mode);
    if (!options.worklist.empty()) worklist.Open(options.worklist, job_settings.output_mode);
  } catch (const FatalError& e) {
    report.Discard();
    worklist.Discard();
    if (const int signal_number = PendingInterruption()) EndBySignal(signal_number);
    err.Line("korvanel: " + UnframedMessage(e.what()), kRed);
    return 2;
  }
  const bool with_report = report.IsOpen();
  const bool with_worklist = worklist.IsOpen();
  // Each job renders its setup's lists; what waits past the budget goes to
  // one file for the run, made where scratch files go or else beside the
  // worklist (it stays in memory if neither can hold it).
  ListSpill spill(kListBudget);
  if (with_report || with_worklist) {
    const std::string& beside = with_worklist ? options.worklist : options.report;
    const std::size_t slash = beside.rfind('/');
    spill.Open({job_settings.scratch_base,
                slash == std::string::npos ? "." : slash == 0 ? "/" : beside.substr(0, slash)});
    job_settings.spill = &spill;
  }

  // A result lives from the end of its conversion until it is handed over.
  std::vector<std::unique_ptr<SetupResult>> results(setups.size());
  std::atomic<bool> failed{false};
  std::atomic<std::int64_t> live_lines{0};
  std::atomic<std::int64_t>* progress_lines = err.IsTerminal() ? &live_lines : nullptr;
  ProgressBar bar(err, setups.size());
  BatchTotals totals;
  std::size_t done_count = 0;
  std::string write_failure;
  // A list whose write failed is given up, its failure told once.
  auto write_list = [&](auto& list, auto&& add) {
    if (!list.IsOpen()) return;
    try {
      add();
    } catch (const FatalError& e) {
      list.Discard();
      if (write_failure.empty()) write_failure = UnframedMessage(e.what());
    }
  };

  auto work = [&](std::size_t i) {
    results[i] = std::make_unique<SetupResult>();
    SetupResult& r = *results[i];
    switch (plans[i].action) {
      case PlanAction::Fail:
        r.status = SetupStatus::Failed;
        r.message = plans[i].failure;
        break;
      case PlanAction::Skip:
        r.status = SetupStatus::Skipped;
        r.message = plans[i].failure;
        break;
      case PlanAction::Convert:
        r = ConvertSetup(setups[i].input, plans[i].output, options, job_settings, with_worklist, progress_lines);
        break;
    }
    if (r.status == SetupStatus::Failed) failed = true;
    r.items.Finish();
    if (with_report) {
      r.entry = SpilledText(&spill);
      r.entry.Text() = SetupEntry(setups[i].input, plans[i].output, r);
      r.entry.Finish();
    }
  };
  auto stop = [&] { return PendingInterruption() != 0 || (options.fail_fast && failed); };
  auto done = [&](std::size_t i, bool started) {
    if (!started) {
      results[i] = std::make_unique<SetupResult>();
      if (with_report) results[i]->entry.Text() = SetupEntry(setups[i].input, plans[i].output, *results[i]);
    }
    SetupResult& r = *results[i];
    const std::string& input = setups[i].input;
    const std::string& output = plans[i].output;
    ++done_count;
    totals.Add(r);
    const bool noteworthy = r.counts.syntax_errors > 0 || r.action_needed > 0;
    const bool verbose = options.verbosity == Verbosity::Verbose;
    auto show = [&](const ScreenLines& stream, const std::string& line, const char* colour = nullptr) {
      bar.Clear();
      stream.Line(line, colour);
    };
    switch (r.status) {
      case SetupStatus::Failed:
        show(err, input + ": failed: " + r.message, kRed);
        break;
      case SetupStatus::Converted:
        if (verbose || (options.verbosity == Verbosity::Normal && noteworthy)) {
          show(info, ConvertedLine(input, output, r), r.counts.syntax_errors > 0 ? kYellow : nullptr);
        }
        break;
      case SetupStatus::Skipped:
        if (verbose) {
          show(info, r.message.empty() ? input + " -> " + output + ": skipped, output exists"
                                       : input + ": skipped, " + r.message);
        }
        break;
      case SetupStatus::NotRun:
        if (verbose) show(info, input + ": not run");
        break;
    }
    write_list(worklist, [&] { worklist.Add(r.items); });
    write_list(report, [&] { report.Add(r.entry); });
    // What is written is let go: a batch of any size holds only its names.
    results[i].reset();
  };
  auto tick = [&] { bar.Draw(done_count, live_lines.load(std::memory_order_relaxed)); };

  RunJobs(setups.size(), options.jobs, work, stop, done, tick);
  bar.Clear();
  // A scratch directory left behind is named, and the run did not end well.
  const std::vector<std::string> left_behind = RemoveScratchDirectories(job_settings);
  for (const std::string& failure : left_behind) err.Line("korvanel: " + failure, kRed);

  // An interrupted run writes its lists too, the setups not reached
  // "not-run".
  write_list(worklist, [&] { worklist.Close(); });
  write_list(report, [&] { report.Close(totals); });
  if (!write_failure.empty()) err.Line("korvanel: " + write_failure, kRed);
  if (options.verbosity != Verbosity::Quiet) info.Line(SummaryLine(totals));

  if (const int signal_number = PendingInterruption()) EndBySignal(signal_number);
  if (totals.failed > 0 || totals.not_run > 0 || !write_failure.empty() || !left_behind.empty()) return 2;
  return totals.with_syntax_errors > 0 ? 1 : 0;
}
