#include "platform/text_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fatal_error.h"
#include "platform/interruption.h"
#include "platform/text_ops.h"

namespace {

constexpr std::size_t kReadBufferSize = 1 << 16;
constexpr char kCtrlZ = 26;
// Scratch lines are built by this program and come back whole: a
// missing-values line may have been gathered over many setup lines.
constexpr std::size_t kScratchLineKeep = std::string::npos;

}  // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string FileFailureMessage(const std::string& what, const std::string& path, int err) {
  return "*** " + what + " " + path + ": " + std::strerror(err) + " ***";
}

LineReader::~LineReader() {
  Close();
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
  if (buffer_ == nullptr) buffer_ = new char[kReadBufferSize];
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
    if (n > 0) {
      end_ = static_cast<std::size_t>(n);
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
    if (errno == EINTR) {
      ThrowIfInterrupted();
      continue;
    }
    throw FatalError(FileFailureMessage("cannot read", name_, errno));
  }
}

bool LineReader::ReadLine(std::string& line, std::size_t keep) {
  // Most lines lie whole in the buffer, within `keep`, and end in a plain
  // LF or a CR LF: one search and one copy.
  if (begin_ < end_) {
    const char* start = data_ + begin_;
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    if (nl != nullptr) {
      const std::size_t len = static_cast<std::size_t>(nl - start);
      const std::size_t take = len > 0 && start[len - 1] == '\r' ? len - 1 : len;
      if (take <= keep) {
        SetText(line, std::string_view(start, take));
        begin_ += len + 1;
        return true;
      }
    }
  }
  return ReadLineSlowly(line, keep);
}

bool LineReader::ReadLineSlowly(std::string& line, std::size_t keep) {
  line.clear();
  if (!IsOpen()) return false;
  if (begin_ == end_ && !Fill()) return false;
  bool cr_dropped = false;  // a CR held back at the keep limit or a buffer end
  bool got_any = false;
  for (;;) {
    const char* start = data_ + begin_;
    std::size_t avail = end_ - begin_;
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', avail));
    std::size_t len = nl ? static_cast<std::size_t>(nl - start) : avail;
    if (len > 0 || nl) got_any = true;
    // A CR is only a line end when the LF follows it; hold a trailing CR back
    // until the next byte is known.
    if (cr_dropped && len > 0) {
      if (line.size() < keep) line.push_back('\r');
      cr_dropped = false;
    }
    std::size_t take = len;
    bool last_is_cr = take > 0 && start[take - 1] == '\r';
    if (last_is_cr) --take;
    if (line.size() < keep) AppendText(line, std::string_view(start, std::min(take, keep - line.size())));
    if (last_is_cr) cr_dropped = true;
    if (nl) {
      begin_ += len + 1;
      return true;
    }
    begin_ = end_;
    if (!Fill()) {
      // The last line has no line end (or a Ctrl-Z ended it); a CR at its
      // very end stays part of it.
      if (cr_dropped && line.size() < keep) line.push_back('\r');
      return got_any;
    }
  }
}

LineWriter::~LineWriter() {
  Discard();
}

bool LineWriter::Open(const std::string& path) {
  Discard();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  fd_ = fd;
  name_ = path;
  buffer_.clear();
  buffer_.reserve(kFlushAt + 1024);
  struct stat made;
  unfinished_ = ::fstat(fd, &made) == 0 && S_ISREG(made.st_mode);
  device_ = made.st_dev;
  inode_ = made.st_ino;
  return true;
}

void LineWriter::Attach(int fd, const std::string& name) {
  Discard();
  fd_ = fd;
  owns_fd_ = false;
  name_ = name;
  buffer_.clear();
}

void LineWriter::Flush() {
  const char* p = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      buffer_.clear();
      throw FatalError(FileFailureMessage("cannot write", name_, err));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  buffer_.clear();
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
  unfinished_ = false;
}

void LineWriter::Discard() {
  if (fd_ >= 0 && owns_fd_) ::close(fd_);
  fd_ = -1;
  owns_fd_ = true;
  buffer_.clear();
}

