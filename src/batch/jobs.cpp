/*
 * Converts one setup at a time in isolation, and spreads such work over a pool of threads.
 * ConvertSetup calls Convert and turns what it throws into a result, while the objects Convert
 * holds remove the scratch directory and the temporary output on the way out. RunJobs knows
 * nothing of setups: its threads claim indices under one mutex, and the calling thread hands the
 * ended ones over in order.
 */
#include "batch/jobs.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/conversion.h"
#include "platform/console.h"
#include "platform/fatal_error.h"
#include "platform/interruption.h"

namespace {

namespace fs = std::filesystem;

// A batch conversion shows nothing; it only follows the count of lines read.
class QuietConsole : public Console {
 public:
  explicit QuietConsole(std::atomic<std::int64_t>* lines_read) : lines_read_(lines_read) {}
  ~QuietConsole() override {
    // The remainder since the last step, added also when an exception ends the conversion. With
    // 10000 lines shown one by one, 8192 went in two steps and 1808 are added here.
    if (lines_read_) lines_read_->fetch_add(line_no_ - added_, std::memory_order_relaxed);
  }
  void Write(std::string_view) override {}
  void NewLine() override {}
  void WriteAtColumn(int, std::string_view) override {}
  int CurrentRow() const override { return 1; }
  int CurrentColumn() const override { return 1; }
  void WriteAt(int, int, std::string_view) override {}
  bool ReadLine(std::string&) override { return false; }
  bool ReadKey(std::string&) override { return false; }
  void Beep() override {}
  void Clear() override {}
  void SetColours(int, int) override {}
  // Added to the shared count in steps, so that the jobs seldom meet there.
  void ShowLineNumber(std::int64_t line_no) override {
    line_no_ = line_no;
    if (lines_read_ && line_no_ - added_ >= 4096) {
      lines_read_->fetch_add(line_no_ - added_, std::memory_order_relaxed);
      added_ = line_no_;
    }
  }
  void ShowCommandName(std::string_view) override {}
  void ShowLinesWritten(std::int64_t) override {}
  void FinishProgressRow() override {}

 private:
  std::atomic<std::int64_t>* lines_read_;
  std::int64_t line_no_ = 0;
  std::int64_t added_ = 0;
};

// "*** text ***" -> "text": the batch's lines carry no frame.
std::string Unframed(std::string message) {
  // Each end is tested by itself, so a text framed on one side loses that side. "*** ***" becomes
  // "***": once the front is gone, too little is left to match the end.
  if (message.starts_with("*** ")) message.erase(0, 4);
  if (message.ends_with(" ***")) message.erase(message.size() - 4);
  return message;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A private directory, removed with what is in it when the conversion ends.
class PrivateDirectory {
 public:
  explicit PrivateDirectory(const std::string& base) {
    std::string pattern = base + (base.ends_with('/') ? "" : "/") + "korvanel-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      throw FatalError(FileFailureMessage("cannot make scratch directory under", base, errno));
    }
    path_ = pattern;
  }
  ~PrivateDirectory() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A temporary output beside `output`, removed unless it was renamed.
class TemporaryOutput {
 public:
  // The file is made in `dir` so that the later rename stays within one file system; rename cannot
  // move a file to another one. mkstemp picks an unused name, so jobs writing to the same
  // directory do not collide.
  TemporaryOutput(const std::string& dir, const std::string& output, mode_t mode) {
    std::string pattern = dir + "/." + BaseOf(output) + ".korvanel-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw FatalError(FileFailureMessage("cannot create output file", output, errno));
    ::fchmod(fd, mode);
    ::close(fd);
    path_ = pattern;
  }
  ~TemporaryOutput() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  // Puts the finished output at its name; `replace` allows an output that
  // exists to be replaced.
  void RenameOnto(const std::string& output, bool replace) {
    // Without `replace`, the check for an existing output and the rename are one step in the
    // kernel, so a file made by another process in between is not lost.
    const int rc = replace ? ::rename(path_.c_str(), output.c_str())
                           : ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, output.c_str(), RENAME_NOREPLACE);
    if (rc != 0) {
      const int err = errno;
      if (err == EEXIST) throw FatalError("output " + output + " exists (it appeared during the run)");
      throw FatalError(FileFailureMessage("cannot write output file", output, err));
    }
    // An empty path tells the destructor that there is nothing left to unlink.
    path_.clear();
  }

 private:
  std::string path_;
};

void CopyToStandardOutput(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FatalError(FileFailureMessage("cannot read", path, errno));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = errno;
      ::close(fd);
      if (n < 0) throw FatalError(FileFailureMessage("cannot read", path, err));
      return;
    }
    // write may take less than it was given: if 4096 of 65536 bytes go out, the next turn starts
    // at 4096 with 61440 left.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(STDOUT_FILENO, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        const int err = errno;
        ::close(fd);
        throw FatalError(FileFailureMessage("cannot write to", "standard output", err));
      }
      done += w;
    }
  }
}

