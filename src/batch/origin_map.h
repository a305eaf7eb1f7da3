// Where each output line of a conversion came from, in ranges, and an item as a review page shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

