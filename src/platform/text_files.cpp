#include "platform/text_files.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/fatal_error.h"
#include "platform/interruption.h"
#include "platform/text_ops.h"

namespace {

constexpr std::size_t kReadBufferSize = 1 << 16;
// Bytes behind the data in the read buffer that the search for a line end
// may look at (it reads in blocks of 16); they are zeros, or data that
// nothing else uses.
constexpr std::size_t kReadSlack = 16;
constexpr char kCtrlZ = 26;
// Scratch lines are built by this program and come back whole: a
// missing-values line may have been gathered over many setup lines, up to
// the held-text limit of 131072 characters. Eight times that bounds a
// scratch file that was changed from outside during the run.
constexpr std::size_t kScratchLineKeep = std::size_t{1} << 20;

// The way out after a failure must not fail in turn: what cannot be removed
// is only reported, on standard error.
void ReportNotRemoved(const std::string& path, int err) noexcept {
  try {
    const std::string message = FileFailureMessage("cannot remove", path, err) + "\n";
    (void)!::write(STDERR_FILENO, message.data(), message.size());
  } catch (...) {
  }
}

bool LeadsTo(const std::string& path, dev_t device, ino_t inode) {
  struct stat now;
  return ::lstat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == device && now.st_ino == inode;
}

// Removes `path` when it still leads, without a link, to the regular file
// `device` and `inode`; reports a removal that fails.
void RemoveIfStill(const std::string& path, dev_t device, ino_t inode) noexcept {
  if (path.empty() || !LeadsTo(path, device, inode)) return;
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) ReportNotRemoved(path, errno);
}

}  // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string FileFailureMessage(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

LineReader::~LineReader() {
  Close();
}

