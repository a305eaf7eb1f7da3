// The thread pool that runs a batch's setups side by side and hands each one over in the order of the setups.
#pragma once

#include <cstddef>
#include <functional>

// Runs `work(i)` for i in 0..count-1 on `jobs` threads (one job: on the
// calling thread), each index once, in rising order of start. `stop()` is asked before each start; once it says
// true no further work starts. Each finished index is handed to `done(i)` on
// the calling thread in rising order of i, as soon as it and every lower
// index have finished (or will never start); `tick()` is called on the
// calling thread at least every 100 ms while work goes on on other threads,
// and after every index when it runs on the calling thread.
void RunJobs(std::size_t count, int jobs, const std::function<void(std::size_t)>& work,
             const std::function<bool()>& stop, const std::function<void(std::size_t, bool started)>& done,
             const std::function<void()>& tick);
