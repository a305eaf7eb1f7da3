// Signals that end a run while it converts, acted on between lines and inside long reads and writes.
#pragma once

#include "platform/fatal_error.h"

// While a watch lives, SIGINT, SIGTERM, SIGHUP and SIGQUIT are only noted;
// the line loop asks between lines, and the files after every block they
// read or every write a signal cut short, and end the run through the usual way
// out (the unfinished output and the scratch files removed, the terminal
// given back), and the program then ends by the signal itself. The handlers
// that were in place come back when the watch ends.
class InterruptionWatch {
 public:
  InterruptionWatch();
  ~InterruptionWatch();
  InterruptionWatch(const InterruptionWatch&) = delete;
  InterruptionWatch& operator=(const InterruptionWatch&) = delete;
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

// Ends the program by `signal_number` with its default action.
[[noreturn]] void EndBySignal(int signal_number);
