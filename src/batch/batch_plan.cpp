#include "batch/batch_plan.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <utility>

#include "batch/batch_screen.h"
#include "platform/interruption.h"
#include "platform/screen_lines.h"

namespace {

std::string JoinedExtensions(const std::vector<std::string>& extensions) {
  std::string joined;
  for (const std::string& e : extensions) joined += (joined.empty() ? "" : ",") + e;
  return joined;
}

// The operands and the lists' paths walked into `plan`.
std::string PlanOperands(const BatchOptions& options, BatchPlan& plan) {
  // The paths of the lists follow the operands.
  std::vector<std::string> operands = options.operands;
  for (const std::string& list : options.files_from) {
    const std::string error = ReadSetupList(list, options.null_separated, operands);
    if (const int signal_number = PendingInterruption()) EndBySignal(signal_number);
    if (!error.empty()) return error;
  }
  // The outputs' directory and the review pages' may hold neither setups
  // nor an operand's tree.
  for (const auto& [option, dir] : {std::pair{"--output-dir", &options.output_dir}, std::pair{"--review", &options.review}}) {
    if (dir->empty()) continue;
    const std::string clash = DirectoryClash(option, *dir, operands);
    if (!clash.empty()) return clash;
  }
  WalkedSetups walked =
      WalkOperands(operands, options.operands.size(),
                   WalkRules{options.extensions, options.output_dir, options.follow, options.excludes});
  plan.setups = std::move(walked.setups);
  // A directory without a setup is told, lest a mistyped extension pass
  // for a batch that converted everything.
  for (const std::size_t i : walked.empty_directories) {
    ScreenLines::ForStream(stderr).Line("korvanel: no setups in " + operands[i] + " (extensions " +
                                        JoinedExtensions(options.extensions) + ")");
  }
  // An operand left out whole is told too: a pattern that matches more
  // than meant should not pass for a batch with nothing to do.
  for (const std::size_t i : walked.excluded_operands) {
    ScreenLines::ForStream(stderr).Line("korvanel: " + operands[i] + " is left out (--exclude)");
  }
  if (!options.output.empty() && plan.setups.size() != 1) {
    return "--output is allowed with one setup only (" +
           Count(static_cast<std::int64_t>(plan.setups.size()), "setup", "setups") + " named)";
  }
  plan.plans = PlanOutputs(plan.setups, options);
  return {};
}

}  // namespace

std::string PlanBatch(const BatchOptions& options, BatchPlan& plan) {
  if (options.filter) {
    plan.setups.push_back({"-", {}, 0, 1});
    plan.plans.push_back({"-", PlanAction::Convert, {}});
  } else if (std::string error = PlanOperands(options, plan); !error.empty()) {
    return error;
  }
  // The report, the worklist, the SARIF log and the diff are emptied when
  // opened: never a setup, an output or one another.
  const std::pair<const char*, const std::string*> files[] = {{"--report", &options.report},
                                                               {"--worklist", &options.worklist},
                                                               {"--sarif", &options.sarif},
                                                               {"--diff", &options.diff}};
  for (std::size_t i = 0; i < std::size(files); ++i) {
    const auto& [option, path] = files[i];
    if (path->empty()) continue;
    // The setups and outputs once, each later run file after them.
    std::string clash = RunFileClash(option, *path, {}, plan.setups, plan.plans);
    for (std::size_t j = i + 1; j < std::size(files) && clash.empty(); ++j) {
      if (!files[j].second->empty()) clash = RunFileClash(option, *path, *files[j].second, {}, {});
    }
    if (!clash.empty()) return clash;
  }
  // Nor does the review pages' directory hold a setup, an output or a list.
  if (!options.review.empty()) {
    return PagesDirectoryClash(options.review, plan.setups, plan.plans,
                               {options.report, options.worklist, options.sarif, options.diff});
  }
  return {};
}
