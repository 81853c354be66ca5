/*
 * Carries progress from pipeline threads to an observer on the main thread. Texts and the item
 * number exist as a pending and a shown value; fireBindings(), run by a repeating timer or
 * forceUpdate(), copies a changed pending value over the shown one and notifies by property name.
 * The done and indeterminate flags skip this and are set through postAndWait(), so those calls
 * hold up the caller.
 */
#include "engine/ProgressInfo.h"

#include <chrono>

#include "platform/DebugLog.h"

namespace velmora {
namespace {

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// An empty clock falls back to steadySeconds.
ProgressInfo::ProgressInfo(Clock clock) : clock_(clock ? std::move(clock) : Clock(steadySeconds)) {
  lastStartTime.store(clock_());
  updateTimer = platform::MainThread::scheduleTimer(std::chrono::milliseconds(100), true,
                                                    [this] { fireBindings(); });
}

// The timer's callback holds a bare this pointer, so it must not outlive the object.
ProgressInfo::~ProgressInfo() { platform::MainThread::cancelTimer(updateTimer); }

void ProgressInfo::setObserver(Observer observer) { observer_ = std::move(observer); }

void ProgressInfo::notify(const std::string& property) {
  if (observer_) observer_(property);
}

// Pending texts are handed over under the lock; the main thread's timer publishes them.
// Pipelines set them for every item, so they never wait for the main thread.
void ProgressInfo::updateStageText(const std::string& text) {
  std::lock_guard lock(mutex_);
  paramStageTextNew = text;
}

void ProgressInfo::updateCurrentActionDescription(const std::string& text) {
  std::lock_guard lock(mutex_);
  paramCurrentActionDescriptionNew = text;
}

void ProgressInfo::updateIsIndeterminate(bool indeterminate) {
  platform::MainThread::postAndWait([&] {
    paramIsIndeterminate.store(indeterminate);
    notify("numberOfItems");
    notify("isIndeterminate");
    // The item text is empty while indeterminate, so it changes along with the flag.
    notify("itemText");
  });
}

void ProgressInfo::updateIsDone(bool done) {
  platform::MainThread::postAndWait([&] {
    paramIsDone.store(done);
    // Each start, including a repeated pipeline attempt, begins the time that isLong() measures
    // anew.
    if (!done) lastStartTime.store(clock_());
    notify("isDone");
  });
}

void ProgressInfo::setNumberOfItems(std::uint64_t n) {
  numberOfItems_.store(n);
  notify("numberOfItems");
}

std::string ProgressInfo::stageText() const {
  std::lock_guard lock(mutex_);
  // Returns the shown text; a pending one stays invisible until the next fireBindings().
  return paramStageTextOld;
}

std::string ProgressInfo::currentActionDescription() const {
  std::lock_guard lock(mutex_);
  return paramCurrentActionDescriptionOld;
}

std::string ProgressInfo::itemText() {
  std::string text;
  if (!paramIsIndeterminate.load()) {
    text = platform::formatString("%lu out of %lu items", currentItemNumber_.load(),
                                  numberOfItems_.load());
  }
  std::lock_guard lock(mutex_);
  computedItemText = text;
  return text;
}

bool ProgressInfo::isLong() const {
  if (paramIsDone.load()) return false;
  // Strictly more than 3 seconds. With a start at 100.0 this turns true after 103.0;
  // signalQuickSwitchToLongProcessingMode() moves the start to 97.2, and it turns true after
  // 100.2.
  return clock_() - lastStartTime.load() > 3.0;
}

void ProgressInfo::signalQuickSwitchToLongProcessingMode() {
  // 2.8 rather than 3.0: the display switches a moment later, not at once.
  lastStartTime.store(lastStartTime.load() - 2.8);
}

void ProgressInfo::fireBindings() {
  bool stageChanged = false, descriptionChanged = false;
  {
    std::lock_guard lock(mutex_);
    // Only the newest text counts: several updates between two ticks give one notification, and a
    // text set back to the shown one gives none.
    if (paramStageTextNew != paramStageTextOld) {
      paramStageTextOld = paramStageTextNew;
      stageChanged = true;
    }
    if (paramCurrentActionDescriptionNew != paramCurrentActionDescriptionOld) {
      paramCurrentActionDescriptionOld = paramCurrentActionDescriptionNew;
      descriptionChanged = true;
    }
  }
  // Observers run outside the lock: they read the shown values back.
  if (stageChanged) notify("stageText");
  if (descriptionChanged) notify("currentActionDescription");
  // An atomic, so no lock is needed. The item text is built from the shown number and is announced
  // with it.
  const std::uint64_t pending = currentItemNumberNew.load();
  if (pending != currentItemNumber_.load()) {
    currentItemNumber_.store(pending);
    notify("currentItemNumber");
    notify("itemText");
  }
}

}  // namespace velmora
