#include "batch/origin_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

namespace {

using Range = std::tuple<std::int64_t, std::int64_t, std::int64_t>;  // first output line, input line, kept from

std::vector<Range> RangesOf(const OriginMap& map) {
  std::vector<Range> ranges;
  for (const OriginRange& r : map.Ranges()) ranges.emplace_back(r.first_output_line, r.input_line, r.kept_from);
  return ranges;
}

TEST(OriginMap, KeepsOneRangeForEachChangeOfOrigin) {
  OriginMap map;
  map.Begin(1, 0);
  map.Begin(4, 1);
  map.Begin(7, 3);
  map.Begin(7, 5);     // line 3 wrote nothing: its range gives way
  map.Begin(9, 5);     // the same origin goes on
  map.Begin(10, 6, 2);  // a kept list ...
  map.Begin(12, 6);     // ... and its command again
  map.Begin(12, 8);     // which then wrote nothing more
  map.Begin(15, 8);
  EXPECT_EQ((std::vector<Range>{{1, 0, 0}, {4, 1, 0}, {7, 5, 0}, {10, 6, 2}, {12, 8, 0}}), RangesOf(map));
}

TEST(OriginMap, ARangeThatGivesWayLeavesNoTwoAlikeInARow) {
  OriginMap map;
  map.Begin(1, 0);
  map.Begin(4, 2);
  map.Begin(6, 3);
  map.Begin(6, 2);  // back to line 2's origin: one range
  map.Begin(8, 2, 1);
  map.Begin(5, 4);  // told out of order: what began from there on gives way
  EXPECT_EQ((std::vector<Range>{{1, 0, 0}, {4, 2, 0}, {5, 4, 0}}), RangesOf(map));
}

TEST(OriginMap, EachLineIsFoundInTheRangeThatHoldsIt) {
  OriginMap map;
  EXPECT_EQ(nullptr, map.Of(1));
  map.Begin(3, 0);
  map.Begin(5, 2);
  map.Begin(9, 4, 2);
  map.Begin(10, 4);
  const struct {
    std::int64_t output_line, input_line, kept_from;
  } cases[] = {{3, 0, 0}, {4, 0, 0}, {5, 2, 0}, {8, 2, 0}, {9, 4, 2}, {10, 4, 0}, {1000000, 4, 0}};
  for (const auto& c : cases) {
    const OriginRange* r = map.Of(c.output_line);
    ASSERT_NE(nullptr, r) << c.output_line;
    EXPECT_EQ(c.input_line, r->input_line) << c.output_line;
    EXPECT_EQ(c.kept_from, r->kept_from) << c.output_line;
  }
  EXPECT_EQ(nullptr, map.Of(2));
  EXPECT_EQ(nullptr, map.Of(0));
}

TEST(OriginMap, EndDropsTheRangesPastTheOutput) {
  OriginMap map;
  map.Begin(1, 0);
  map.Begin(4, 1);
  map.Begin(6, 3);
  map.Begin(8, 5);
  map.End(6);  // line 5's range begins past the end; line 3's holds line 6
  EXPECT_EQ((std::vector<Range>{{1, 0, 0}, {4, 1, 0}, {6, 3, 0}}), RangesOf(map));
  map.End(0);
  EXPECT_TRUE(map.Ranges().empty());
}

}  // namespace