void WriteWhole(int fd, std::string_view bytes, const std::string& what, const std::string& name) {
  while (!bytes.empty()) {
    // After a signal a write may go on only where it need not wait (a report
    // on a disk is still written whole, a FIFO nobody reads ends the run),
    // and then in pieces that a pipe with room takes at once.
    const bool signalled = PendingInterruption() != 0;
    if (signalled && WriteWouldWaitPastSignal(fd)) ThrowIfInterrupted();
    const ssize_t n = ::write(fd, bytes.data(), signalled ? std::min(bytes.size(), kAtomicWrite) : bytes.size());
    if (n < 0 && errno == EINTR) {
      // A write that waits (a slow device, a full pipe) still ends at a signal.
      ThrowIfInterrupted();
      continue;
    }
    if (n < 0) throw FatalError(FileFailureMessage(what, name, errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void CopyWholeFile(int fd, const std::string& name, int target, const char* what, const std::string& target_name) {
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) {
      ThrowIfInterrupted();
      continue;
    }
    if (n < 0) throw FatalError(FileFailureMessage("cannot read", name, errno));
    if (n == 0) return;
    at += n;
    WriteWhole(target, std::string_view(buffer, static_cast<std::size_t>(n)), what, target_name);
  }
}

void CopyToStandardOutput(int fd, const std::string& name) {
  CopyWholeFile(fd, name, STDOUT_FILENO, "cannot write to", "standard output");
}

bool LineReader::Open(const std::string& path) {
  Close();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  Adopt(fd, path);
  return true;
}

void LineReader::Adopt(int fd, const std::string& name) {
  Close();
  fd_ = fd;
  name_ = name;
  if (buffer_ == nullptr) buffer_ = new char[kReadBufferSize + kReadSlack];
  data_ = buffer_;
  begin_ = end_ = 0;
  at_end_ = false;
}

void LineReader::Attach(int fd, const std::string& name) {
  Adopt(fd, name);
  owns_fd_ = false;
}

void LineReader::AttachText(std::string_view text, const std::string& name) {
  Close();
  name_ = name;
  from_text_ = true;
  data_ = text.data();
  begin_ = 0;
  // As read from a file: a Ctrl-Z ends the input.
  end_ = std::min(text.find(kCtrlZ), text.size());
  at_end_ = true;
}

void LineReader::Close() {
  if (fd_ >= 0 && owns_fd_) ::close(fd_);
  fd_ = -1;
  owns_fd_ = true;
  delete[] buffer_;
  buffer_ = nullptr;
  data_ = nullptr;
  from_text_ = false;
  begin_ = end_ = 0;
  at_end_ = true;
}

// Refills the empty buffer; false at the end of the input. A Ctrl-Z ends
// the input: the buffer is cut there and nothing more is read.
bool LineReader::Fill() {
  begin_ = end_ = 0;
  if (at_end_) return false;
  for (;;) {
    ssize_t n = ::read(fd_, buffer_, kReadBufferSize);
    // A line may be long, or never end: a signal is acted on within a block.
    ThrowIfInterrupted();
    if (n > 0) {
      end_ = static_cast<std::size_t>(n);
      std::memset(buffer_ + end_, 0, kReadSlack);
      if (const void* z = std::memchr(buffer_, kCtrlZ, end_)) {
        end_ = static_cast<std::size_t>(static_cast<const char*>(z) - buffer_);
        at_end_ = true;
      }
      return end_ > 0;
    }
    if (n == 0) {
      at_end_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    throw FatalError(FileFailureMessage("cannot read", name_, errno));
  }
}

template <bool kWatched>
bool LineReader::ReadLineInBlocks(std::string& line, std::size_t keep) {
#if defined(__SSE2__)
  // Most lines lie whole in the buffer, within `keep`, and end in a plain
  // LF or a CR LF. They are moved into `line` in blocks of 16 bytes while
  // the LF is looked for in them: one pass over their bytes. `line` has the
  // room for the blocks, and the read buffer the slack behind its data. A
  // watched line's control characters and DEL are looked for in the same
  // pass, and the marks looked up only for a line that holds one.
  constexpr std::size_t kBlock = 16;
  if (data_ == buffer_ && begin_ < end_ && line.capacity() >= kBlock + 2 && keep <= line.capacity() - kBlock - 2) {
    const char* const start = data_ + begin_;
    // An LF found later than this lies beyond the data, or ends a line too
    // long to keep whole.
    const std::size_t limit = std::min(end_ - begin_, keep + 2);
    std::size_t len = limit;
    bool control = false;
    line.resize_and_overwrite(line.capacity(), [start, limit, keep, &len, &control](char* to, std::size_t) -> std::size_t {
      const __m128i lf = _mm_set1_epi8('\n');
      for (std::size_t i = 0; i < limit; i += kBlock) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), block);
        const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
        if constexpr (kWatched) {
          // The control characters but tab and CR, and DEL.
          const __m128i below_blank = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1f)), block);
          const __m128i tab_or_cr = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\t')),
                                                 _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
          const __m128i controls =
              _mm_or_si128(_mm_andnot_si128(tab_or_cr, below_blank), _mm_cmpeq_epi8(block, _mm_set1_epi8(0x7f)));
          // The bytes of the line: those before the LF.
          const unsigned mine = found != 0 ? (1u << std::countr_zero(found)) - 1 : 0xFFFFu;
          control |= (static_cast<unsigned>(_mm_movemask_epi8(controls)) & mine) != 0;
        }
        if (found != 0) {
          len = i + static_cast<std::size_t>(std::countr_zero(found));
          break;
        }
      }
      if (len >= limit) return 0;
      const std::size_t take = len > 0 && start[len - 1] == '\r' ? len - 1 : len;
      if (take > keep) {
        len = limit;
        return 0;
      }
      return take;
    });
    if (len < limit) {
      begin_ += len + 1;
      if constexpr (kWatched) {
        if (control) LookForMarks(line);
      }
      return true;
    }
  }
#endif
  return false;
}

bool LineReader::ReadLine(std::string& line, std::size_t keep) {
  if (!watch_cut_) [[likely]] {
    return ReadLineInBlocks<false>(line, keep) || ReadLineInHand(line, keep);
  }
  cut_line_ = false;
  line_marked_ = false;
  return ReadLineInBlocks<true>(line, keep) || ReadLineInHand(line, keep);
}

void LineReader::LookForMarks(std::string_view text) {
  if (line_marked_ || marked_ == nullptr) return;
  line_marked_ = std::any_of(text.begin(), text.end(), [this](char c) { return (*marked_)[static_cast<unsigned char>(c)]; });
}

