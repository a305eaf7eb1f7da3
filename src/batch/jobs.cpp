#include "batch/jobs.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <shared_mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "batch/setup_walk.h"
#include "batch/worklist.h"
#include "driver/conversion.h"
#include "platform/console.h"
#include "platform/fatal_error.h"
#include "platform/interruption.h"
#include "platform/text_files.h"

// Private scratch directories, made under the base with mkdtemp (mode
// 0700, an unguessable name) the first time a conversion finds none free,
// and handed to one conversion at a time. A conversion's lists seldom reach
// the disk, so a directory is kept for the next one, emptied, rather than
// made and removed for each.
class ScratchDirectories {
 public:
  explicit ScratchDirectories(std::string base) : base_(std::move(base)) {}
  ~ScratchDirectories() { (void)RemoveAll(); }
  ScratchDirectories(const ScratchDirectories&) = delete;
  ScratchDirectories& operator=(const ScratchDirectories&) = delete;

  // Held shared by every conversion, and alone by one that is tried again
  // for want of descriptors: then no other conversion runs.
  std::shared_mutex& Running() { return running_; }
  // A directory no other conversion uses until it is given back; a failure
  // to make one throws FatalError.
  std::string Take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        std::string path = std::move(free_.back());
        free_.pop_back();
        return path;
      }
    }
    std::string pattern = base_ + (base_.ends_with('/') ? "" : "/") + "korvanel-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      throw FatalError(FileFailureMessage("cannot make scratch directory under", base_, errno));
    }
    std::lock_guard lock(mutex_);
    made_.push_back(pattern);
    return pattern;
  }
  // Empties the directory and keeps it for the next conversion; one that
  // cannot be emptied is used no more, and its removal is left to
  // RemoveAll.
  void Give(std::string path) {
    if (Empty(path) != 0) return;
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(path));
  }
  // Empties and removes every directory made, each tried again where that
  // fails; the messages for those that stay.
  std::vector<std::string> RemoveAll() noexcept {
    std::vector<std::string> failures;
    std::lock_guard lock(mutex_);
    for (const std::string& path : made_) {
      int err = 0;
      for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
        err = Empty(path);
        if (err == 0 && ::rmdir(path.c_str()) != 0) err = errno;
        if (err == 0 || err == ENOENT) break;
      }
      if (err != 0 && err != ENOENT) {
        try {
          failures.push_back("cannot remove scratch directory " + path + ": " + std::strerror(err));
        } catch (...) {
        }
      }
    }
    made_.clear();
    free_.clear();
    return failures;
  }

 private:
  // Removes what a conversion left in `path` (its lists that outgrew
  // memory, plain files only); 0 or the error number.
  static int Empty(const std::string& path) noexcept {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    // Read with getdents64 itself: an empty directory, the common case,
    // costs two reads, without the stream's own calls.
    alignas(dirent64) char buffer[4096];
    int err = 0;
    for (;;) {
      const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
      if (n < 0) err = errno;
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
        at += e->d_reclen;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (::unlinkat(fd, e->d_name, 0) != 0 && errno != ENOENT) err = errno;
      }
    }
    ::close(fd);
    return err;
  }

  std::string base_;
  std::shared_mutex running_;
  std::mutex mutex_;
  std::vector<std::string> made_;  // every directory made, free or taken
  std::vector<std::string> free_;  // those no conversion holds now
};

namespace {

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

// A name for a temporary file that nobody can guess: `prefix` and eight
// letters or digits drawn from the kernel's random source.
std::string UnguessableName(std::string_view prefix) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[8] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the random source: the clock and the thread, which O_EXCL
    // keeps from ever reaching another file.
    const auto t = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   std::hash<std::thread::id>{}(std::this_thread::get_id());
    std::memcpy(bytes, &t, sizeof bytes);
  }
  std::string name(prefix);
  for (unsigned char b : bytes) name += kLetters[b % (sizeof kLetters - 1)];
  return name;
}

// What a file of mode `mode` is, for a message.
const char* KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The directory an output goes to, open (without reading it) from before
// the temporary is made until the rename: every look at the output's name
// and the rename go through it, whatever is renamed on the way meanwhile.
class OutputDirectory {
 public:
  explicit OutputDirectory(const std::string& dir) {
    fd_ = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) error_ = errno;
  }
  ~OutputDirectory() {
    if (fd_ >= 0) ::close(fd_);
  }
  OutputDirectory(const OutputDirectory&) = delete;
  OutputDirectory& operator=(const OutputDirectory&) = delete;
  int fd() const { return fd_; }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// A temporary output in the directory open on `dir_fd`, open on its
