// What the review pages show of a run: each setup's cards and output lines, where each output line came from, its items.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "batch/origin_map.h"
#include "batch/setup_result.h"
#include "batch/work_item.h"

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
