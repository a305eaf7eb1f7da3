/*
 * Keeps which input line each stretch of output lines came from, as ranges sorted by first output
 * line for a binary search.
 */
#include "batch/review_model.h"

#include <algorithm>

void OriginMap::Begin(std::int64_t first_output_line, std::int64_t input_line, std::int64_t kept_from) {
  // The last range goes when it got no output lines before this one.
  if (!ranges_.empty() && ranges_.back().first_output_line >= first_output_line) ranges_.pop_back();
  if (!ranges_.empty() && ranges_.back().input_line == input_line && ranges_.back().kept_from == kept_from) return;
  ranges_.push_back({first_output_line, input_line, kept_from});
}

const OriginRange* OriginMap::Of(std::int64_t output_line) const {
  auto after = std::upper_bound(ranges_.begin(), ranges_.end(), output_line,
                                [](std::int64_t line, const OriginRange& r) { return line < r.first_output_line; });
  return after == ranges_.begin() ? nullptr : &*(after - 1);
}
