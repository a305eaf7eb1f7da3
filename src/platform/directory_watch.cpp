#include "platform/directory_watch.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Raised by the handler on every event the kernel queues for any watch of
// the process; a spurious rise only costs a lookup.
std::atomic<std::uint64_t> changes{1};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
// The watches alive (a run in the current directory keeps one; the batch's
// private directories need none), and the handler in place before the first.
int watches = 0;
struct sigaction previous_action;

extern "C" void NoteChange(int) {
  changes.fetch_add(1, std::memory_order_relaxed);
}

// Every way a name of the directory can come to lead elsewhere or nowhere;
// the run's own writes are not among them.
constexpr std::uint32_t kNameChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

bool DirectoryWatch::Start() {
  Stop();
  sigset_t blocked;
  if (::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, SIGIO) == 1) return false;
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return false;
  if (watches == 0) {
    struct sigaction action = {};
    action.sa_handler = NoteChange;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGIO, &action, &previous_action) != 0) {
      ::close(fd);
      return false;
    }
  }
  ++watches;
  fd_ = fd;
  // The signal is asked for before the watch is added, so that no change
  // after the first mark goes unsignalled.
  if (::fcntl(fd, F_SETOWN, ::getpid()) != 0 || ::fcntl(fd, F_SETFL, O_NONBLOCK | O_ASYNC) != 0 ||
      ::inotify_add_watch(fd, ".", kNameChanges | IN_ONLYDIR) < 0) {
    Stop();
    return false;
  }
  drained_at_ = changes.load(std::memory_order_relaxed);
  return true;
}

void DirectoryWatch::Stop() noexcept {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (--watches == 0) ::sigaction(SIGIO, &previous_action, nullptr);
}

std::uint64_t DirectoryWatch::Mark() {
  if (fd_ < 0) return ++unwatched_ | (std::uint64_t{1} << 63);
  const std::uint64_t now = changes.load(std::memory_order_acquire);
  // The events are read off so that the kernel's queue never fills: a full
  // queue signals no more.
  if (now != drained_at_) {
    Drain();
    if (fd_ < 0) return ++unwatched_ | (std::uint64_t{1} << 63);
  }
  return now;
}

void DirectoryWatch::Drain() noexcept {
  drained_at_ = changes.load(std::memory_order_relaxed);
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // The directory went away, or the kernel dropped the watch: from now
      // on every read-back looks its name up.
      if (event->mask & (IN_IGNORED | IN_UNMOUNT | IN_DELETE_SELF | IN_MOVE_SELF)) {
        Stop();
        return;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}
