// The lists a batch writes beside its outputs, the report, the worklist, the SARIF log and the review pages: opened before the run, written setup by setup, closed at its end.
#pragma once

#include <cstddef>
#include <string>

#include "batch/list_file.h"
#include "batch/list_spill.h"
#include "batch/options.h"
#include "batch/review_dir.h"
#include "batch/run_report.h"
#include "batch/sarif_log.h"
#include "batch/setup_conversion.h"
#include "batch/setup_result.h"
#include "batch/worklist.h"

class RunLists {
 public:
  RunLists() : spill_(kBudget) {}
  RunLists(const RunLists&) = delete;
  RunLists& operator=(const RunLists&) = delete;

  // Opens the report, the worklist, the SARIF log and the diff `options` name, under
  // temporary names until they are whole, so that a run that cannot start
  // leaves the last ones as they were; a signal while one waits for its
  // reader (a FIFO) ends the opening. Then, when a list or the diagnostics
  // are asked for, the text that waits past the budget goes to one file for
  // the run, made where scratch files go or else beside the worklist, the
  // report or the log (it stays in memory if none can hold it); `settings`
  // are given it. On a failure nothing stays open, and the message is
  // returned; otherwise "".
  std::string Open(const BatchOptions& options, JobSettings& settings);
  bool WithReport() const { return with_report_; }
  bool WithWorklist() const { return with_worklist_; }
  bool WithSarif() const { return with_sarif_; }
  // The review pages, for the jobs to write into; null when not asked for.
  const ReviewPages* Review() const { return with_review_ ? &review_ : nullptr; }

  // Renders the report's entry of a setup into `r`; on any thread.
  void RenderEntry(const std::string& input, const std::string& output, SetupResult& r);
  // Writes the setup's rows, entry and results, in the order of the setups.
  void Add(const SetupResult& r);
  // The setup `i`'s review page and its row of the index, in the order of
  // the setups; `input` and `output` as the setup was named.
  void AddReview(std::size_t i, const std::string& input, const std::string& output, const SetupResult& r);
  // Ends the lists with the totals and puts them at their names.
  void Close(const BatchTotals& totals);
  // The first write failure, after which that list was given up; "" none.
  const std::string& WriteFailure() const { return write_failure_; }

 private:
  // What waiting setups' rendered lists may hold in memory together.
  static constexpr std::size_t kBudget = std::size_t{4} << 20;

  template <typename List, typename Write>
  void WriteList(List& list, Write&& write);

  RunReportWriter report_;
  ListFile diff_;
  bool finish_ = false;
  WorklistWriter worklist_;
  SarifLogWriter sarif_;
  ReviewPages review_;
  IndexPage index_;
  bool with_review_ = false;
  bool with_report_ = false;
  bool with_worklist_ = false;
  bool with_sarif_ = false;
  ListSpill spill_;
  std::string write_failure_;
};
