#include "batch/origin_map.h"

#include <algorithm>

void OriginMap::Begin(std::int64_t first_output_line, std::int64_t input_line, std::int64_t kept_from) {
  // A range left with no line gives way, and so does one told out of
  // order: the ranges stay ascending whatever they are told.
  while (!ranges_.empty() && ranges_.back().first_output_line >= first_output_line) ranges_.pop_back();
  if (!ranges_.empty() && ranges_.back().input_line == input_line && ranges_.back().kept_from == kept_from) return;
  ranges_.push_back({first_output_line, input_line, kept_from});
}

void OriginMap::End(std::int64_t lines) {
  while (!ranges_.empty() && ranges_.back().first_output_line > lines) ranges_.pop_back();
}

const OriginRange* OriginMap::Of(std::int64_t output_line) const {
  // The last range that begins at or before the line.
  auto after = std::upper_bound(ranges_.begin(), ranges_.end(), output_line,
                                [](std::int64_t line, const OriginRange& r) { return line < r.first_output_line; });
  return after == ranges_.begin() ? nullptr : &*(after - 1);
}
