#include "batch/scratch_directories.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/fatal_error.h"

namespace {

// Removes what a conversion left in `path` (its lists that outgrew
// memory, plain files only); 0 or the error number.
int Empty(const std::string& path) noexcept {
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

}  // namespace

std::string ScratchDirectories::Take() {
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

void ScratchDirectories::Give(std::string path) {
  if (Empty(path) != 0) return;
  std::lock_guard lock(mutex_);
  free_.push_back(std::move(path));
}

std::vector<std::string> ScratchDirectories::RemoveAll() noexcept {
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

TakenScratch::~TakenScratch() {
  try {
    from_.Give(std::move(path_));
  } catch (...) {
    // Not kept for another conversion: removed at the end of the run.
  }
}
