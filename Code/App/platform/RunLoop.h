#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "platform/MainThread.h"

namespace velmora::platform {

// A queue of posted functions plus timers, run by the thread that created it. Creating one
// installs it as the main-thread backend of that thread; destroying it uninstalls it and
// discards what is still queued.
//
// Posted functions run in order; due timers run in order of their due time (then of their
// ids). When both are waiting they take turns, so neither starves the other. A repeating timer
// is rescheduled from its due time, skipping the periods it missed. stop() ends whichever of
// run(), runUntil() and runFor() is running, or the next one to start.
class RunLoop final : public MainThreadBackend {
 public:
  RunLoop();
  ~RunLoop() override;
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Runs posted functions and due timers until stop() is called.
  void run();
  // Runs until done() is true (checked after every function or timer, and every 10 ms while
  // idle, so it may watch what other threads change) or the timeout passed; returns done()'s
  // last value.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Runs for the given time, serving posts and timers.
  void runFor(std::chrono::milliseconds duration);
  void stop();  // any thread

  void post(std::function<void()> fn) override;
  std::uint64_t scheduleTimer(std::chrono::milliseconds interval, bool repeating,
                              std::function<void()> fn) override;
  void cancelTimer(std::uint64_t id) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    Clock::time_point due;
    std::chrono::milliseconds interval;
    bool repeating;
    std::function<void()> fn;
  };
  bool runOnce(Clock::time_point deadline);  // false when the deadline passed or stopped

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;  // guarded by mutex_
  std::map<std::uint64_t, Timer> timers_;    // guarded by mutex_
  std::uint64_t nextTimerId_ = 1;            // guarded by mutex_
  bool stopRequested_ = false;               // guarded by mutex_
  bool timerServedLast_ = false;             // guarded by mutex_; alternates posts and timers
};

}  // namespace velmora::platform
