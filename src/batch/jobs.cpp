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
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "batch/setup_walk.h"
#include "batch/worklist.h"
#include "driver/conversion.h"
#include "platform/console.h"
#include "platform/fatal_error.h"
#include "platform/interruption.h"
#include "platform/text_files.h"

namespace {

namespace fs = std::filesystem;

// A batch conversion shows nothing; it only follows the count of lines read.
class QuietConsole : public ProgressDisplay {
 public:
  explicit QuietConsole(std::atomic<std::int64_t>* lines_read) : lines_read_(lines_read) {}
  ~QuietConsole() override {
    if (lines_read_) lines_read_->fetch_add(line_no_ - added_, std::memory_order_relaxed);
  }
  void Write(std::string_view) override {}
  void NewLine() override {}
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

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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

// A temporary output in `dir`, open on its descriptor from its making to
// its end, so that no name swapped in meanwhile is ever written through;
// removed unless it was renamed. The name is short, so that any output name
// the directory can hold leaves room for it.
class TemporaryOutput {
 public:
  TemporaryOutput(const std::string& dir, const std::string& output, mode_t mode) {
    std::string pattern = dir + "/.korvanel-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) throw FatalError(FileFailureMessage("cannot create output file", output, errno));
    path_ = pattern;
    if (::fchmod(fd_, mode) != 0) throw FatalError(FileFailureMessage("cannot create output file", output, errno));
  }
  ~TemporaryOutput() {
    if (!path_.empty()) ::unlink(path_.c_str());
    if (fd_ >= 0) ::close(fd_);
  }
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;
  int fd() const { return fd_; }
  // Puts the finished output at its name; `replace` allows an output that
  // exists to be replaced.
  void RenameOnto(const std::string& output, bool replace) {
    if (::close(std::exchange(fd_, -1)) != 0) {
      throw FatalError(FileFailureMessage("cannot write output file", output, errno));
    }
    int rc = replace ? ::rename(path_.c_str(), output.c_str())
                     : ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, output.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the rename that never replaces: a second
      // link, which is refused where a file exists, then the first removed.
      rc = ::link(path_.c_str(), output.c_str());
      if (rc == 0) ::unlink(path_.c_str());
    }
    if (rc != 0) {
      const int err = errno;
      if (err == EEXIST) throw FatalError("output " + output + " exists (it appeared during the run)");
      throw FatalError(FileFailureMessage("cannot write output file", output, err));
    }
    path_.clear();
  }

