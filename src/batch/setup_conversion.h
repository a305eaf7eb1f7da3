// One setup's conversion on its own: its output under a temporary name (or none, in memory), its private scratch directory, its result.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "batch/list_spill.h"
#include "batch/options.h"
#include "batch/setup_result.h"
#include "batch/worklist.h"

class ScratchDirectories;

// What every job takes from the process, and what the jobs share.
struct JobSettings {
  std::string scratch_base;  // where private scratch directories are made
  mode_t output_mode;        // the widest mode of a new output: 0666 less the umask
  // The private scratch directories, one for each conversion that runs at
  // a time, made when first wanted and kept, emptied, for the next.
  std::shared_ptr<ScratchDirectories> scratch;
  ListSpill* spill = nullptr;  // where the worklist's rows go past what memory holds
};

// Converts `input` into `output` on its own: the output is written under a
// temporary name in its own directory (made as needed), with the setup's
// permission bits less the execute bits and the umask, and renamed onto
// `output` only when the conversion has ended well; it replaces only a
// regular file (and only with --existing=overwrite), looked at again just
// before the rename through the directory the temporary was made in. A
// character device at `output` is written through once the conversion has
// ended well, as standard output ("-") is; a link or any other kind of file
// there fails. The scratch files go to a private
// directory of the settings' own, used by no other conversion meanwhile and
// emptied when this one ends. A failure, also exhausted memory, leaves
// nothing behind and is told in the result (Failed, with a message naming
// the file and the error); a failure for want of descriptors is tried once
// more while no other conversion runs. A pending signal leaves it NotRun.
// The items are counted and rendered in the result as `lists` asks. The lines
// read are added to `lines_read`, when not null, while the conversion goes
// on.
SetupResult ConvertSetup(const std::string& input, const std::string& output, const BatchOptions& options,
                         const JobSettings& settings, const ItemLists& lists, std::atomic<std::int64_t>* lines_read);

// Converts `input` as ConvertSetup does, whole, but in memory: the output
// `output` is named in messages only, and nothing is made for it (no
// output, temporary or directory); the conversion writes into /dev/null.
// The result is Checked, or as ConvertSetup tells a failure or a signal.
SetupResult CheckSetup(const std::string& input, const std::string& output, const BatchOptions& options,
                       const JobSettings& settings, const ItemLists& lists, std::atomic<std::int64_t>* lines_read);

// Read from the process before any job starts (reading the umask sets it
// for a moment): the scratch base is `scratch_dir` when given, otherwise
// TMPDIR when set, otherwise /tmp.
JobSettings PrepareJobs(const std::string& scratch_dir);

// Removes the scratch directories the jobs made, once no job runs: each
// emptied and removed, tried again where that fails. One message for each
// directory that still could not be removed, naming it and the error.
std::vector<std::string> RemoveScratchDirectories(const JobSettings& settings);
