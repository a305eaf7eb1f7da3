#include "batch/batch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "batch/batch_plan.h"
#include "batch/batch_run.h"
#include "batch/batch_screen.h"
#include "batch/options.h"
#include "batch/output_names.h"
#include "batch/run_lists.h"
#include "batch/scratch_directories.h"
#include "batch/setup_conversion.h"
#include "platform/fatal_error.h"
#include "platform/interruption.h"
#include "platform/screen_lines.h"

namespace {

int UsageError(const std::string& message) {
  const ScreenLines err = ScreenLines::ForStream(stderr);
  err.Line("korvanel: " + message);
  err.Line("Try 'korvanel --help'.");
  return 2;
}

void ShowHelp() {
  const ScreenLines out = ScreenLines::ForStream(stdout);
  const std::string help = HelpText();
  for (std::size_t at = 0, end; at < help.size(); at = end + 1) {
    end = help.find('\n', at);
    out.Line(std::string_view(help).substr(at, end - at));
  }
}

// Why no scratch directory can be made under the base ("" none): the first
// one is made here and kept for the first conversion, so that a base that
// cannot serve (missing, not a directory, not writable) fails the run once
// rather than every setup.
std::string ScratchBaseError(const JobSettings& settings) {
  struct stat st;
  const int error = ::stat(settings.scratch_base.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (error != 0) {
    return "cannot make scratch directories under " + settings.scratch_base + ": " + std::strerror(error);
  }
  try {
    settings.scratch->Give(settings.scratch->Take());
  } catch (const FatalError& e) {
    return e.what();
  }
  return {};
}

// 1 when a setup converted or checked has what `fail_on` names, else 0.
int ItemsStatus(const BatchTotals& t, FailOn fail_on) {
  switch (fail_on) {
    case FailOn::SyntaxError:
      return t.with_syntax_errors > 0;
    case FailOn::Action:
      return t.with_syntax_errors > 0 || t.with_action_needed > 0 || t.with_warnings > 0;
    case FailOn::Any:
      return t.with_items > 0;
    case FailOn::Never:
      return 0;
  }
  return 0;
}

// The last step: the scratch directories removed, the lists closed (an
// interrupted run writes them too, the setups not reached "not-run"), the
// summary shown; the exit status.
int ReportRun(const BatchTotals& totals, const BatchOptions& options, const JobSettings& settings, RunLists& lists,
              BatchScreen& screen) {
  // A scratch directory left behind is named, and the run did not end well.
  const std::vector<std::string> left_behind = RemoveScratchDirectories(settings);
  for (const std::string& failure : left_behind) screen.ShowFailure(failure);
  lists.Close(totals);
  if (!lists.WriteFailure().empty()) screen.ShowFailure(lists.WriteFailure());
  if (!screen.DiagnosticsFailure().empty()) screen.ShowFailure(screen.DiagnosticsFailure());
  screen.ShowSummary(totals);
  if (const int signal_number = PendingInterruption()) EndBySignal(signal_number);
  if (totals.failed > 0 || totals.not_run > 0 || !lists.WriteFailure().empty() ||
      !screen.DiagnosticsFailure().empty() || !left_behind.empty()) {
    return 2;
  }
  return ItemsStatus(totals, options.fail_on);
}

// The handles' files of --handles, then of each --handle, into
// `options`: "" or the fault.
std::string ReadHandles(BatchOptions& options) {
  if (!options.handles_file.empty()) {
    if (std::string error = ReadHandleFiles(options.handles_file, options.handle_files); !error.empty()) return error;
  }
  for (const auto& [name, file] : options.handles) {
    if (std::string error = AddHandle(name, file, options.handle_files); !error.empty()) return "--handle: " + error;
  }
  return {};
}

}  // namespace

int RunBatch(int argc, char** argv) {
  const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv, processors);
  if (!parsed.error.empty()) return UsageError(parsed.error);
  BatchOptions options = parsed.options;
  if (options.help) {
    ShowHelp();
    return 0;
  }
  if (options.version) {
    ScreenLines::ForStream(stdout).Line(kProgramIdentity);
    return 0;
  }

  if (const std::string error = ReadHandles(options); !error.empty()) {
    ScreenLines::ForStream(stderr).Line("korvanel: " + error);
    return 2;
  }
  InterruptionWatch watch;
  BatchPlan plan;
  if (const std::string error = PlanBatch(options, plan); !error.empty()) return UsageError(error);
  // Conversions or lists that go to standard output leave the screen's
  // lines, and the diagnostics, to standard error; a check writes no
  // conversion.
  const bool stdout_taken = (!options.check && (options.filter || options.output == "-")) ||
                            ReachesStandardOutput(options.report) || ReachesStandardOutput(options.worklist) ||
                            ReachesStandardOutput(options.sarif);
  BatchScreen screen(stdout_taken, options.verbosity, plan.setups.size(), options.check,
                     options.diagnostics != DiagnosticsForm::None);
  JobSettings settings = PrepareJobs(options.scratch_dir);
  if (const std::string error = ScratchBaseError(settings); !error.empty()) {
    screen.ShowFailure(error);
    return 2;
  }
  RunLists lists;
  if (const std::string error = lists.Open(options, settings); !error.empty()) {
    (void)RemoveScratchDirectories(settings);
    if (const int signal_number = PendingInterruption()) EndBySignal(signal_number);
    screen.ShowFailure(error);
    return 2;
  }
  const BatchTotals totals = RunSetups(plan, options, settings, lists, screen);
  return ReportRun(totals, options, settings, lists, screen);
}