 private:
  int fd_ = -1;
  std::string path_;
};

// The setup, open for reading: standard input for "-".
class SetupInput {
 public:
  explicit SetupInput(const std::string& input) {
    if (input == "-") {
      fd_ = STDIN_FILENO;
      return;
    }
    // Opening a FIFO waits for its writer: a signal still ends the wait.
    while ((fd_ = OpenAnyLength(input, O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) ThrowIfInterrupted();
    if (fd_ < 0) throw FatalError(FileFailureMessage("cannot open input file", input, errno));
    owned_ = true;
  }
  ~SetupInput() {
    if (owned_) ::close(fd_);
  }
  SetupInput(const SetupInput&) = delete;
  SetupInput& operator=(const SetupInput&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool owned_ = false;
};

// The directories made on the way to an output, removed innermost first
// unless the output came to be: a conversion that fails leaves nothing.
class MadeDirectories {
 public:
  // Makes `dir` and whatever it lies in as needed.
  void Make(const std::string& dir) {
    for (std::size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
      const std::string step = dir.substr(0, at);
      if (::mkdir(step.c_str(), 0777) == 0) {
        made_.push_back(step);
      } else if (errno != EEXIST) {
        throw FatalError(FileFailureMessage("cannot make directory", step, errno));
      }
      if (at == std::string::npos) return;
    }
  }
  void Keep() { made_.clear(); }
  ~MadeDirectories() {
    // Another conversion may have put its output in one meanwhile: that
    // one stays.
    for (auto d = made_.rbegin(); d != made_.rend(); ++d) ::rmdir(d->c_str());
  }

 private:
  std::vector<std::string> made_;
};

void Convert(const std::string& input, const std::string& output, const BatchOptions& options,
             const JobSettings& settings, bool keep_items, SetupResult& result,
             std::atomic<std::int64_t>* lines_read) {
  PrivateDirectory scratch(settings.scratch_base);
  QuietConsole console(lines_read);
  NoteTally tally(keep_items, input, settings.spill);
  const bool to_standard_output = output == "-";
  const std::string dir = to_standard_output ? scratch.path() : DirectoryOf(output);
  MadeDirectories made;
  SetupInput source(input);
  std::optional<TemporaryOutput> made_output;
  for (int attempt = 1; !made_output; ++attempt) {
    if (!to_standard_output) made.Make(dir);
    try {
      made_output.emplace(dir, output, settings.output_mode);
    } catch (const FatalError&) {
      // A directory that a conversion beside this one made, and removed
      // when it failed, is made again.
      if (attempt == 3 || ::access(dir.c_str(), F_OK) == 0) throw;
    }
  }
  TemporaryOutput& temporary = *made_output;
  LineReader setup;
  setup.Attach(source.fd(), input);
  ConversionFiles files;
  files.input = &setup;
  files.input_name = input;
  files.output_name = output;
  files.make_output = [&](LineWriter& writer) { writer.Attach(temporary.fd(), output); };
  files.scratch_dir = scratch.path();
  files.private_scratch = true;
  result.counts = ConvertFile(files, console, options.answers, &tally);
  if (to_standard_output) {
    CopyToStandardOutput(temporary.fd(), output);
  } else {
    temporary.RenameOnto(output, options.existing == ExistingOutput::Overwrite);
    made.Keep();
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
  settings.scratch_base = !scratch_dir.empty() ? scratch_dir : (tmpdir && *tmpdir ? tmpdir : "/tmp");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  settings.output_mode = static_cast<mode_t>(0666 & ~mask);
  return settings;
}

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
    result.message = e.what();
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

// More threads than this would only wait for the disk and each other.
constexpr std::size_t kMostThreads = 512;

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
        if (!stopped && next < count && stop()) stopped = true;
        if (stopped || next >= count) {
          for (; next < count; ++next) states[next] = State::NeverStarted;
          changed.notify_all();
          return;
        }
        i = next++;
        states[i] = State::Running;
      }
      work(i);
      {
        std::lock_guard lock(mutex);
        states[i] = State::Finished;
      }
      changed.notify_all();
    }
  };

  const std::size_t threads =
      std::max<std::size_t>(1, std::min({static_cast<std::size_t>(jobs), count, kMostThreads}));
  std::vector<std::thread> pool;
  pool.reserve(threads);
  // The system may refuse threads (memory, a process limit): the jobs go on
  // with those it gave, or on this thread alone, before the first hand-over.
  try {
    for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(worker);
  } catch (const std::system_error&) {
  }
  if (pool.empty()) worker();

  std::size_t handed = 0;
  while (handed < count) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::milliseconds(100), [&] {
      return states[handed] == State::Finished || states[handed] == State::NeverStarted;
    });
    while (handed < count && (states[handed] == State::Finished || states[handed] == State::NeverStarted)) {
      const bool started = states[handed] == State::Finished;
      lock.unlock();
      done(handed, started);
      ++handed;
      lock.lock();
    }
    lock.unlock();
    // The kernel hands a signal to any one thread, most often this one; a
    // job blocked in a read or a write (a terminal, a pipe, a FIFO) sees it
    // only when it is sent to its own thread, and it is sent on every tick
    // until the job has ended.
    if (const int signal_number = PendingInterruption()) {
      for (std::thread& t : pool) ::pthread_kill(t.native_handle(), signal_number);
    }
    tick();
  }
  for (std::thread& t : pool) t.join();
}
