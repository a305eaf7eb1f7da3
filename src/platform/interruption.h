// Signals that end a run while it converts, acted on between lines and inside long reads and writes.
#pragma once

#include <signal.h>

#include <cstddef>

#include "platform/fatal_error.h"

// While a watch lives, SIGINT, SIGTERM, SIGHUP and SIGQUIT are only noted;
// the line loop asks between lines, and the files after every block they
// read or every write a signal cut short, and end the run through the usual way
// out (the unfinished output and the scratch files removed, the terminal
// given back), and the program then ends by the signal itself. A signal
// from outside that lands on another thread is passed on to the thread
// that began the watch, so that a read, write or open it waits in ends at
// once. The handlers that were in place come back when the watch ends.
class InterruptionWatch {
 public:
  InterruptionWatch();
  ~InterruptionWatch();
  InterruptionWatch(const InterruptionWatch&) = delete;
  InterruptionWatch& operator=(const InterruptionWatch&) = delete;

 private:
  // The handlers in place before, of SIGINT, SIGTERM, SIGHUP and SIGQUIT.
  struct sigaction previous_actions_[4];
};

// The signal noted since the watch began, or 0.
int PendingInterruption();

// Thrown where the run asks and a signal was noted.
class Interrupted : public FatalError {
 public:
  explicit Interrupted(int signal_number);
  int signal_number() const { return signal_number_; }

 private:
  int signal_number_;
};

// Throws Interrupted when a signal is pending.
inline void ThrowIfInterrupted() {
  if (int signal_number = PendingInterruption()) throw Interrupted(signal_number);
}

// Waits until a write of at most kAtomicWrite bytes to `fd` would not
// wait, and returns true; once a signal is pending (also one noted before
// the call) it waits no more and returns whether `fd` has room now, so that
// a screen nobody reads never holds the run past a signal.
bool WaitUntilWritable(int fd);

// A write this long or shorter into a pipe that has room goes whole, without
// waiting (PIPE_BUF).
inline constexpr std::size_t kAtomicWrite = 4096;

// True when a signal is pending and `fd` cannot take a write at once: a
// write after a signal must not wait for a reader that may never come. A
// regular file can always take one.
bool WriteWouldWaitPastSignal(int fd);

// Ends the program by `signal_number` with its default action.
[[noreturn]] void EndBySignal(int signal_number);
