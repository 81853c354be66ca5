#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/MainThread.h"

namespace velmora {

// The one progress object of the application: pipeline threads set pending values at any
// rate, and a 0.1-second timer on the main thread publishes them to the observers, so the
// display changes at most ten times a second.
//
// Created on the main thread. The update... operations may be called from any thread; the
// shown values and observers belong to the main thread.
class ProgressInfo final {
 public:
  using Clock = std::function<double()>;  // seconds, monotonic
  // Called on the main thread with the name of the property that changed: "stageText",
  // "currentActionDescription", "numberOfItems", "currentItemNumber", "itemText",
  // "isIndeterminate" or "isDone".
  using Observer = std::function<void(const std::string& property)>;

  explicit ProgressInfo(Clock clock = {});
  ~ProgressInfo();
  ProgressInfo(const ProgressInfo&) = delete;
  ProgressInfo& operator=(const ProgressInfo&) = delete;

  void setObserver(Observer observer);  // main thread

  void updateStageText(const std::string& text);
  void updateCurrentActionDescription(const std::string& text);
  void updateCurrentItemNumber(std::uint64_t n) { currentItemNumberNew.store(n); }
  void updateIsIndeterminate(bool indeterminate);
  void updateIsDone(bool done);
  void setNumberOfItems(std::uint64_t n);

  std::string stageText() const;
  std::string currentActionDescription() const;
  std::uint64_t numberOfItems() const { return numberOfItems_.load(); }
  std::uint64_t currentItemNumber() const { return currentItemNumber_.load(); }
  bool isIndeterminate() const { return paramIsIndeterminate.load(); }
  bool isDone() const { return paramIsDone.load(); }

  std::string itemText();
  bool isLong() const;
  void signalQuickSwitchToLongProcessingMode();
  // Publishes pending values now instead of at the next tick.
  void forceUpdate() { fireBindings(); }

 private:
  void fireBindings();
  void notify(const std::string& property);

  const Clock clock_;
  mutable std::mutex mutex_;  // the hand-over between pending and shown texts
  std::string paramStageTextNew, paramStageTextOld;                                // mutex_
  std::string paramCurrentActionDescriptionNew, paramCurrentActionDescriptionOld;  // mutex_
  std::string computedItemText;                                                    // mutex_
  std::atomic<std::uint64_t> numberOfItems_{0};
  std::atomic<std::uint64_t> currentItemNumberNew{0};
  std::atomic<std::uint64_t> currentItemNumber_{0};
  std::atomic<bool> paramIsIndeterminate{true};
  std::atomic<bool> paramIsDone{true};
  std::atomic<double> lastStartTime{0};
  Observer observer_;  // main thread
  platform::MainThread::TimerId updateTimer = 0;
};

}  // namespace velmora
