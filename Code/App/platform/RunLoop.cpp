/*
 * Serves posted functions and timers one at a time for the thread that runs the loop. run(),
 * runUntil() and runFor() all loop over runOnce(), which takes a due timer or the oldest post and
 * runs it unlocked, or sleeps on wake_ until there may be something to do. mutex_ guards the
 * queue, the timers and the stop flag; post(), scheduleTimer() and stop() change them under it and
 * wake the sleeper.
 */
#include "platform/RunLoop.h"

#include <algorithm>
#include <exception>

#include "platform/DebugLog.h"

namespace velmora::platform {
namespace {

// Keeps time points far from overflow: no wait or timer interval is longer than a century.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24 * 365 * 100);
constexpr std::chrono::milliseconds kDonePollInterval(10);

std::chrono::milliseconds clampedInterval(std::chrono::milliseconds interval) {
  if (interval < std::chrono::milliseconds::zero()) return std::chrono::milliseconds::zero();
  return interval > kLongestWait ? kLongestWait : interval;
}

void runGuarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    DLog("exception in a run-loop function: %@", e.what());
  } catch (...) {
    DLog("unknown exception in a run-loop function");
  }
}

}  // namespace

RunLoop::RunLoop() { MainThread::install(this); }

RunLoop::~RunLoop() { MainThread::uninstall(this); }

void RunLoop::run() {
  // With no deadline to pass, runOnce() returns false only for a stop request, which is then
  // cleared so that it does not end the next run too.
  while (runOnce(Clock::time_point::max())) {
  }
  std::lock_guard lock(mutex_);
  stopRequested_ = false;
}

// A 25 ms timeout with nothing to do is waited out in slices ending at about 10, 20 and 25 ms.
// done() is called once more at the end, even after it returned true, so it must bear repeated
// calls.
bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + clampedInterval(timeout);
  while (!done()) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) break;
    // Waking up now and then lets done() watch what other threads change, not only posts.
    if (!runOnce(std::min(deadline, now + kDonePollInterval))) {
      // False means either that the slice ran out or that a stop came; only the flag tells them
      // apart.
      std::lock_guard lock(mutex_);
      if (stopRequested_) break;
    }
  }
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = false;
  }
  return done();
}

void RunLoop::runFor(std::chrono::milliseconds duration) {
  const Clock::time_point deadline = Clock::now() + clampedInterval(duration);
  while (Clock::now() < deadline && runOnce(deadline)) {
  }
  std::lock_guard lock(mutex_);
  stopRequested_ = false;
}

void RunLoop::stop() {
  std::lock_guard lock(mutex_);
  stopRequested_ = true;
  wake_.notify_all();
}

void RunLoop::post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(fn));
  wake_.notify_all();
}

std::uint64_t RunLoop::scheduleTimer(std::chrono::milliseconds interval, bool repeating,
                                     std::function<void()> fn) {
  interval = clampedInterval(interval);
  // A repeating timer of no interval would never let anything else run.
  if (repeating && interval == std::chrono::milliseconds::zero())
    interval = std::chrono::milliseconds(1);
  std::lock_guard lock(mutex_);
  const std::uint64_t id = nextTimerId_++;
  timers_.emplace(id, Timer{Clock::now() + interval, interval, repeating, std::move(fn)});
  wake_.notify_all();  // the new timer may be due before the current wait ends
  return id;
}

void RunLoop::cancelTimer(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  timers_.erase(id);
}

bool RunLoop::runOnce(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopRequested_) return false;
    const Clock::time_point now = Clock::now();

    auto earliest = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (earliest == timers_.end() || it->second.due < earliest->second.due) earliest = it;
    }
    const bool timerDue = earliest != timers_.end() && earliest->second.due <= now;
    const bool postWaiting = !queue_.empty();

    std::function<void()> work;
    if (timerDue && (!postWaiting || !timerServedLast_)) {
      Timer& timer = earliest->second;
      if (timer.repeating) {
        timer.due += timer.interval;
        // Due at 100 with interval 10 and run at 135: due is now 110, and (135 - 110) / 10 + 1 = 3
        // more periods make it 140, the first due time after now. scheduleTimer() keeps a
        // repeating interval at 1 ms or more, so this never divides by zero.
        if (timer.due <= now)
          timer.due += ((now - timer.due) / timer.interval + 1) * timer.interval;
        // A copy: the callback may cancel its own timer, which destroys the stored function.
        work = timer.fn;
      } else {
        work = std::move(timer.fn);
        timers_.erase(earliest);
      }
      timerServedLast_ = true;
    } else if (postWaiting) {
      work = std::move(queue_.front());
      queue_.pop_front();
      timerServedLast_ = false;
    }
    if (work) {
      // The function may post, schedule, cancel or stop, each of which locks mutex_; holding it
      // here would deadlock.
      lock.unlock();
      runGuarded(work);
      return true;
    }

    // Tested only after looking for work, so something already due still runs when the deadline
    // has passed.
    if (now >= deadline) return false;
    Clock::time_point wakeAt = deadline;
    if (earliest != timers_.end() && earliest->second.due < wakeAt) wakeAt = earliest->second.due;
    if (wakeAt == Clock::time_point::max()) {
      wake_.wait(lock);
    } else {
      wake_.wait_until(lock, wakeAt);
    }
  }
}

}  // namespace velmora::platform