bool LineReader::ReadLineInHand(std::string& line, std::size_t keep) {
  // Where the line lies whole in the bytes in hand, within `keep`: one
  // search and one copy.
  if (begin_ < end_) {
    const char* start = data_ + begin_;
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    if (nl != nullptr) {
      const std::size_t len = static_cast<std::size_t>(nl - start);
      const std::size_t take = len > 0 && start[len - 1] == '\r' ? len - 1 : len;
      if (take <= keep) {
        SetText(line, std::string_view(start, take));
        begin_ += len + 1;
        if (watch_cut_) LookForMarks(line);
        return true;
      }
    }
  }
  return ReadLineSlowly(line, keep);
}

void LineReader::NoteDropped(std::string_view text, std::size_t at) {
  constexpr std::string_view kBlanks = " \t\r\f";
  if (!cut_line_) {
    cut_line_ = true;
    cut_.last_nonblank = 0;
    cut_.first_text = 0;
    cut_.text.clear();
  }
  const std::size_t last = text.find_last_not_of(kBlanks);
  if (last != std::string_view::npos) cut_.last_nonblank = at + last + 1;
  // The text begins at the first byte not a blank past the watched column.
  std::size_t from = 0;
  if (cut_.first_text == 0) {
    from = at < watch_from_ ? std::min(watch_from_ - at, text.size()) : 0;
    const std::size_t first = text.find_first_not_of(kBlanks, from);
    if (first != std::string_view::npos) {
      cut_.first_text = at + first + 1;
      from = first;
    } else {
      from = text.size();
    }
  }
  if (cut_.first_text != 0 && cut_.text.size() < LineCut::kTextRoom) {
    cut_.text.append(text.substr(from, LineCut::kTextRoom - cut_.text.size()));
  }
  LookForMarks(text);
}

bool LineReader::ReadLineSlowly(std::string& line, std::size_t keep) {
  line.clear();
  if (!IsOpen()) return false;
  if (begin_ == end_ && !Fill()) return false;
  bool cr_dropped = false;  // a CR held back at the keep limit or a buffer end
  bool got_any = false;
  std::size_t seen = 0;  // the line's bytes so far, kept or not
  // The line's bytes `text`, which come after `seen` of them.
  auto take_bytes = [&](std::string_view text) {
    if (line.size() < keep) {
      const std::string_view kept = text.substr(0, keep - line.size());
      AppendText(line, kept);
      if (watch_cut_) LookForMarks(kept);
    }
    if (watch_cut_ && seen + text.size() > keep) [[unlikely]] {
      const std::size_t from = seen < keep ? keep - seen : 0;
      NoteDropped(text.substr(from), seen + from);
    }
    seen += text.size();
  };
  for (;;) {
    const char* start = data_ + begin_;
    std::size_t avail = end_ - begin_;
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', avail));
    std::size_t len = nl ? static_cast<std::size_t>(nl - start) : avail;
    if (len > 0 || nl) got_any = true;
    // A CR is only a line end when the LF follows it; hold a trailing CR back
    // until the next byte is known.
    if (cr_dropped && len > 0) {
      take_bytes("\r");
      cr_dropped = false;
    }
    std::size_t take = len;
    bool last_is_cr = take > 0 && start[take - 1] == '\r';
    if (last_is_cr) --take;
    take_bytes(std::string_view(start, take));
    if (last_is_cr) cr_dropped = true;
    if (nl) {
      begin_ += len + 1;
      cut_.length = seen;
      return true;
    }
    begin_ = end_;
    if (!Fill()) {
      // The last line has no line end (or a Ctrl-Z ended it); a CR at its
      // very end stays part of it.
      if (cr_dropped) take_bytes("\r");
      cut_.length = seen;
      return got_any;
    }
  }
}

LineWriter::~LineWriter() {
  Discard();
  delete[] buffer_;
}

bool LineWriter::Open(const std::string& path) {
  Discard();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  fd_ = fd;
  name_ = path;
  used_ = 0;
  // The file the open reached, whatever links led there: the one to remove
  // should the run not finish it.
  struct stat made = {};
  unfinished_ = ::fstat(fd, &made) == 0 && S_ISREG(made.st_mode);
  device_ = made.st_dev;
  inode_ = made.st_ino;
  reached_.clear();
  if (unfinished_) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr && LeadsTo(resolved, device_, inode_)) reached_ = resolved;
  }
  return true;
}

