#include "platform/interruption.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Written by a handler on whichever thread the signal lands and read by
// every conversion a batch runs side by side: a lock-free atomic is safe
// for both.
std::atomic<int> pending_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction previous_actions[std::size(kWatchedSignals)];

extern "C" void NoteSignal(int signal_number) {
  pending_signal.store(signal_number, std::memory_order_relaxed);
}

}  // namespace

InterruptionWatch::InterruptionWatch() {
  pending_signal.store(0, std::memory_order_relaxed);
  struct sigaction action = {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns and is asked again
  for (std::size_t i = 0; i < std::size(kWatchedSignals); ++i) {
    ::sigaction(kWatchedSignals[i], &action, &previous_actions[i]);
  }
}

InterruptionWatch::~InterruptionWatch() {
  for (std::size_t i = 0; i < std::size(kWatchedSignals); ++i) {
    ::sigaction(kWatchedSignals[i], &previous_actions[i], nullptr);
  }
}

int PendingInterruption() {
  return pending_signal.load(std::memory_order_relaxed);
}

Interrupted::Interrupted(int signal_number)
    : FatalError("*** run ended by signal " + std::to_string(signal_number) + " ***"), signal_number_(signal_number) {}

void EndBySignal(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal_number);
  std::_Exit(128 + signal_number);
}
