#include "platform/interruption.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static_assert(kAtomicWrite <= PIPE_BUF);
static_assert(std::size(kWatchedSignals) == 4, "InterruptionWatch keeps one previous handler a signal");

// Written by a handler on whichever thread the signal lands and read by
// every conversion a batch runs side by side: a lock-free atomic is safe
// for both.
std::atomic<int> pending_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The thread that began the watch: set before the handlers are installed.
pthread_t watching_thread;

extern "C" void NoteSignal(int signal_number, siginfo_t* info, void*) {
  const int saved_errno = errno;
  pending_signal.store(signal_number, std::memory_order_relaxed);
  // A signal this process sent to one of its threads (the jobs pass one on
  // to a job that waits) stays where it was sent.
  const bool sent_here = info != nullptr && info->si_code == SI_TKILL && info->si_pid == ::getpid();
  if (!sent_here && !::pthread_equal(::pthread_self(), watching_thread)) {
    ::pthread_kill(watching_thread, signal_number);
  }
  errno = saved_errno;
}

sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kWatchedSignals) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

InterruptionWatch::InterruptionWatch() {
  pending_signal.store(0, std::memory_order_relaxed);
  watching_thread = ::pthread_self();
  struct sigaction action = {};
  action.sa_sigaction = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a blocked read returns and is asked again
  for (std::size_t i = 0; i < std::size(kWatchedSignals); ++i) {
    ::sigaction(kWatchedSignals[i], &action, &previous_actions_[i]);
  }
}

InterruptionWatch::~InterruptionWatch() {
  for (std::size_t i = 0; i < std::size(kWatchedSignals); ++i) {
    ::sigaction(kWatchedSignals[i], &previous_actions_[i], nullptr);
  }
}

int PendingInterruption() {
  return pending_signal.load(std::memory_order_relaxed);
}

bool WaitUntilWritable(int fd) {
  // The signals are held back from this thread until ppoll lets them in, so
  // that one coming between the question and the wait still ends the wait.
  const sigset_t watched = WatchedSignals();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &watched, &previous);
  bool writable;
  for (;;) {
    // Past a signal only a screen that has room now is written.
    if (PendingInterruption() != 0) {
      writable = !WriteWouldWaitPastSignal(fd);
      break;
    }
    pollfd p = {fd, POLLOUT, 0};
    const int n = ::ppoll(&p, 1, nullptr, &previous);
    // Ready, or gone (the write then tells its error), or a descriptor poll
    // cannot tell about: the write is let try.
    if (n > 0 || (n < 0 && errno != EINTR)) {
      writable = true;
      break;
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return writable;
}

bool WriteWouldWaitPastSignal(int fd) {
  if (PendingInterruption() == 0) return false;
  pollfd p = {fd, POLLOUT, 0};
  return ::poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0;
}

Interrupted::Interrupted(int signal_number)
    : FatalError("run ended by signal " + std::to_string(signal_number)), signal_number_(signal_number) {}

void EndBySignal(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal_number);
  std::_Exit(128 + signal_number);
}
