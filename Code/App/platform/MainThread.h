#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace velmora::platform {

// How core code reaches the main thread. The GUI installs a backend on Qt's event loop; the
// command line and the tests run a RunLoop (RunLoop.h), which installs itself as the backend
// of the thread that created it.
//
// postAndWait called on the main thread runs the function at once (no deadlock); called on
// another thread it blocks until the main thread has run it (or its loop discarded it unrun).
// Timers fire on the main thread. An exception thrown by a posted function or a timer is caught
// and written to the debug log; it never reaches the event loop or the caller.
//
// Without a backend (a tool with no event loop) post and postAndWait run the function at once on
// the calling thread, the process's initial thread counts as the main thread, and a scheduled
// timer gets an id but never fires. Backends installed later on stack up: the last one serves,
// and uninstalling it hands the main thread back to the one before.
//
// MainThread calls a backend with its own lock held (so a backend being uninstalled is never
// called afterwards): a backend's operations must not call MainThread.
class MainThreadBackend {
 public:
  virtual ~MainThreadBackend() = default;
  virtual void post(std::function<void()> fn) = 0;
  virtual std::uint64_t scheduleTimer(std::chrono::milliseconds interval, bool repeating,
                                      std::function<void()> fn) = 0;
  virtual void cancelTimer(std::uint64_t id) = 0;
};

class MainThread final {
 public:
  using TimerId = std::uint64_t;

  // The calling thread becomes the main thread, served by the given backend (not owned).
  static void install(MainThreadBackend* backend);
  static void uninstall(MainThreadBackend* backend);

  static bool isMainThread();
  static void post(std::function<void()> fn);
  static void postAndWait(const std::function<void()>& fn);
  // Timers; the id is never 0. Cancelling an unknown or fired one-shot id does nothing.
  static TimerId scheduleTimer(std::chrono::milliseconds interval, bool repeating,
                               std::function<void()> fn);
  static void cancelTimer(TimerId id);
};

}  // namespace velmora::platform
