#include "platform/interruption.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A pipe whose buffer is full: a write to fds[1] would wait.
bool FullPipe(int fds[2]) {
  if (::pipe(fds) != 0) return false;
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  char block[4096] = {};
  while (::write(fds[1], block, sizeof block) > 0) {
  }
  ::fcntl(fds[1], F_SETFL, 0);
  return true;
}

TEST(Interruption, AWaitForAScreenWithoutRoomEndsAtASignalFromAnyThread) {
  auto run = [] {
    ::alarm(30);  // a wait that never ends fails the test instead of holding it
    int fds[2];
    if (!FullPipe(fds)) std::_Exit(10);
    std::FILE* file = std::tmpfile();
    InterruptionWatch watch;
    if (!WaitUntilWritable(::fileno(file)) || WriteWouldWaitPastSignal(fds[1])) std::_Exit(11);
    // Sent to the process from another thread: whichever thread it lands
    // on, the wait ends.
    std::thread sender([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ::kill(::getpid(), SIGTERM);
    });
    const bool writable = WaitUntilWritable(fds[1]);
    sender.join();
    if (writable || PendingInterruption() != SIGTERM) std::_Exit(12);
    // Past the signal a file with room is still written, a full pipe not.
    if (!WaitUntilWritable(::fileno(file)) || WriteWouldWaitPastSignal(::fileno(file))) std::_Exit(13);
    if (!WriteWouldWaitPastSignal(fds[1]) || WaitUntilWritable(fds[1])) std::_Exit(14);
    std::_Exit(0);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