// descriptor from its making to its end, so that no name swapped in
// meanwhile is ever written through; removed unless it was renamed. The
// name is short, so that any output name the directory can hold leaves room
// for it.
class TemporaryOutput {
 public:
  TemporaryOutput(int dir_fd, const std::string& output, mode_t mode) : dir_fd_(dir_fd) {
    for (int attempt = 0; fd_ < 0; ++attempt) {
      name_ = UnguessableName(".korvanel-");
      fd_ = ::openat(dir_fd_, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd_ < 0 && (errno != EEXIST || attempt == 16)) {
        name_.clear();
        throw FatalError(FileFailureMessage("cannot create output file", output, errno));
      }
    }
    if (::fchmod(fd_, mode) != 0) throw FatalError(FileFailureMessage("cannot create output file", output, errno));
  }
  ~TemporaryOutput() {
    if (!name_.empty()) ::unlinkat(dir_fd_, name_.c_str(), 0);
    if (fd_ >= 0) ::close(fd_);
  }
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;
  int fd() const { return fd_; }
  // Puts the finished output at `name` in its directory; `replace` allows
  // a regular file there to be replaced, and nothing else.
  void RenameOnto(const std::string& output, const std::string& name, bool replace) {
    if (::close(std::exchange(fd_, -1)) != 0) {
      throw FatalError(FileFailureMessage("cannot write output file", output, errno));
    }
    struct stat there;
    if (::fstatat(dir_fd_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(there.st_mode)) {
      throw FatalError("output " + output + " is " + KindOf(there.st_mode) + " (it appeared during the run)");
    }
    int rc = replace ? ::renameat(dir_fd_, name_.c_str(), dir_fd_, name.c_str())
                     : ::renameat2(dir_fd_, name_.c_str(), dir_fd_, name.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the rename that never replaces: a second
      // link, which is refused where a file exists, then the first removed.
      rc = ::linkat(dir_fd_, name_.c_str(), dir_fd_, name.c_str(), 0);
      if (rc == 0) ::unlinkat(dir_fd_, name_.c_str(), 0);
    }
    if (rc != 0) {
      const int err = errno;
      if (err == EEXIST) throw FatalError("output " + output + " exists (it appeared during the run)");
      throw FatalError(FileFailureMessage("cannot write output file", output, err));
    }
    name_.clear();
  }

 private:
  int dir_fd_;
  int fd_ = -1;
  std::string name_;
};

// Writes the finished output open on `fd` through the character device at
// `name` in the directory open on `dir_fd`, as a run of the dialogue would
// write it. The name must still lead to a device, not through a link; a
// signal ends an open or a write that waits.
void WriteThrough(int fd, int dir_fd, const std::string& name, const std::string& output) {
  int target;
  // Opened without waiting: a FIFO put there meanwhile is refused below,
  // never waited for.
  while ((target = ::openat(dir_fd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
         errno == EINTR) {
    ThrowIfInterrupted();
  }
  if (target < 0 && errno == ELOOP) throw FatalError("output " + output + " is a symbolic link");
  if (target < 0 && errno == ENXIO) throw FatalError("output " + output + " is a FIFO (it appeared during the run)");
  if (target < 0) throw FatalError(FileFailureMessage("cannot write output file", output, errno));
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{target};
  struct stat st;
  if (::fstat(target, &st) != 0) throw FatalError(FileFailureMessage("cannot write output file", output, errno));
  if (!S_ISCHR(st.st_mode)) {
    throw FatalError("output " + output + " is " + KindOf(st.st_mode) + " (it appeared during the run)");
  }
  const int flags = ::fcntl(target, F_GETFL);
  if (flags < 0 || ::fcntl(target, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    throw FatalError(FileFailureMessage("cannot write output file", output, errno));
  }
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) {
      ThrowIfInterrupted();
      continue;
    }
    if (n < 0) throw FatalError(FileFailureMessage("cannot read", output, errno));
    if (n == 0) break;
    at += n;
    WriteWhole(target, std::string_view(buffer, static_cast<std::size_t>(n)), "cannot write output file", output);
  }
  if (::close(std::exchange(closer.fd, -1)) != 0) {
    throw FatalError(FileFailureMessage("cannot write output file", output, errno));
  }
}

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

// A scratch directory of the settings' own, for one conversion.
class TakenScratch {
 public:
  explicit TakenScratch(ScratchDirectories& from) : from_(from), path_(from.Take()) {}
  ~TakenScratch() {
    try {
      from_.Give(std::move(path_));
    } catch (...) {
      // Not kept for another conversion: removed at the end of the run.
    }
  }
  TakenScratch(const TakenScratch&) = delete;
  TakenScratch& operator=(const TakenScratch&) = delete;
  const std::string& path() const { return path_; }

 private:
  ScratchDirectories& from_;
  std::string path_;
};

std::string_view BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
}

// The mode of the output of `input`, open on `fd`: its permission bits
// within `widest`; `widest` itself for standard input and for a setup that
// is no regular file.
mode_t OutputModeFor(const std::string& input, int fd, mode_t widest) {
  struct stat st;
  if (input == "-" || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return widest;
  return static_cast<mode_t>(st.st_mode & widest);
}

void Convert(const std::string& input, const std::string& output, const BatchOptions& options,
             const JobSettings& settings, bool keep_items, SetupResult& result,
             std::atomic<std::int64_t>* lines_read) {
  TakenScratch scratch(*settings.scratch);
  QuietConsole console(lines_read);
  NoteTally tally(keep_items, input, settings.spill);
  SetupInput source(input);
  const mode_t mode = OutputModeFor(input, source.fd(), settings.output_mode);
  const std::string name(BaseNameOf(output));
  MadeDirectories made;
  // Standard output, and a character device at the output's name, are
  // written once the conversion has ended well, from a temporary among the
  // scratch files.
  bool write_through = output == "-";
  std::optional<OutputDirectory> output_dir;
  for (int attempt = 0; !write_through && !output_dir; ++attempt) {
    // The directory is made, with what it lies in, only where it is not
    // there; one that a conversion beside this one made, and removed when
    // it failed, is made again.
    const std::string dir = DirectoryOf(output);
    if (attempt > 0) made.Make(dir);
    output_dir.emplace(dir);
    if (output_dir->fd() >= 0) break;
    if (attempt == 3 || output_dir->error() != ENOENT) {
      throw FatalError(FileFailureMessage("cannot create output file", output, output_dir->error()));
    }
    output_dir.reset();
  }
  if (output_dir) {
    struct stat there;
    if (::fstatat(output_dir->fd(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(there.st_mode)) {
      if (!S_ISCHR(there.st_mode)) {
        throw FatalError("output " + output + " is " + KindOf(there.st_mode));
      }
      write_through = true;
    }
  }
  std::optional<OutputDirectory> scratch_dir;
  if (write_through) {
    scratch_dir.emplace(scratch.path());
    if (scratch_dir->fd() < 0) {
      throw FatalError(FileFailureMessage("cannot open scratch directory", scratch.path(), scratch_dir->error()));
    }
  }
  TemporaryOutput temporary(write_through ? scratch_dir->fd() : output_dir->fd(), output, mode);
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
  if (output == "-") {
    CopyToStandardOutput(temporary.fd(), output);
  } else if (write_through) {
    WriteThrough(temporary.fd(), output_dir->fd(), name, output);
    made.Keep();
  } else {
    temporary.RenameOnto(output, name, options.existing == ExistingOutput::Overwrite);
    made.Keep();
  }
  result.status = SetupStatus::Converted;
  result.warnings = tally.Count(NoteKind::Warning);
  result.action_needed = tally.Count(NoteKind::Action);
  result.information = tally.Count(NoteKind::Information);
  result.items = std::move(tally.Items());
}

// True when `message` tells of a failure for want of descriptors.
bool OutOfDescriptors(const std::string& message) {
  for (int err : {EMFILE, ENFILE}) {
    if (message.ends_with(std::string(": ") + std::strerror(err))) return true;
  }
  return false;
}

SetupResult ConvertOnce(const std::string& input, const std::string& output, const BatchOptions& options,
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

}  // namespace

JobSettings PrepareJobs(const std::string& scratch_dir) {
  JobSettings settings;
  const char* tmpdir = std::getenv("TMPDIR");
  settings.scratch_base = !scratch_dir.empty() ? scratch_dir : (tmpdir && *tmpdir ? tmpdir : "/tmp");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  settings.output_mode = static_cast<mode_t>(0666 & ~mask);
  settings.scratch = std::make_shared<ScratchDirectories>(settings.scratch_base);
  return settings;
}

std::vector<std::string> RemoveScratchDirectories(const JobSettings& settings) {
  return settings.scratch ? settings.scratch->RemoveAll() : std::vector<std::string>{};
}

SetupResult ConvertSetup(const std::string& input, const std::string& output, const BatchOptions& options,
                         const JobSettings& settings, bool keep_items, std::atomic<std::int64_t>* lines_read) {
  std::shared_mutex& running = settings.scratch->Running();
  SetupResult result;
  {
    std::shared_lock shared(running);
    result = ConvertOnce(input, output, options, settings, keep_items, lines_read);
  }
  // Descriptors run short where several conversions run at once: this one
  // is tried again alone, as one job would run it, once the others have
  // ended; the rest of the batch goes on beside it afterwards.
  if (result.status == SetupStatus::Failed && OutOfDescriptors(result.message)) {
    std::unique_lock alone(running);
    result = ConvertOnce(input, output, options, settings, keep_items, lines_read);
  }
  return result;
}

// More threads than this would only wait for the disk and each other.
constexpr std::size_t kMostThreads = 512;

namespace {

// Sends a signal noted while a conversion runs on the calling thread to that
// thread, every 100 ms while the conversion goes on: one that came just
// before a blocking read or write would otherwise wait with it. Between
// conversions (the hand-over writes the report) nothing is sent.
class SignalRelay {
 public:
  SignalRelay() : target_(::pthread_self()) {
    try {
      relay_ = std::thread([this] { Relay(); });
    } catch (const std::system_error&) {
      // Without it a signal is still seen at the next check.
    }
  }
  ~SignalRelay() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    changed_.notify_one();
    if (relay_.joinable()) relay_.join();
  }
  SignalRelay(const SignalRelay&) = delete;
  SignalRelay& operator=(const SignalRelay&) = delete;
  void SetConverting(bool converting) {
    std::lock_guard lock(mutex_);
    converting_ = converting;
  }

 private:
  void Relay() {
    std::unique_lock lock(mutex_);
    while (!changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return ended_; })) {
      const int signal_number = PendingInterruption();
      if (converting_ && signal_number != 0) ::pthread_kill(target_, signal_number);
    }
  }

  pthread_t target_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
  bool converting_ = false;
  std::thread relay_;
};

void RunOnThisThread(std::size_t count, const std::function<void(std::size_t)>& work,
                     const std::function<bool()>& stop, const std::function<void(std::size_t, bool started)>& done,
                     const std::function<void()>& tick) {
  SignalRelay relay;
  std::size_t i = 0;
  for (; i < count && !stop(); ++i) {
    relay.SetConverting(true);
    work(i);
    relay.SetConverting(false);
    done(i, true);
    tick();
  }
  for (; i < count; ++i) done(i, false);
}

}  // namespace

void RunJobs(std::size_t count, int jobs, const std::function<void(std::size_t)>& work,
             const std::function<bool()>& stop, const std::function<void(std::size_t, bool started)>& done,
             const std::function<void()>& tick) {
  const std::size_t threads =
      std::max<std::size_t>(1, std::min({static_cast<std::size_t>(std::max(jobs, 1)), count, kMostThreads}));
  if (threads == 1) {
    RunOnThisThread(count, work, stop, done, tick);
    return;
  }

  enum class State : unsigned char { Waiting, Running, Finished, NeverStarted };
  std::vector<State> states(count, State::Waiting);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;
  std::size_t awaited = 0;  // the index this thread hands over next
  bool stopped = false;

  auto worker = [&] {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock lock(mutex);
        if (!stopped && next < count && stop()) stopped = true;
        if (stopped || next >= count) {
          const bool wakes = next <= awaited && awaited < count;
          for (; next < count; ++next) states[next] = State::NeverStarted;
          if (wakes) changed.notify_one();
          return;
        }
        i = next++;
        states[i] = State::Running;
      }
      work(i);
      bool wakes;
      {
        std::lock_guard lock(mutex);
        states[i] = State::Finished;
        wakes = i == awaited;
      }
      // Only the index awaited wakes the hand-over; those after it are
      // found finished when it comes.
      if (wakes) changed.notify_one();
    }
  };

  std::vector<std::thread> pool;
  pool.reserve(threads);
  // The system may refuse threads (memory, a process limit): the jobs go on
  // with those it gave, or on this thread alone, before the first hand-over.
  try {
    for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(worker);
  } catch (const std::system_error&) {
  }
  if (pool.empty()) worker();

  auto ended = [&](std::size_t i) { return states[i] == State::Finished || states[i] == State::NeverStarted; };
  std::unique_lock lock(mutex);
  while (awaited < count) {
    changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return ended(awaited); });
    while (awaited < count && ended(awaited)) {
      const bool started = states[awaited] == State::Finished;
      const std::size_t i = awaited;
      lock.unlock();
      done(i, started);
      lock.lock();
      awaited = i + 1;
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
    lock.lock();
  }
  lock.unlock();
  for (std::thread& t : pool) t.join();
}
