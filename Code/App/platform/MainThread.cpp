#include "platform/MainThread.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/DebugLog.h"

namespace velmora::platform {
namespace {

struct Installed {
  MainThreadBackend* backend;  // not owned
  std::thread::id thread;
};

// Never destroyed: threads may still post while the process exits.
struct MainThreadState {
  // Held while a backend is called, so a backend that uninstalls itself is not called after.
  std::mutex mutex;
  // The last entry serves; an earlier one takes over again when a later one is uninstalled.
  std::vector<Installed> installed;  // guarded by mutex
};

MainThreadState& state() {
  static MainThreadState& instance = *new MainThreadState;
  return instance;
}

// Ids of timers that never fire (no backend); the high bit keeps them apart from backends' ids.
constexpr std::uint64_t kUnservedTimerBit = std::uint64_t{1} << 63;
std::atomic<std::uint64_t> gUnservedTimerCount{0};

// Nothing thrown by a posted function or timer reaches the event loop.
void runGuarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    DLog("exception in a main-thread function: %@", e.what());
  } catch (...) {
    DLog("unknown exception in a main-thread function");
  }
}

// With no backend the process's initial thread, whose thread id is the process id, is the main one.
bool isInitialThread() { return ::gettid() == ::getpid(); }

bool isMainThreadLocked(const MainThreadState& s) {
  if (s.installed.empty()) return isInitialThread();
  return s.installed.back().thread == std::this_thread::get_id();
}

// Wakes the thread in postAndWait once the posted function ran, or once the backend discarded
// it unrun (a loop destroyed with work still queued), whichever comes first.
struct Completion {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;  // guarded by mutex
  void finish() {
    std::lock_guard lock(mutex);
    done = true;
    finished.notify_all();
  }
};
class FinishOnDestruction {
 public:
  explicit FinishOnDestruction(std::shared_ptr<Completion> completion)
      : completion_(std::move(completion)) {}
  ~FinishOnDestruction() { completion_->finish(); }
  FinishOnDestruction(const FinishOnDestruction&) = delete;
  FinishOnDestruction& operator=(const FinishOnDestruction&) = delete;
  void finish() { completion_->finish(); }

 private:
  const std::shared_ptr<Completion> completion_;
};

}  // namespace

void MainThread::install(MainThreadBackend* backend) {
  if (backend == nullptr) return;
  MainThreadState& s = state();
  std::lock_guard lock(s.mutex);
  s.installed.push_back({backend, std::this_thread::get_id()});
}

void MainThread::uninstall(MainThreadBackend* backend) {
  MainThreadState& s = state();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.installed, [&](const Installed& entry) { return entry.backend == backend; });
}

bool MainThread::isMainThread() {
  MainThreadState& s = state();
  std::lock_guard lock(s.mutex);
  return isMainThreadLocked(s);
}

void MainThread::post(std::function<void()> fn) {
  MainThreadState& s = state();
  {
    std::lock_guard lock(s.mutex);
    if (!s.installed.empty()) {
      s.installed.back().backend->post([fn = std::move(fn)] { runGuarded(fn); });
      return;
    }
  }
  runGuarded(fn);
}

void MainThread::postAndWait(const std::function<void()>& fn) {
  MainThreadState& s = state();
  auto completion = std::make_shared<Completion>();
  {
    std::lock_guard lock(s.mutex);
    if (!s.installed.empty() && !isMainThreadLocked(s)) {
      auto finisher = std::make_shared<FinishOnDestruction>(completion);
      // fn is referenced, not copied: this thread keeps it alive until the wait ends.
      s.installed.back().backend->post([&fn, finisher] {
        runGuarded(fn);
        finisher->finish();
      });
    } else {
      completion.reset();
    }
  }
  if (!completion) {
    runGuarded(fn);
    return;
  }
  std::unique_lock lock(completion->mutex);
  completion->finished.wait(lock, [&] { return completion->done; });
}

MainThread::TimerId MainThread::scheduleTimer(std::chrono::milliseconds interval, bool repeating,
                                              std::function<void()> fn) {
  MainThreadState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.installed.empty()) {
    // A tool without an event loop: the timer gets its id but never fires.
    return kUnservedTimerBit | ++gUnservedTimerCount;
  }
  return s.installed.back().backend->scheduleTimer(interval, repeating,
                                                   [fn = std::move(fn)] { runGuarded(fn); });
}

void MainThread::cancelTimer(TimerId id) {
  if (id == 0 || (id & kUnservedTimerBit) != 0) return;
  MainThreadState& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.installed.empty()) s.installed.back().backend->cancelTimer(id);
}

}  // namespace velmora::platform