void LineWriter::DiscardUnfinished() {
  Discard();
  if (!unfinished_) return;
  unfinished_ = false;
  struct stat now;
  if (::lstat(name_.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == device_ && now.st_ino == inode_) {
    ::unlink(name_.c_str());
  }
}

ScratchFile::~ScratchFile() {
  // A run that ends, or fails, has let go of every file already; this is
  // for a file used on its own (the tests): what is held is put on disk as
  // well as it goes, and nothing is reported.
  writing_ = -1;
  holding_ = false;
  writer_.Discard();
  reader_.Close();
  std::string failed;
  (void)WriteHeld(failed);
  CloseKept();
}

ScratchFile::KeptFile* ScratchFile::Find(const std::string& path) {
  for (KeptFile& k : kept_) {
    if (k.path == path) return &k;
  }
  return nullptr;
}

void ScratchFile::OpenForWriting(const std::string& path) {
  Close();
  KeptFile* k = Find(path);
  if (k == nullptr) {
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0) {
      for (const auto& [dev, ino] : protected_) {
        if (existing.st_dev == dev && existing.st_ino == ino) {
          throw FatalError("*** scratch file " + path + " would overwrite the setup or the output file ***");
        }
      }
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw FatalError(FileFailureMessage("cannot create scratch file", path, errno));
    // The reader may hold a view of a held text, which a short text keeps
    // inside its entry: room for the five names of a run is made at once,
    // and an entry is only added, or its text changed, once the reader is
    // closed.
    if (kept_.empty()) kept_.reserve(kScratchNames);
    kept_.push_back({path, fd, false, 0, false, {}});
    k = &kept_.back();
  }
  // Written over from the start, in memory while the content stays small;
  // what is left of an old content on disk behind the new is cut off when
  // the new one reaches the disk.
  k->deleted = false;
  k->holds = false;
  k->held.clear();
  writing_ = static_cast<int>(k - kept_.data());
  holding_ = true;
}

void ScratchFile::Spill() {
  KeptFile& k = kept_[static_cast<std::size_t>(writing_)];
  holding_ = false;
  if (::lseek(k.fd, 0, SEEK_SET) != 0) throw FatalError(FileFailureMessage("cannot write scratch file", k.path, errno));
  writer_.Attach(k.fd, k.path);
  writer_.Write(k.held);
  std::string().swap(k.held);
}

void ScratchFile::OpenForReading(const std::string& path) {
  Close();
  KeptFile* k = Find(path);
  if (k == nullptr) {
    if (!reader_.Open(path)) throw FatalError(FileFailureMessage("cannot open scratch file", path, errno));
    return;
  }
  // What is read is what the directory holds: a file deleted, by this run
  // or from outside, cannot be read back.
  struct stat on_disk;
  if (k->deleted) errno = ENOENT;
  if (k->deleted || ::stat(path.c_str(), &on_disk) != 0) {
    throw FatalError(FileFailureMessage("cannot open scratch file", path, errno));
  }
  if (k->holds) {
    reader_.AttachText(k->held, path);
    return;
  }
  if (::lseek(k->fd, 0, SEEK_SET) != 0) throw FatalError(FileFailureMessage("cannot open scratch file", path, errno));
  reader_.Attach(k->fd, path);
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

void ScratchFile::RemoveAll() {
  Close();
  for (KeptFile& k : kept_) k.deleted = true;
  CloseKept();
}

void ScratchFile::RemoveDeleted() {
  Close();
  std::string failed;
  // A failure leaves every file kept, for RemoveAll on the way out.
  if (const int err = WriteHeld(failed); err != 0) {
    throw FatalError(FileFailureMessage("cannot write scratch file", failed, err));
  }
  CloseKept();
}

int ScratchFile::WriteHeld(std::string& failed) {
  for (KeptFile& k : kept_) {
    if (k.deleted || !k.holds) continue;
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

void ScratchFile::CloseKept() {
  for (const KeptFile& k : kept_) {
    ::close(k.fd);
    if (k.deleted) ::unlink(k.path.c_str());
  }
  kept_.clear();
}

bool ScratchFile::ReadLine(std::string& line) {
  return reader_.ReadLine(line, kScratchLineKeep);
}

void ScratchFile::CloseOpen() {
  if (writing_ >= 0 && holding_) {
    kept_[static_cast<std::size_t>(writing_)].holds = true;
    writing_ = -1;
    holding_ = false;
  }
  if (writing_ >= 0) {
    KeptFile& k = kept_[static_cast<std::size_t>(writing_)];
    writing_ = -1;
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