void LineWriter::Attach(int fd, const std::string& name) {
  Discard();
  fd_ = fd;
  owns_fd_ = false;
  name_ = name;
  used_ = 0;
}

void LineWriter::PutSlowly(std::string_view text, std::size_t ends) {
  if (buffer_ == nullptr) {
    buffer_ = new char[kRoom];
    room_ = kRoom;
  }
  constexpr std::string_view kLineEnd = "\r\n";
  const std::size_t n = text.size() + ends;
  if (n <= room_ - used_) {
    Put(text, ends);
    return;
  }
  // Too long for the room left: what the buffer holds goes first, then the
  // text itself.
  Flush();
  if (n <= room_) {
    Put(text, ends);
    return;
  }
  WriteWhole(fd_, text, "cannot write", name_);
  WriteWhole(fd_, kLineEnd.substr(0, ends), "cannot write", name_);
}

void LineWriter::Flush() {
  const std::size_t used = used_;
  // Emptied also when the write fails: nothing is written twice.
  used_ = 0;
  WriteWhole(fd_, std::string_view(buffer_, used), "cannot write", name_);
}

void LineWriter::Close() {
  if (fd_ < 0) return;
  Flush();
  int fd = fd_;
  fd_ = -1;
  if (!owns_fd_) {
    owns_fd_ = true;
    return;
  }
  if (::close(fd) != 0) throw FatalError(FileFailureMessage("cannot close", name_, errno));
}

void LineWriter::Discard() noexcept {
  if (fd_ >= 0 && owns_fd_) ::close(fd_);
  fd_ = -1;
  owns_fd_ = true;
  used_ = 0;
}

void LineWriter::DiscardUnfinished() noexcept {
  if (unfinished_) {
    // Emptied first: another hard link to the file must not keep an output
    // cut short either. The run emptied it when it opened it.
    int fd = fd_ >= 0 && owns_fd_ ? fd_ : -1;
    int reopened = -1;
    if (fd < 0 && !reached_.empty()) {
      reopened = ::open(reached_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      fd = reopened;
    }
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device_ && st.st_ino == inode_) {
      (void)::ftruncate(fd, 0);
    }
    if (reopened >= 0) ::close(reopened);
  }
  Discard();
  if (!unfinished_) return;
  unfinished_ = false;
  RemoveIfStill(reached_, device_, inode_);
}

ScratchFile::~ScratchFile() {
  // A run that ends, or fails, has let go of every file already; this is
  // for a file used on its own (the tests): what is held is put on disk as
  // well as it goes, and nothing is reported.
  DropOpen();
  std::string failed;
  (void)WriteHeld(failed);
  Release();
}

void ScratchFile::DropOpen() noexcept {
  writing_ = nullptr;
  holding_ = false;
  writer_.Discard();
  reader_.Close();
}

ScratchFile::KeptFile* ScratchFile::Find(const std::string& path) {
  for (KeptFile& k : kept_) {
    if (k.path == path) return &k;
  }
  return nullptr;
}

// A scratch name may only ever lead to a regular file of this run's own:
// the file is opened without following a link and without being emptied,
// checked, and locked against another run in the same directory; only then
// may it be emptied. Anything else at the name is left exactly as it was.
ScratchFile::KeptFile& ScratchFile::Keep(const std::string& path, bool create) {
  kept_.push_back(Opened(path, create));
  return kept_.back();
}

