#include "batch/list_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fatal_error.h"
#include "platform/interruption.h"
#include "platform/screen_lines.h"

namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The name that `path` leads to through its links, followed one at a time
// (a link that leads nowhere leads to the name it holds): `path` itself
// when it is no link. Empty, with errno set, for a loop.
std::string LinkTarget(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), target, sizeof target);
    if (n < 0 || static_cast<std::size_t>(n) == sizeof target) return at;
    const std::string text(target, static_cast<std::size_t>(n));
    at = text.starts_with('/') ? text : DirectoryOf(at) + "/" + text;
  }
  errno = ELOOP;
  return {};
}

}  // namespace

void ListFile::Open(const std::string& path, const std::string& what, mode_t mode) {
  Discard();
  what_ = what;
  path_ = path;
  const auto failure = [&](int err) {
    return FatalError("cannot create " + what_ + " " + path_ + ": " + std::strerror(err));
  };
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  // The standard output or error by another name (/dev/stdout): written
  // where the stream stands, as the lines written to it.
  for (int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open_st;
    if (exists && ::fstat(stream, &open_st) == 0 && open_st.st_dev == st.st_dev && open_st.st_ino == st.st_ino) {
      fd_ = ::fcntl(stream, F_DUPFD_CLOEXEC, 0);
      if (fd_ < 0) throw failure(errno);
      writer_.Attach(fd_, path);
      return;
    }
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // Opening a FIFO waits for its reader: a signal still ends the wait.
    while ((fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR) ThrowIfInterrupted();
    if (fd_ < 0) throw failure(errno);
    writer_.Attach(fd_, path);
    return;
  }
  target_ = LinkTarget(path);
  if (target_.empty()) throw failure(errno);
  std::string pattern = DirectoryOf(target_) + "/.korvanel-XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) throw failure(errno);
  temporary_ = pattern;
  // A list that replaces one keeps its permission bits: a private report
  // stays private.
  if (exists) mode = st.st_mode & 07777;
  if (::fchmod(fd_, mode) != 0) {
    const int err = errno;
    Discard();
    throw failure(err);
  }
  writer_.Attach(fd_, path);
}

void ListFile::Commit() {
  if (!IsOpen()) return;
  try {
    writer_.Close();
  } catch (const FatalError&) {
    Discard();
    throw;
  }
  if (::close(std::exchange(fd_, -1)) != 0) {
    const int err = errno;
    Discard();
    throw FatalError("cannot write " + what_ + " " + path_ + ": " + std::strerror(err));
  }
  if (temporary_.empty()) return;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    Discard();
    throw FatalError("cannot create " + what_ + " " + path_ + ": " + std::strerror(err));
  }
  temporary_.clear();
}

void ListFile::Discard() noexcept {
  writer_.Discard();
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (temporary_.empty()) return;
  if (::unlink(temporary_.c_str()) != 0 && errno != ENOENT) {
    const int err = errno;
    try {
      ScreenLines::ForStream(stderr).Line("korvanel: cannot remove " + temporary_ + ": " + std::strerror(err));
    } catch (...) {
    }
  }
  temporary_.clear();
}
