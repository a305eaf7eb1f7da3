// One setup's conversion in isolation, and the jobs that run many side by side.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "batch/list_spill.h"
#include "batch/options.h"
#include "batch/setup_result.h"

// What every job takes from the process.
struct JobSettings {
  std::string scratch_base;  // where private scratch directories are made
  mode_t output_mode;        // the mode of a new output: 0666 less the umask
  ListSpill* spill = nullptr;  // where the worklist's rows go past what memory holds
};

// Converts `input` into `output` on its own: the output is written under a
// temporary name in its own directory (made as needed) and renamed onto
// `output` only when the conversion has ended well; the scratch files go to
// a private directory made with mkdtemp under the scratch base, removed
// when the conversion ends. `output` "-" is standard output, written once
// the conversion has ended well. A failure, also exhausted memory, leaves
// nothing behind and is told in the result (Failed, with a message naming
// the file and the error); a pending signal leaves it NotRun. The items are
// kept in the result when `keep_items` says so. The lines read are added
// to `lines_read`, when not null, while the conversion goes on.
SetupResult ConvertSetup(const std::string& input, const std::string& output, const BatchOptions& options,
                         const JobSettings& settings, bool keep_items, std::atomic<std::int64_t>* lines_read);

// Read from the process before any job starts (reading the umask sets it
// for a moment): the scratch base is `scratch_dir` when given, otherwise
// TMPDIR when set, otherwise /tmp.
JobSettings PrepareJobs(const std::string& scratch_dir);

// Runs `work(i)` for i in 0..count-1 on `jobs` threads, each index once, in
// rising order of start. `stop()` is asked before each start; once it says
// true no further work starts. Each finished index is handed to `done(i)` on
// the calling thread in rising order of i, as soon as it and every lower
// index have finished (or will never start); `tick()` is called on the
// calling thread at least every 100 ms while work goes on.
void RunJobs(std::size_t count, int jobs, const std::function<void(std::size_t)>& work,
             const std::function<bool()>& stop, const std::function<void(std::size_t, bool started)>& done,
             const std::function<void()>& tick);
