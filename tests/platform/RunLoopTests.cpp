/*
 * Drives RunLoop and the MainThread functions that hand work to it. Constructing a RunLoop makes
 * it the target of MainThread::post and the timers, and destroying it gives that role back to the
 * loop before it. The test thread is the loop thread: queued callbacks run only while it is inside
 * runUntil, runFor or run, which is why plain locals can be shared with them. Worker threads use
 * atomics or rely on postAndWait for ordering.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/DebugLog.h"
#include "platform/MainThread.h"
#include "platform/RunLoop.h"

namespace velmora::platform {
namespace {

using std::chrono::milliseconds;

// Long enough never to be reached on a loaded machine; the tests wait for events, not time.
constexpr milliseconds kPatience(30000);

TEST(RunLoop, PostsFromAnotherThreadRunInOrderOnTheLoopThread) {
  // Has to exist before the poster starts: without a loop installed, the posts would run at once
  // on the poster's own thread.
  RunLoop loop;
  std::vector<int> order;  // touched only on the loop thread
  std::atomic<bool> allOnLoopThread{true};
  const auto loopThread = std::this_thread::get_id();
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) {
      // The index is captured by value because the loop variable changes before the post runs.
      MainThread::post([&, i] {
        if (std::this_thread::get_id() != loopThread) allOnLoopThread = false;
        order.push_back(i);
      });
    }
  });
  // The condition is evaluated on the loop thread, so it may read order without a lock.
  EXPECT_TRUE(loop.runUntil([&] { return order.size() == 100; }, kPatience));
  poster.join();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(i, order[i]);
  EXPECT_TRUE(allOnLoopThread);
}

TEST(RunLoop, PostAndWaitFromAnotherThreadReturnsAfterTheLoopRanIt) {
  RunLoop loop;
  int value = 0;  // written on the loop thread, read by the worker after postAndWait
  std::atomic<bool> workerSawValue{false};
  std::atomic<bool> workerDone{false};
  std::atomic<bool> ranOnLoopThread{false};
  const auto loopThread = std::this_thread::get_id();
  std::thread worker([&] {
    EXPECT_FALSE(MainThread::isMainThread());
    MainThread::postAndWait([&] {
      ranOnLoopThread = std::this_thread::get_id() == loopThread;
      value = 42;
    });
    workerSawValue = value == 42;
    workerDone = true;
  });
  // The loop has to run before the join: the worker is blocked in postAndWait until its function
  // has run here, so joining first would deadlock.
  EXPECT_TRUE(loop.runUntil([&] { return workerDone.load(); }, kPatience));
  worker.join();
  EXPECT_TRUE(workerSawValue);
  EXPECT_TRUE(ranOnLoopThread);
}

TEST(RunLoop, PostAndWaitOnTheMainThreadRunsAtOnce) {
  RunLoop loop;
  EXPECT_TRUE(MainThread::isMainThread());
  bool ran = false;
  // The loop is not running, so queueing the function and waiting for it would block this thread
  // for ever.
  MainThread::postAndWait([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(RunLoop, OneShotTimerFiresOnce) {
  RunLoop loop;
  int fired = 0;
  const MainThread::TimerId id =
      MainThread::scheduleTimer(milliseconds(5), false, [&] { ++fired; });
  EXPECT_NE(0u, id);
  EXPECT_TRUE(loop.runUntil([&] { return fired > 0; }, kPatience));
  // Six times the interval, so a timer that wrongly repeats would have time to show it.
  loop.runFor(milliseconds(30));
  EXPECT_EQ(1, fired);
  MainThread::cancelTimer(id);  // a fired one-shot: nothing happens
}

TEST(RunLoop, TimersFireInOrderOfTheirDueTime) {
  RunLoop loop;
  std::string order;
  // Scheduled out of order on purpose: order of creation would give "cab", order of due time gives
  // "abc".
  loop.scheduleTimer(milliseconds(30), false, [&] { order += 'c'; });
  loop.scheduleTimer(milliseconds(10), false, [&] { order += 'a'; });
  loop.scheduleTimer(milliseconds(20), false, [&] { order += 'b'; });
  EXPECT_TRUE(loop.runUntil([&] { return order.size() == 3; }, kPatience));
  EXPECT_EQ("abc", order);
}

TEST(RunLoop, RepeatingTimerCanCancelItselfFromItsCallback) {
  RunLoop loop;
  int fired = 0;
  // Declared first and captured by reference, because the callback needs the id that scheduleTimer
  // returns. It cannot fire before the assignment, as the loop is not running yet.
  MainThread::TimerId id = 0;
  id = MainThread::scheduleTimer(milliseconds(1), true, [&] {
    if (++fired == 5) MainThread::cancelTimer(id);
  });
  EXPECT_TRUE(loop.runUntil([&] { return fired >= 5; }, kPatience));
  loop.runFor(milliseconds(30));
  EXPECT_EQ(5, fired);
}

TEST(RunLoop, CancelledTimerNeverFires) {
  RunLoop loop;
  bool cancelledFired = false;
  bool laterFired = false;
  const auto cancelled = loop.scheduleTimer(milliseconds(5), false, [&] { cancelledFired = true; });
  // Due after the cancelled timer, so once this one has fired the other would have had its turn.
  loop.scheduleTimer(milliseconds(20), false, [&] { laterFired = true; });
  loop.cancelTimer(cancelled);
  loop.cancelTimer(987654);  // unknown ids are ignored
  EXPECT_TRUE(loop.runUntil([&] { return laterFired; }, kPatience));
  EXPECT_FALSE(cancelledFired);
}

TEST(RunLoop, PostsAndDueTimersTakeTurns) {
  RunLoop loop;
  int timerFirings = 0;
  int posts = 0;
  // A post that posts itself again would starve the timer if posts always came first.
  std::function<void()> repost = [&] {
    ++posts;
    // Ends the chain after three firings. With posts always served first the count would stay at 0
    // and runUntil would time out.
    if (timerFirings < 3) loop.post(repost);
  };
  loop.scheduleTimer(milliseconds(1), true, [&] { ++timerFirings; });
  loop.post(repost);
  EXPECT_TRUE(loop.runUntil([&] { return timerFirings >= 3; }, kPatience));
  EXPECT_GT(posts, 0);
}

TEST(RunLoop, StopFromAnotherThreadEndsRun) {
  RunLoop loop;
  std::atomic<bool> ran{false};
  std::thread stopper([&] {
    MainThread::post([&] { ran = true; });
    // Stopping from inside a post means it cannot happen before run() has begun, however early the
    // thread gets here. Posts keep their order, so ran is set by then.
    MainThread::post([&] { loop.stop(); });
  });
  loop.run();
  stopper.join();
  EXPECT_TRUE(ran);
}

TEST(RunLoop, RunUntilGivesUpAfterTheTimeout) {
  RunLoop loop;
  EXPECT_FALSE(loop.runUntil([] { return false; }, milliseconds(10)));
}

TEST(RunLoop, ExceptionsInPostsAndTimersAreLoggedAndTheLoopGoesOn) {
  std::mutex mutex;
  std::vector<std::string> lines;
  setLogSinkForTesting([&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  });
  setLoggerIsOn(true);
  {
    RunLoop loop;
    bool after = false;
    MainThread::post([] { throw std::runtime_error("posted failure"); });
    loop.post([] { throw std::runtime_error("direct failure"); });
    // An int is not a std::exception and has no message, hence the "unknown exception" expected
    // below.
    loop.scheduleTimer(milliseconds(1), false, [] { throw 7; });
    // Due after the failing timer, so reaching it shows that the loop outlived the failures.
    loop.scheduleTimer(milliseconds(10), false, [&] { after = true; });
    EXPECT_TRUE(loop.runUntil([&] { return after; }, kPatience));
  }
  flushLog();
  setLoggerIsOn(false);
  setLogSinkForTesting({});
  std::lock_guard lock(mutex);
  ASSERT_EQ(3u, lines.size());
  for (const char* expected : {"posted failure", "direct failure", "unknown exception"}) {
    int found = 0;
    // The comparison adds 1 or 0, so each text must appear in exactly one line, in whatever order
    // the lines came.
    for (const std::string& line : lines) found += line.find(expected) != std::string::npos;
    EXPECT_EQ(1, found) << expected;
  }
}

TEST(MainThread, WithoutABackendPostsRunAtOnceAndTimersNeverFire) {
  EXPECT_TRUE(MainThread::isMainThread()) << "the initial thread is the main thread";
  bool posted = false;
  bool waited = false;
  MainThread::post([&] { posted = true; });
  MainThread::postAndWait([&] { waited = true; });
  EXPECT_TRUE(posted);
  EXPECT_TRUE(waited);

  bool fired = false;
  // A timer still gets a nonzero id without a loop, so callers can store and cancel it as usual.
  const MainThread::TimerId id =
      MainThread::scheduleTimer(milliseconds(0), false, [&] { fired = true; });
  EXPECT_NE(0u, id);
  MainThread::cancelTimer(id);
  EXPECT_FALSE(fired);

  // Starts as true, so the false expected below must come from the worker.
  std::atomic<bool> workerIsMain{true};
  std::thread([&] { workerIsMain = MainThread::isMainThread(); }).join();
  EXPECT_FALSE(workerIsMain);
}

TEST(MainThread, TheLastInstalledLoopServesAndTheEarlierOneTakesOver) {
  RunLoop outer;
  std::string order;
  {
    RunLoop inner;
    MainThread::post([&] { order += 'i'; });
    inner.runUntil([&] { return !order.empty(); }, kPatience);
  }
  // The inner loop is gone, so this post lands in the outer one, which has not run until now.
  MainThread::post([&] { order += 'o'; });
  EXPECT_TRUE(outer.runUntil([&] { return order.size() == 2; }, kPatience));
  EXPECT_EQ("io", order);
}

// Keeps what is posted without running it, so a test can discard it.
class HoardingBackend final : public MainThreadBackend {
 public:
  void post(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    held_.push_back(std::move(fn));
    changed_.notify_all();
  }
  // Timers are ignored; the id is merely nonzero, like a real one.
  std::uint64_t scheduleTimer(milliseconds, bool, std::function<void()>) override { return 1; }
  void cancelTimer(std::uint64_t) override {}

  void waitForPost() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !held_.empty(); });
  }
  void discardAll() {
    // Declared before the lock and so destroyed after it is released: the functions are dropped
    // outside the mutex, and whatever their destruction sets off cannot block on it.
    std::vector<std::function<void()>> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(held_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::function<void()>> held_;
};

TEST(MainThread, PostAndWaitReturnsWhenItsFunctionIsDiscardedUnrun) {
  HoardingBackend backend;
  MainThread::install(&backend);
  std::atomic<bool> ran{false};
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    MainThread::postAndWait([&] { ran = true; });
    returned = true;
  });
  backend.waitForPost();
  // The function is still held at this point, neither run nor destroyed, so postAndWait must still
  // be waiting.
  EXPECT_FALSE(returned);
  // Destroying the function unrun is what releases the worker; without that the join below would
  // hang.
  backend.discardAll();
  worker.join();
  // The backend is a local, so it must be uninstalled before it goes out of scope.
  MainThread::uninstall(&backend);
  EXPECT_TRUE(returned);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace velmora::platform
