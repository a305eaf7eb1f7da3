// The JSON run report of a batch: the settings, the totals and one entry per setup.
#pragma once

#include <sys/types.h>

#include <string>

#include "batch/list_file.h"
#include "batch/list_spill.h"
#include "batch/options.h"
#include "batch/setup_result.h"

// The form of the report, told by its "format": 2 since its entries count
// copied commands and items by code.
inline constexpr int kReportFormat = 2;

// The report's entry of one setup: "input", "output", "status",
// "lines_read", "lines_written", "syntax_errors", "warnings",
// "action_needed", "information", "copied", "items_by_code" (an object
// from each code with items to their count), and "message" for a failure;
// names and the message as NameText writes them. With `finish` (--finish)
// also "edits" and "edits_by_code": the finish step's edits, by the code
// each answers or is; the items are those the edits left.
std::string SetupEntry(const std::string& input, const std::string& output, const SetupResult& result,
                       bool finish = false);

// Writes the report: an object of "format", "program", "settings",
// "setups" and "totals" (the counts over all setups, with the items, and
// with --finish the edits, as in an entry; the settings then say "finish"), the entries in the order of the setups, each written as its
// setup is done, so that a batch of any size holds none of them; under a
// temporary name until Close (ListFile). A failure throws FatalError
// naming the file.
class RunReportWriter {
 public:
  // Creates the file for `path`, of `mode`, and writes what comes before
  // the entries.
  void Open(const std::string& path, const BatchOptions& options, mode_t mode);
  bool IsOpen() const { return file_.IsOpen(); }
  // One setup's entry, as SetupEntry rendered it.
  void Add(const SpilledText& entry);
  // The report is whole, with `totals`: it is put at its name.
  void Close(const BatchTotals& totals);
  // The report is given up: its name keeps what it held.
  void Discard() noexcept { file_.Discard(); }

 private:
  ListFile file_;
  bool first_ = true;
  bool finish_ = false;
};
