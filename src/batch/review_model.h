// What the review pages show of a run: each setup's cards and output lines, where each output line came from, its items.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "batch/setup_result.h"
#include "batch/work_item.h"

// One run of output lines that the conversion of one command wrote: from
// `first_output_line` up to the next range's first line (the last range up
// to the output's end).
struct OriginRange {
  std::int64_t first_output_line = 0;
  std::int64_t input_line = 0;  // the first line of the command whose conversion wrote them; 0 the header
  std::int64_t kept_from = 0;   // lines of a list kept for later: the first line of the command that saved it; else 0
};

// Where every output line of one conversion came from, kept as ranges in
// the order of the output: one range for each change of origin, not a
// record per line.
class OriginMap {
 public:
  // The lines from `first_output_line` on came from `input_line` (and
  // `kept_from`). A range that would hold no line is replaced; one whose
  // origin is the last one's is not added. Told a line before the last
  // range's first, the ranges from there on give way to it.
  void Begin(std::int64_t first_output_line, std::int64_t input_line, std::int64_t kept_from = 0);
  // The output has `lines` lines: the ranges that begin past its end (line
  // ends that were pending and never written) are dropped.
  void End(std::int64_t lines);
  const std::vector<OriginRange>& Ranges() const { return ranges_; }
  // The range that holds `output_line`, or null before the first range.
  const OriginRange* Of(std::int64_t output_line) const;

 private:
  std::vector<OriginRange> ranges_;
};

// An item as a page shows it: as WorkItem, its text as the lists write it.
struct PageItem {
  WorkKind kind = WorkKind::Information;
  std::string code;
  std::int64_t input_line = 0;   // 0 none
  std::int64_t output_line = 0;  // 0 none
  std::string text;
};

// What one setup's page shows. The lines are read as the page is written,
// so that a setup of any size is shown in bounded memory.
struct SetupPage {
  std::string setup;   // the setup's name as the lists write it
  std::string output;  // the output's name as the lists write it ("" none)
  SetupStatus status = SetupStatus::Converted;
  std::int64_t lines_read = 0, lines_written = 0;
  std::int64_t by_kind[kWorkKindCount] = {};
  // The next line of the setup (without its line end, as the conversion
  // read it, cut to nothing) and of the output; false at the end.
  std::function<bool(std::string&)> next_input_line;
  std::function<bool(std::string&)> next_output_line;
  OriginMap origins;
  std::vector<PageItem> items;    // in the order of the worklist
  std::int64_t items_left_out = 0;  // items the page was not given (past what it holds)
  std::string previous, next;     // the pages of the previous and next setup with items ("" none)
  std::string index = "index.html";
};

// One row of the index's table of setups.
struct IndexRow {
  std::string setup, output;  // as the lists write them
  std::string page;           // its page's file name ("" none: a setup not converted)
  SetupStatus status = SetupStatus::NotRun;
  std::int64_t lines_read = 0, lines_written = 0;
  std::int64_t by_kind[kWorkKindCount] = {};
  std::string message;        // a failure's or a skip's message, as the lists write it
};

// What the index shows of the whole run.
struct IndexPage {
  std::string program;                           // the program and its version
  std::vector<std::pair<std::string, std::string>> settings;  // name and value, as the report has them
  BatchTotals totals;
  std::vector<IndexRow> setups;                  // in the order of the setups
  std::vector<std::int64_t> setups_by_code;      // the setups with items of each catalogue entry
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> copied;  // command name -> (copies, setups)
};
