#include "platform/directory_watch.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>

namespace {

// The one value a signal handler must reach, so it lives at namespace
// scope: raised by the handler on every change the kernel signals for any
// watch of the process, and when a watch starts; a spurious rise only costs
// a lookup. It starts at 1, so that a mark under a watch is never 0.
std::atomic<std::uint64_t> changes{1};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

extern "C" void NoteChange(int) {
  changes.fetch_add(1, std::memory_order_relaxed);
}

// Every way a name of the directory can come to lead elsewhere or nowhere:
// made (or linked, or renamed in), removed (or renamed out), renamed; the
// run's own writes are not among them. The directory's notification is
// dropped with its descriptor, at once (unlike an inotify instance, whose
// closing waits for the kernel).
constexpr long kNameChanges = DN_CREATE | DN_DELETE | DN_RENAME | DN_MULTISHOT;

// Puts NoteChange in place for SIGIO, unless something else of the process
// has a handler of its own there: false then, and that handler is left
// alone. NoteChange stays after the last watch, so that nothing is counted
// or saved between watches, and a notification still on its way when a
// watch ends cannot end the process. Two threads may race here: both put
// the same handler in place.
bool TakeSigio() {
  struct sigaction current;
  if (::sigaction(SIGIO, nullptr, &current) != 0) return false;
  if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == NoteChange) return true;
  if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return false;
  struct sigaction action = {};
  action.sa_handler = NoteChange;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGIO, &action, nullptr) == 0;
}

}  // namespace

bool DirectoryWatch::Start(int dir_fd) {
  Stop();
  sigset_t blocked;
  if (::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, SIGIO) == 1) return false;
  if (!TakeSigio()) return false;
  fd_ = dir_fd;
  // What changed while nothing watched went unsignalled: no mark taken
  // before this one may be trusted.
  changes.fetch_add(1, std::memory_order_relaxed);
  if (::fcntl(dir_fd, F_SETSIG, 0) != 0 || ::fcntl(dir_fd, F_NOTIFY, kNameChanges) != 0) {
    Stop();
    return false;
  }
  return true;
}

void DirectoryWatch::Stop() noexcept {
  if (fd_ < 0) return;
  (void)::fcntl(fd_, F_NOTIFY, 0);
  fd_ = -1;
}

std::uint64_t DirectoryWatch::Mark() const {
  return fd_ < 0 ? 0 : changes.load(std::memory_order_relaxed);
}
