// What became of one setup of a batch, and the totals over all of them.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "batch/list_spill.h"
#include "batch/origin_map.h"
#include "driver/conversion.h"

// Checked: converted in memory (--check), nothing written.
// The output of a conversion kept open for its review page: a descriptor
// of its own, closed when this ends.
class KeptOutput {
 public:
  KeptOutput() = default;
  explicit KeptOutput(int fd) : fd_(fd) {}
  ~KeptOutput() {
    if (fd_ >= 0) ::close(fd_);
  }
  KeptOutput(KeptOutput&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  KeptOutput& operator=(KeptOutput&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// A review page written, not yet at its name: its temporary file in the
// pages' directory and where in it the links to its neighbours stand.
struct WrittenPage {
  std::string temporary;  // "" none
  std::int64_t previous_at = -1, next_at = -1;
};

enum class SetupStatus { NotRun, Converted, Checked, Failed, Skipped };

struct SetupResult {
  SetupStatus status = SetupStatus::NotRun;
  ConversionCounts counts;
  std::int64_t warnings = 0;
  std::int64_t action_needed = 0;
  std::int64_t information = 0;
  std::int64_t copied = 0;
  std::vector<std::int64_t> by_code;  // the items of each catalogue entry, in the catalogue's order (empty: none)
  std::string message;          // for a failure: the file and the error; for a skip: why ("" the output exists)
  SpilledText items;            // the worklist's rows, rendered, until they are written
  SpilledText entry;            // the report's entry, rendered, until it is written
  SpilledText diagnostics;      // the diagnostic lines (--diagnostics), rendered, until they are printed
  SpilledText sarif;            // the SARIF results (--sarif), rendered, until they are written
  // The finish step (--finish): the edits it made, by code, and their
  // diff, rendered, until it is written.
  std::int64_t edits = 0;
  std::vector<std::int64_t> edits_by_code;  // in the catalogue's order (empty: none)
  SpilledText diff;
  // For the review page (--review): the output kept open, where its lines
  // came from, the items and the commands copied by name.
  KeptOutput kept_output;
  OriginMap origins;
  std::vector<PageItem> page_items;
  std::int64_t page_items_left_out = 0;
  std::map<std::string, std::int64_t> copied_names;
  WrittenPage page;
  std::string page_failure;  // why the review page could not be written ("" none)

  // Every item of the setup: syntax errors, warnings, action, information
  // and copied commands.
  std::int64_t Items() const { return counts.syntax_errors + warnings + action_needed + information + copied; }
  // The items by kind, in the order of WorkKind.
  void CopyItemsByKind(std::int64_t (&by_kind)[kWorkKindCount]) const {
    const std::int64_t counted[kWorkKindCount] = {counts.syntax_errors, warnings, action_needed, information, copied};
    std::copy(std::begin(counted), std::end(counted), by_kind);
  }
};

// The status as the report names it.
inline std::string_view StatusName(SetupStatus status) {
  switch (status) {
    case SetupStatus::NotRun:
      return "not-run";
    case SetupStatus::Converted:
      return "converted";
    case SetupStatus::Checked:
      return "checked";
    case SetupStatus::Failed:
      return "failed";
    case SetupStatus::Skipped:
      return "skipped";
  }
  return "";
}

struct BatchTotals {
  std::int64_t setups = 0, converted = 0, checked = 0, failed = 0, skipped = 0, not_run = 0;
  // Of the setups converted or checked (a skipped one was told of by the
  // run that wrote its output).
  std::int64_t with_syntax_errors = 0, with_action_needed = 0, with_warnings = 0, with_items = 0;
  std::int64_t lines_read = 0, lines_written = 0;
  // The items of every setup, whatever became of it.
  std::int64_t syntax_errors = 0, warnings = 0, action_needed = 0, information = 0, copied = 0;
  std::vector<std::int64_t> by_code;
  std::int64_t edits = 0;  // the finish step's, of every setup
  std::vector<std::int64_t> edits_by_code;

  void Add(const SetupResult& r) {
    ++setups;
    edits += r.edits;
    if (edits_by_code.size() < r.edits_by_code.size()) edits_by_code.resize(r.edits_by_code.size());
    for (std::size_t i = 0; i < r.edits_by_code.size(); ++i) edits_by_code[i] += r.edits_by_code[i];
    syntax_errors += r.counts.syntax_errors;
    warnings += r.warnings;
    action_needed += r.action_needed;
    information += r.information;
    copied += r.copied;
    if (by_code.size() < r.by_code.size()) by_code.resize(r.by_code.size());
    for (std::size_t i = 0; i < r.by_code.size(); ++i) by_code[i] += r.by_code[i];
    switch (r.status) {
      case SetupStatus::NotRun:
        ++not_run;
        return;
      case SetupStatus::Failed:
        ++failed;
        return;
      case SetupStatus::Skipped:
        ++skipped;
        return;
      case SetupStatus::Converted:
        ++converted;
        break;
      case SetupStatus::Checked:
        ++checked;
        break;
    }
    if (r.counts.syntax_errors > 0) ++with_syntax_errors;
    if (r.action_needed > 0) ++with_action_needed;
    if (r.warnings > 0) ++with_warnings;
    if (r.Items() > 0) ++with_items;
    lines_read += r.counts.lines_read;
    lines_written += r.counts.lines_written;
  }
};
