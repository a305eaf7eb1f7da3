/*
 * Checks RunJobs with callbacks that record what was run and what was handed over, in which order
 * and with which flag.
 */
#include "batch/jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(Jobs, EachIndexRunsOnceAndIsHandedOverInOrderWhateverTheJobs) {
  // One thread, fewer threads than indices, and 50, which RunJobs cuts to the 40 indices there
  // are.
  for (int jobs : {1, 3, 8, 50}) {
    constexpr std::size_t kCount = 40;
    std::vector<int> runs(kCount, 0);
    std::vector<std::size_t> handed;
    std::mutex m;
    RunJobs(
        kCount, jobs,
        [&](std::size_t i) {
          // Later indices tend to finish first.
          std::this_thread::sleep_for(std::chrono::microseconds((kCount - i) * 50));
          std::lock_guard lock(m);
          ++runs[i];
        },
        [] { return false; },
        [&](std::size_t i, bool started) {
          EXPECT_TRUE(started);
          handed.push_back(i);
        },
        [] {});
    std::vector<std::size_t> order(kCount);
    for (std::size_t i = 0; i < kCount; ++i) order[i] = i;
    EXPECT_EQ(order, handed) << jobs << " jobs";
    EXPECT_EQ(std::vector<int>(kCount, 1), runs) << jobs << " jobs";
  }
}

TEST(Jobs, NothingStartsOnceStopSaysSoAndTheRestIsHandedOverAsNotStarted) {
  std::atomic<int> started_work{0};
  std::vector<bool> started_flags;
  // With a single job, `stop` is asked between two pieces of work: it sees 0, 1, 2 and 3 and says
  // false, then sees 4 and says true. More jobs would make the number started vary.
  RunJobs(
      10, 1, [&](std::size_t) { ++started_work; }, [&] { return started_work.load() >= 4; },
      [&](std::size_t, bool started) { started_flags.push_back(started); }, [] {});
  EXPECT_EQ(4, started_work.load());
  EXPECT_EQ((std::vector<bool>{true, true, true, true, false, false, false, false, false, false}), started_flags);

  int handed = 0;
  // Without indices `done` is not called at all.
  RunJobs(0, 4, [](std::size_t) {}, [] { return false; }, [&](std::size_t, bool) { ++handed; }, [] {});
  EXPECT_EQ(0, handed);
}

}  // namespace