ScratchFile::KeptFile ScratchFile::Opened(const std::string& path, bool create) const {
  const char* failure = create ? "cannot create scratch file" : "cannot open scratch file";
  // Between the open and the lock, the run that held the file last may have
  // removed its name: then the name is opened afresh.
  for (int attempt = 0;; ++attempt) {
    // Refused before it is opened: opening a device may act on it.
    struct stat named;
    if (::lstat(path.c_str(), &named) == 0) {
      if (S_ISLNK(named.st_mode)) throw FatalError("scratch file " + path + " is a link");
      // A directory fails to open, as it always did, without being touched.
      if (!S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode)) {
        throw FatalError("scratch file " + path + " is not a regular file");
      }
    }
    const int flags = O_RDWR | (create ? O_CREAT : 0) | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    // The run's own: nobody else may write into its lists.
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0 && errno == ELOOP) throw FatalError("scratch file " + path + " is a link");
    // A socket, or a device without its driver, cannot be opened at all.
    if (fd < 0 && errno == ENXIO) throw FatalError("scratch file " + path + " is not a regular file");
    if (fd < 0) throw FatalError(FileFailureMessage(failure, path, errno));
    struct stat st;
    const char* refusal = nullptr;
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      throw FatalError(FileFailureMessage(failure, path, err));
    }
    for (const auto& [dev, ino] : protected_) {
      if (st.st_dev == dev && st.st_ino == ino) refusal = "would overwrite the setup or the output file";
    }
    if (refusal == nullptr && !S_ISREG(st.st_mode)) refusal = "is not a regular file";
    if (refusal == nullptr && st.st_nlink != 1) refusal = "is a link";
    if (refusal == nullptr && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      refusal = "is in use by another conversion in this directory";
    }
    if (refusal != nullptr) {
      ::close(fd);
      throw FatalError("scratch file " + path + " " + refusal);
    }
    // Read again under the lock: the run that held it last may have
    // written it, or removed its name, in between.
    if (::fstat(fd, &st) != 0 || !LeadsTo(path, st.st_dev, st.st_ino)) {
      ::close(fd);
      if (attempt < 8) continue;
      throw FatalError("scratch file " + path + " is in use by another conversion in this directory");
    }
    return {path, fd, st.st_dev, st.st_ino, false, static_cast<long long>(st.st_size), false, {}};
  }
}

void ScratchFile::OpenForWriting(const std::string& path) {
  Close();
  KeptFile* k = Find(path);
  if (k == nullptr && private_directory_) {
    // Made on disk only should its content outgrow memory.
    k = &kept_.emplace_back(KeptFile{path, -1, 0, 0, false, 0, false, {}});
  } else if (k == nullptr) {
    k = &Keep(path, true);
    // A file of this name that an earlier run left is emptied and reused.
    if (k->size > 0 && ::ftruncate(k->fd, 0) != 0) {
      throw FatalError(FileFailureMessage("cannot create scratch file", path, errno));
    }
    k->size = 0;
  }
  // Written over from the start, in memory while the content stays small;
  // what is left of an old content on disk behind the new is cut off when
  // the new one reaches the disk.
  k->deleted = false;
  k->holds = false;
  k->held.clear();
  writing_ = k;
  holding_ = true;
}

void ScratchFile::Spill() {
  KeptFile& k = *writing_;
  holding_ = false;
  if (k.fd < 0) {
    KeptFile made = Opened(k.path, true);
    k.fd = made.fd;
    k.device = made.device;
    k.inode = made.inode;
    k.size = made.size;
  }
  if (::lseek(k.fd, 0, SEEK_SET) != 0) throw FatalError(FileFailureMessage("cannot write scratch file", k.path, errno));
  writer_.Attach(k.fd, k.path);
  writer_.Write(k.held);
  std::string().swap(k.held);
}

void ScratchFile::OpenForReading(const std::string& path) {
  Close();
  KeptFile* k = Find(path);
  if (k == nullptr) {
    // Left by an earlier run: read through the same checked descriptor.
    k = &Keep(path, false);
  } else if (k->deleted || (k->fd < 0 && !k->holds) || (k->fd >= 0 && !StillNamed(*k))) {
    // What is read is what the directory holds: a file deleted, by this run
    // or from outside, cannot be read back.
    throw FatalError(FileFailureMessage("cannot open scratch file", path, ENOENT));
  }
  if (k->holds) {
    reader_.AttachText(k->held, path);
    return;
  }
  if (::lseek(k->fd, 0, SEEK_SET) != 0) throw FatalError(FileFailureMessage("cannot open scratch file", path, errno));
  reader_.Attach(k->fd, path);
}

bool ScratchFile::StillNamed(KeptFile& k) {
  const std::uint64_t mark = watch_.Mark();
  if (mark != 0 && mark == k.looked_up) return true;
  if (!LeadsTo(k.path, k.device, k.inode)) return false;
  k.looked_up = mark;
  return true;
}

