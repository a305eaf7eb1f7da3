/*
 * Checks the contract of RunJobs through callbacks that record what they are given: each index
 * runs once, the hand-over keeps the order of the indices, and a stop leaves the rest handed over
 * as not started. Both ways of running are covered, the thread pool and the calling thread alone.
 * One test also counts how often the calling thread sleeps.
 */
#include "batch/job_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

TEST(JobPool, EachIndexRunsOnceAndIsHandedOverInOrderWhateverTheJobs) {
  // One job takes the path without a pool; 50 jobs are more than the 40 indices, so the pool is
  // held to 40 threads.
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
          // No lock is needed here, unlike in the work: the hand-over stays on the calling thread.
          handed.push_back(i);
        },
        [] {});
    std::vector<std::size_t> order(kCount);
    for (std::size_t i = 0; i < kCount; ++i) order[i] = i;
    EXPECT_EQ(order, handed) << jobs << " jobs";
    EXPECT_EQ(std::vector<int>(kCount, 1), runs) << jobs << " jobs";
  }
}

// Stop is asked before each start: before index 4 it sees four runs done, so 0 to 3 are handed
// over as started and 4 to 9 as not.
TEST(JobPool, NothingStartsOnceStopSaysSoAndTheRestIsHandedOverAsNotStarted) {
  std::atomic<int> started_work{0};
  std::vector<bool> started_flags;
  RunJobs(
      10, 1, [&](std::size_t) { ++started_work; }, [&] { return started_work.load() >= 4; },
      [&](std::size_t, bool started) { started_flags.push_back(started); }, [] {});
  EXPECT_EQ(4, started_work.load());
  EXPECT_EQ((std::vector<bool>{true, true, true, true, false, false, false, false, false, false}), started_flags);

  // With a count of 0 there is nothing to hand over, whatever the number of jobs.
  int handed = 0;
  RunJobs(0, 4, [](std::size_t) {}, [] { return false; }, [&](std::size_t, bool) { ++handed; }, [] {});
  EXPECT_EQ(0, handed);
}

// The calling thread's voluntary context switches so far.
long Sleeps() {
  // Counted for this thread alone, so the workers' own sleeps do not show.
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

TEST(JobPool, TheHandOverWakesForTheIndexItAwaitsNotForEveryOther) {
  // Index 0 is slow; the rest end one by one, long before it, and are all
  // handed over when it ends.
  constexpr std::size_t kCount = 2000;
  std::atomic<std::size_t> later_done{0};
  long during = 0;
  const long before = Sleeps();
  RunJobs(
      kCount, 4,
      [&](std::size_t i) {
        // Index 0 keeps one worker until the other 1999 indices have run, which needs at least one
        // more thread to run them.
        if (i == 0) {
          while (later_done.load() < kCount - 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          // The count rises inside the work, before the pool marks that index finished; the pause
          // leaves time for the last marks.
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else {
          std::this_thread::sleep_for(std::chrono::microseconds(20));
          ++later_done;
        }
      },
      [] { return false; },
      [&](std::size_t i, bool) {
        // Read at the first hand-over, so whatever the later ones and the joins cost is left out.
        if (i == 0) during = Sleeps() - before;
      },
      [] {});
  // A few ticks while index 0 runs, not one wake for each index after it.
  EXPECT_LT(during, 50) << "voluntary switches of the calling thread before index 0 was handed over";
}

TEST(JobPool, OneJobRunsOnTheCallingThreadAndTicksAfterEachIndex) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::string> events;
  RunJobs(
      3, 1,
      [&](std::size_t i) {
        EXPECT_EQ(caller, std::this_thread::get_id());
        events.push_back("work " + std::to_string(i));
      },
      [] { return false; }, [&](std::size_t i, bool) { events.push_back("done " + std::to_string(i)); },
      [&] { events.push_back("tick"); });
  EXPECT_EQ((std::vector<std::string>{"work 0", "done 0", "tick", "work 1", "done 1", "tick", "work 2", "done 2",
                                      "tick"}),
            events);
}

}  // namespace
