#include "batch/setup_conversion.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <shared_mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "batch/finish_edits.h"
#include "batch/scratch_directories.h"
#include "batch/setup_walk.h"
#include "batch/worklist.h"
#include "driver/conversion.h"
#include "platform/console.h"
#include "platform/fatal_error.h"
#include "platform/interruption.h"
#include "platform/name_text.h"
#include "platform/text_files.h"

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
      throw FatalError("output " + output + " is " + KindOfFile(there.st_mode) + " (it appeared during the run)");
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
    throw FatalError("output " + output + " is " + KindOfFile(st.st_mode) + " (it appeared during the run)");
  }
  const int flags = ::fcntl(target, F_GETFL);
  if (flags < 0 || ::fcntl(target, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    throw FatalError(FileFailureMessage("cannot write output file", output, errno));
  }
  CopyWholeFile(fd, output, target, "cannot write output file", output);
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

// True when the directory open on `fd` has been removed since.
bool IsRemoved(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && st.st_nlink == 0;
}

// Opens the directory of `output` into `output_dir`, making it, with what
// it lies in, only where it is not there (one that a conversion beside
// this one made, and removed when it failed, is made again). True when
// `name` there is a character device, to be written through; anything
// else there but a regular file fails.
bool OpenOutputDirectory(const std::string& output, const std::string& name, MadeDirectories& made,
                         std::optional<OutputDirectory>& output_dir) {
  const std::string dir = DirectoryOf(output);
  for (int attempt = 0; !output_dir; ++attempt) {
    if (attempt > 0) made.Make(dir);
    output_dir.emplace(dir);
    if (output_dir->fd() >= 0) break;
    if (attempt == 3 || output_dir->error() != ENOENT) {
      throw FatalError(FileFailureMessage("cannot create output file", output, output_dir->error()));
    }
    output_dir.reset();
  }
  struct stat there;
  if (::fstatat(output_dir->fd(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(there.st_mode)) {
    return false;
  }
  if (!S_ISCHR(there.st_mode)) throw FatalError("output " + output + " is " + KindOfFile(there.st_mode));
  return true;
}

// Where a conversion's output goes on its way to its name: a temporary in
// the output's directory (made, with what it lies in, as needed), or, for
// standard output and a character device at the output's name, one among
// the scratch files, written through once the conversion has ended well.
// What Finish has not put in place is removed, with the directories made
// for it.
class PlacedOutput {
 public:
  PlacedOutput(const std::string& output, mode_t mode, const std::string& scratch_path)
      : output_(output), name_(BaseNameOf(output)), write_through_(output == "-") {
    for (int attempt = 0; !temporary_; ++attempt) {
      if (!write_through_) write_through_ = OpenOutputDirectory(output_, name_, made_, output_dir_);
      if (write_through_ && !scratch_dir_) {
        scratch_dir_.emplace(scratch_path);
        if (scratch_dir_->fd() < 0) {
          throw FatalError(FileFailureMessage("cannot open scratch directory", scratch_path, scratch_dir_->error()));
        }
      }
      try {
        temporary_.emplace(write_through_ ? scratch_dir_->fd() : output_dir_->fd(), output_, mode);
      } catch (const FatalError&) {
        // A directory that a conversion beside this one made, and removed
        // when it failed, between its opening here and the temporary's
        // making, is made again.
        if (write_through_ || attempt == 3 || !IsRemoved(output_dir_->fd())) throw;
        output_dir_.reset();
      }
    }
  }
  int fd() const { return temporary_->fd(); }
  // The conversion has ended well: the output is put at its name;
  // `replace` allows a regular file there to be replaced.
  void Finish(bool replace) {
    if (output_ == "-") {
      CopyToStandardOutput(temporary_->fd(), output_);
    } else if (write_through_) {
      WriteThrough(temporary_->fd(), output_dir_->fd(), name_, output_);
      made_.Keep();
    } else {
      temporary_->RenameOnto(output_, name_, replace);
      made_.Keep();
    }
  }

 private:
  const std::string& output_;
  const std::string name_;
  bool write_through_;
  MadeDirectories made_;
  std::optional<OutputDirectory> output_dir_;
  std::optional<OutputDirectory> scratch_dir_;
  std::optional<TemporaryOutput> temporary_;
};

// /dev/null, open for writing: where a conversion in memory writes.
class NullOutput {
 public:
  // `keep_in`: a directory where the output is kept, in a file without a
  // name, for a review page to read ("" /dev/null).
  explicit NullOutput(const std::string& keep_in) {
    if (keep_in.empty()) {
      fd_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (fd_ < 0) throw FatalError(FileFailureMessage("cannot open", "/dev/null", errno));
      return;
    }
    fd_ = ::open(keep_in.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd_ < 0) throw FatalError(FileFailureMessage("cannot create a file in scratch directory", keep_in, errno));
  }
  ~NullOutput() { ::close(fd_); }
  NullOutput(const NullOutput&) = delete;
  NullOutput& operator=(const NullOutput&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The converted text open on `fd`, mapped for reading while this lives.
class MappedText {
 public:
  MappedText(int fd, const std::string& output) {
    struct stat st;
    if (::fstat(fd, &st) != 0) throw FatalError(FileFailureMessage("cannot read the converted text of", output, errno));
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ == 0) return;
    void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED) throw FatalError(FileFailureMessage("cannot read the converted text of", output, errno));
    data_ = static_cast<const char*>(at);
  }
  ~MappedText() {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
  }
  MappedText(const MappedText&) = delete;
  MappedText& operator=(const MappedText&) = delete;
  std::string_view Text() const { return {data_, data_ == nullptr ? 0 : size_}; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// The finish step: the converted text open on `converted_fd` is written,
// edited, to `output_fd`; the items the edits leave are counted and
// rendered at their finished lines, the edits counted and their diff
// rendered.
void FinishOutput(int converted_fd, int output_fd, const std::string& output, const BatchOptions& options,
                  NoteTally& tally, SetupResult& result) {
  const MappedText converted(converted_fd, output);
  const SetupFinish finish(converted.Text(), tally.Commands(), tally.Held(), options.handle_files,
                           result.counts.syntax_errors > 0);
  LineWriter writer;
  writer.Attach(output_fd, output);
  finish.WriteFinished([&](std::string_view piece) { writer.Write(piece); });
  writer.Close();
  result.counts.lines_written = finish.FinishedLines();
  if (!options.diff.empty() && finish.Changed()) {
    finish.AppendDiff(result.diff.Text(), output);
    result.diff.Grown();
  }
  tally.Release(&finish);
  result.edits = tally.Edits();
  result.edits_by_code = tally.EditsByCode();
}

// Write: the output is put at its name. Check: the conversion runs whole
// into /dev/null; no output, temporary or directory is made.
enum class ConversionMode { Write, Check };

void Convert(const std::string& input, const std::string& output, const BatchOptions& options,
             const JobSettings& settings, ConversionMode mode, const ItemLists& lists, SetupResult& result,
             std::atomic<std::int64_t>* lines_read) {
  TakenScratch scratch(*settings.scratch);
  QuietConsole console(lines_read);
  ItemLists held = lists;
  held.finish = options.finish;
  NoteTally tally(held, input, output, settings.spill);
  result.diff = SpilledText(settings.spill);
  SetupInput source(input);
  std::optional<PlacedOutput> placed;
  std::optional<NullOutput> sink;
  if (mode == ConversionMode::Write) {
    placed.emplace(output, OutputModeFor(input, source.fd(), settings.output_mode), scratch.path());
  } else {
    sink.emplace(lists.page ? scratch.path() : std::string());
  }
  const int output_fd = placed ? placed->fd() : sink->fd();
  // The finish step edits the converted text, kept in an unnamed scratch
  // file meanwhile, into the output.
  std::optional<NullOutput> converted;
  if (options.finish) converted.emplace(scratch.path());
  LineReader setup;
  setup.Attach(source.fd(), input);
  ConversionFiles files;
  files.input = &setup;
  files.input_name = input;
  files.output_name = output;
  files.make_output = [&](LineWriter& writer) { writer.Attach(converted ? converted->fd() : output_fd, output); };
  files.scratch_dir = scratch.path();
  files.private_scratch = true;
  result.counts = ConvertFile(files, console, options.answers, &tally);
  tally.Finish(result.counts.lines_read, result.counts.lines_written);
  if (converted) FinishOutput(converted->fd(), output_fd, output, options, tally, result);
  // The review page reads the output through a descriptor of its own, the
  // temporary's, which still reads the output once it is at its name.
  if (lists.page) {
    const int kept = ::dup(placed ? placed->fd() : sink->fd());
    if (kept < 0) throw FatalError(FileFailureMessage("cannot keep the output for its review page", output, errno));
    result.kept_output = KeptOutput(kept);
  }
  if (placed) placed->Finish(options.existing == ExistingOutput::Overwrite);
  result.status = placed ? SetupStatus::Converted : SetupStatus::Checked;
  result.warnings = tally.Count(WorkKind::Warning);
  result.action_needed = tally.Count(WorkKind::Action);
  result.information = tally.Count(WorkKind::Information);
  result.copied = tally.Count(WorkKind::Copied);
  result.by_code = tally.ByCode();
  result.items = std::move(tally.Items());
  result.diagnostics = std::move(tally.Diagnostics());
  result.sarif = std::move(tally.Sarif());
  if (lists.page) {
    result.origins = std::move(tally.Origins());
    result.page_items = std::move(tally.PageItems());
    result.page_items_left_out = tally.PageItemsLeftOut();
    result.copied_names = std::move(tally.CopiedNames());
  }
}

// True when `message` tells of a failure for want of descriptors.
bool OutOfDescriptors(const std::string& message) {
  for (int err : {EMFILE, ENFILE}) {
    if (message.ends_with(std::string(": ") + std::strerror(err))) return true;
  }
  return false;
}

SetupResult ConvertOnce(const std::string& input, const std::string& output, const BatchOptions& options,
                        const JobSettings& settings, ConversionMode mode, const ItemLists& lists,
                        std::atomic<std::int64_t>* lines_read) {
  SetupResult result;
  try {
    Convert(input, output, options, settings, mode, lists, result, lines_read);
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

namespace {

SetupResult ConvertInMode(const std::string& input, const std::string& output, const BatchOptions& options,
                          const JobSettings& settings, ConversionMode mode, const ItemLists& lists,
                          std::atomic<std::int64_t>* lines_read) {
  std::shared_mutex& running = settings.scratch->Running();
  SetupResult result;
  {
    std::shared_lock shared(running);
    result = ConvertOnce(input, output, options, settings, mode, lists, lines_read);
  }
  // Descriptors run short where several conversions run at once: this one
  // is tried again alone, as one job would run it, once the others have
  // ended; the rest of the batch goes on beside it afterwards.
  if (result.status == SetupStatus::Failed && OutOfDescriptors(result.message)) {
    std::unique_lock alone(running);
    result = ConvertOnce(input, output, options, settings, mode, lists, lines_read);
  }
  return result;
}

}  // namespace

SetupResult ConvertSetup(const std::string& input, const std::string& output, const BatchOptions& options,
                         const JobSettings& settings, const ItemLists& lists, std::atomic<std::int64_t>* lines_read) {
  return ConvertInMode(input, output, options, settings, ConversionMode::Write, lists, lines_read);
}

SetupResult CheckSetup(const std::string& input, const std::string& output, const BatchOptions& options,
                       const JobSettings& settings, const ItemLists& lists, std::atomic<std::int64_t>* lines_read) {
  return ConvertInMode(input, output, options, settings, ConversionMode::Check, lists, lines_read);
}