void ScratchFile::Protect(int fd) {
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0) protected_.emplace_back(st.st_dev, st.st_ino);
}

void ScratchFile::Delete(const std::string& path) {
  // A held content stays until the file is written again: it may be being
  // read.
  if (KeptFile* k = Find(path)) {
    k->deleted = true;
    k->holds = false;
  }
}

void ScratchFile::RemoveAll() noexcept {
  // Nothing is flushed: what was being written goes with its file.
  for (KeptFile& k : kept_) k.deleted = true;
  Release();
}

void ScratchFile::RemoveDeleted() {
  Close();
  std::string failed;
  // A failure leaves every file kept, for RemoveAll on the way out.
  if (const int err = WriteHeld(failed); err != 0) {
    throw FatalError(FileFailureMessage("cannot write scratch file", failed, err));
  }
  // The lists that outlast the run stay open and locked until Release:
  // should the run still fail, RemoveAll removes them too.
  std::erase_if(kept_, [](const KeptFile& k) {
    if (k.deleted) Remove(k);
    return k.deleted;
  });
}

void ScratchFile::Release() noexcept {
  // RemoveDeleted has closed what was open; nothing is left to flush.
  DropOpen();
  CloseKept();
  UnlockDirectory();
}

void ScratchFile::LockDirectory(const std::string& dir) {
  UnlockDirectory();
  if (private_directory_) return;
  const std::string path = dir.empty() ? "." : dir;
  // A directory that cannot be opened is locked by nobody: a scratch file
  // that the run needs there fails to be made, with its own message. A file
  // system without locks leaves each scratch file's own check.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    throw FatalError("scratch files in " + (dir.empty() ? std::string("this directory") : dir) +
                     " are in use by another conversion");
  }
  directory_lock_ = fd;
  // Scratch names with a directory part are looked up every time: a
  // directory on their way may be renamed.
  if (dir.empty()) watch_.Start(fd);
}

void ScratchFile::UnlockDirectory() noexcept {
  watch_.Stop();
  if (directory_lock_ >= 0) ::close(directory_lock_);
  directory_lock_ = -1;
}

int ScratchFile::WriteHeld(std::string& failed) {
  for (KeptFile& k : kept_) {
    // A private directory's content that never left memory goes with it.
    if (k.deleted || !k.holds || k.fd < 0) continue;
    const char* p = k.held.data();
    std::size_t left = k.held.size();
    off_t at = 0;
    while (left > 0) {
      ssize_t n = ::pwrite(k.fd, p, left, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int err = errno;
        failed = k.path;
        return err;
      }
      p += n;
      at += n;
      left -= static_cast<std::size_t>(n);
    }
    const auto size = static_cast<long long>(k.held.size());
    if (size < k.size && ::ftruncate(k.fd, static_cast<off_t>(size)) != 0) {
      const int err = errno;
      failed = k.path;
      return err;
    }
    k.size = size;
    k.holds = false;
    std::string().swap(k.held);
  }
  return 0;
}

void ScratchFile::Remove(const KeptFile& k) noexcept {
  // Removed while still locked, so that no other run can have taken the
  // file up in between; and only while the name leads to this run's file.
  if (k.fd < 0) return;
  if (k.deleted) RemoveIfStill(k.path, k.device, k.inode);
  ::close(k.fd);
}

void ScratchFile::CloseKept() noexcept {
  for (const KeptFile& k : kept_) Remove(k);
  kept_.clear();
}

bool ScratchFile::ReadLine(std::string& line) {
  return reader_.ReadLine(line, kScratchLineKeep);
}

void ScratchFile::CloseOpen() {
  if (writing_ != nullptr && holding_) {
    writing_->holds = true;
    writing_ = nullptr;
    holding_ = false;
  }
  if (writing_ != nullptr) {
    KeptFile& k = *writing_;
    writing_ = nullptr;
    writer_.Close();
    off_t written = ::lseek(k.fd, 0, SEEK_CUR);
    if (written < 0 || (written < k.size && ::ftruncate(k.fd, written) != 0)) {
      throw FatalError(FileFailureMessage("cannot write scratch file", k.path, errno));
    }
    k.size = written;
  }
  writer_.Close();
  reader_.Close();
}
