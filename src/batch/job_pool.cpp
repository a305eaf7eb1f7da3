#include "batch/job_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>

#include "platform/interruption.h"

namespace {

// More threads than this would only wait for the disk and each other.
constexpr std::size_t kMostThreads = 512;

// Sends a signal noted while a conversion runs on the calling thread to that
// thread, every 100 ms while the conversion goes on: one that came just
// before a blocking read or write would otherwise wait with it. Between
// conversions (the hand-over writes the report) nothing is sent.
class SignalRelay {
 public:
  SignalRelay() : target_(::pthread_self()) {
    try {
      relay_ = std::thread([this] { Relay(); });
    } catch (const std::system_error&) {
      // Without it a signal is still seen at the next check.
    }
  }
  ~SignalRelay() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    changed_.notify_one();
    if (relay_.joinable()) relay_.join();
  }
  SignalRelay(const SignalRelay&) = delete;
  SignalRelay& operator=(const SignalRelay&) = delete;
  void SetConverting(bool converting) {
    std::lock_guard lock(mutex_);
    converting_ = converting;
  }

 private:
  void Relay() {
    std::unique_lock lock(mutex_);
    while (!changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return ended_; })) {
      const int signal_number = PendingInterruption();
      if (converting_ && signal_number != 0) ::pthread_kill(target_, signal_number);
    }
  }

  pthread_t target_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
  bool converting_ = false;
  std::thread relay_;
};

void RunOnThisThread(std::size_t count, const std::function<void(std::size_t)>& work,
                     const std::function<bool()>& stop, const std::function<void(std::size_t, bool started)>& done,
                     const std::function<void()>& tick) {
  SignalRelay relay;
  std::size_t i = 0;
  for (; i < count && !stop(); ++i) {
    relay.SetConverting(true);
    work(i);
    relay.SetConverting(false);
    done(i, true);
    tick();
  }
  for (; i < count; ++i) done(i, false);
}

}  // namespace

void RunJobs(std::size_t count, int jobs, const std::function<void(std::size_t)>& work,
             const std::function<bool()>& stop, const std::function<void(std::size_t, bool started)>& done,
             const std::function<void()>& tick) {
  const std::size_t threads =
      std::max<std::size_t>(1, std::min({static_cast<std::size_t>(std::max(jobs, 1)), count, kMostThreads}));
  if (threads == 1) {
    RunOnThisThread(count, work, stop, done, tick);
    return;
  }

  enum class State : unsigned char { Waiting, Running, Finished, NeverStarted };
  std::vector<State> states(count, State::Waiting);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;
  std::size_t awaited = 0;  // the index this thread hands over next
  bool stopped = false;

  auto worker = [&] {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock lock(mutex);
        if (!stopped && next < count && stop()) stopped = true;
        if (stopped || next >= count) {
          const bool wakes = next <= awaited && awaited < count;
          for (; next < count; ++next) states[next] = State::NeverStarted;
          if (wakes) changed.notify_one();
          return;
        }
        i = next++;
        states[i] = State::Running;
      }
      work(i);
      bool wakes;
      {
        std::lock_guard lock(mutex);
        states[i] = State::Finished;
        wakes = i == awaited;
      }
      // Only the index awaited wakes the hand-over; those after it are
      // found finished when it comes.
      if (wakes) changed.notify_one();
    }
  };

  std::vector<std::thread> pool;
  pool.reserve(threads);
  // The system may refuse threads (memory, a process limit): the jobs go on
  // with those it gave, or on this thread alone, before the first hand-over.
  try {
    for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(worker);
  } catch (const std::system_error&) {
  }
  if (pool.empty()) worker();

  auto ended = [&](std::size_t i) { return states[i] == State::Finished || states[i] == State::NeverStarted; };
  std::unique_lock lock(mutex);
  while (awaited < count) {
    changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return ended(awaited); });
    while (awaited < count && ended(awaited)) {
      const bool started = states[awaited] == State::Finished;
      const std::size_t i = awaited;
      lock.unlock();
      done(i, started);
      lock.lock();
      awaited = i + 1;
    }
    lock.unlock();
    // The kernel hands a signal to any one thread, most often this one; a
    // job blocked in a read or a write (a terminal, a pipe, a FIFO) sees it
    // only when it is sent to its own thread, and it is sent on every tick
    // until the job has ended.
    if (const int signal_number = PendingInterruption()) {
      for (std::thread& t : pool) ::pthread_kill(t.native_handle(), signal_number);
    }
    tick();
    lock.lock();
  }
  lock.unlock();
  for (std::thread& t : pool) t.join();
}