// Locals are destroyed in reverse order, so the temporary output goes before the scratch
// directory, which holds it when the output is standard output. An exception can leave `result`
// partly filled; ConvertSetup resets it.
void Convert(const std::string& input, const std::string& output, const BatchOptions& options,
             const JobSettings& settings, bool keep_items, SetupResult& result,
             std::atomic<std::int64_t>* lines_read) {
  PrivateDirectory scratch(settings.scratch_base);
  QuietConsole console(lines_read);
  NoteTally tally(keep_items);
  const bool to_standard_output = output == "-";
  std::string dir = to_standard_output ? scratch.path() : DirectoryOf(output);
  if (!to_standard_output) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw FatalError(FileFailureMessage("cannot make directory", dir, ec.value()));
  }
  TemporaryOutput temporary(dir, to_standard_output ? "stdout" : output, settings.output_mode);
  const std::string source = input == "-" ? "/dev/stdin" : input;
  result.counts = ConvertFile(source, temporary.path(), scratch.path(), console, options.answers, &tally);
  if (to_standard_output) {
    CopyToStandardOutput(temporary.path());
  } else {
    // Skip and Refuse both rename without replacing: an output that appeared since the start makes
    // this setup fail.
    temporary.RenameOnto(output, options.existing == ExistingOutput::Overwrite);
  }
  result.status = SetupStatus::Converted;
  result.warnings = tally.Count(NoteKind::Warning);
  result.action_needed = tally.Count(NoteKind::Action);
  result.information = tally.Count(NoteKind::Information);
  result.items = std::move(tally.Items());
}

}  // namespace

JobSettings PrepareJobs(const std::string& scratch_dir) {
  JobSettings settings;
  const char* tmpdir = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as not set.
  settings.scratch_base = !scratch_dir.empty() ? scratch_dir : (tmpdir && *tmpdir ? tmpdir : "/tmp");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A mask of 022 gives 0644, 077 gives 0600.
  settings.output_mode = static_cast<mode_t>(0666 & ~mask);
  return settings;
}

// Handlers are tried in order, so the one for std::bad_alloc must stand before std::exception, its
// base. Each starts from a fresh result, dropping counts Convert may have stored before it failed.
SetupResult ConvertSetup(const std::string& input, const std::string& output, const BatchOptions& options,
                         const JobSettings& settings, bool keep_items, std::atomic<std::int64_t>* lines_read) {
  SetupResult result;
  try {
    Convert(input, output, options, settings, keep_items, result, lines_read);
  } catch (const Interrupted&) {
    result = SetupResult{};
  } catch (const FatalError& e) {
    result = SetupResult{};
    result.status = SetupStatus::Failed;
    result.message = Unframed(e.what());
  } catch (const std::bad_alloc&) {
    result = SetupResult{};
    result.status = SetupStatus::Failed;
    result.message = "out of memory converting " + input;
  } catch (const std::exception& e) {
    result = SetupResult{};
    result.status = SetupStatus::Failed;
    result.message = input + ": " + e.what();
  }
  return result;
}

void RunJobs(std::size_t count, int jobs, const std::function<void(std::size_t)>& work,
             const std::function<bool()>& stop, const std::function<void(std::size_t, bool started)>& done,
             const std::function<void()>& tick) {
  enum class State : unsigned char { Waiting, Running, Finished, NeverStarted };
  std::vector<State> states(count, State::Waiting);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;
  bool stopped = false;

  auto worker = [&] {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock lock(mutex);
        // `stop` runs under the mutex, so its calls do not overlap and it must not wait for
        // another worker. Once it has said true it is not asked again.
        if (!stopped && next < count && stop()) stopped = true;
        if (stopped || next >= count) {
          // The first worker to stop marks the whole rest and moves `next` to the end, so the
          // others find nothing to mark. The calling thread waits for these marks.
          for (; next < count; ++next) states[next] = State::NeverStarted;
          changed.notify_all();
          return;
        }
        i = next++;
        states[i] = State::Running;
      }
      // Runs without the mutex, so the jobs overlap. An exception from `work` would leave the
      // thread function and end the process.
      work(i);
      {
        std::lock_guard lock(mutex);
        states[i] = State::Finished;
      }
      changed.notify_all();
    }
  };

  // Eight jobs for three indices start three threads. A count of 0 still starts one, which finds
  // nothing and returns.
  const std::size_t threads = std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(jobs), count));
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(worker);

  std::size_t handed = 0;
  while (handed < count) {
    std::unique_lock lock(mutex);
    // The time limit lets `tick` run while a long job holds up the order. The states are checked
    // before waiting, so an earlier notification is not missed.
    changed.wait_for(lock, std::chrono::milliseconds(100), [&] {
      return states[handed] == State::Finished || states[handed] == State::NeverStarted;
    });
    // If 1 and 2 finish while 0 runs, nothing is handed over; when 0 finishes, all three go out in
    // this one loop.
    while (handed < count && (states[handed] == State::Finished || states[handed] == State::NeverStarted)) {
      const bool started = states[handed] == State::Finished;
      lock.unlock();
      done(handed, started);
      ++handed;
      lock.lock();
    }
    lock.unlock();
    tick();
  }
  // The workers use this function's locals by reference, so it must not return before the last of
  // them has ended.
  for (std::thread& t : pool) t.join();
}
