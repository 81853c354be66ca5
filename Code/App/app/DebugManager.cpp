/*
 * Copies the logging default into the platform log switch and publishes the newest instance
 * through an atomic pointer, which is null when none is registered.
 */
#include "app/DebugManager.h"

#include <atomic>

#include "platform/DebugLog.h"
#include "platform/UserDefaults.h"

namespace velmora {
namespace {
std::atomic<DebugManager*> gShared{nullptr};
constexpr const char* kLoggerIsOn = "loggerIsOn";
}  // namespace

DebugManager::DebugManager() {
  observer_ = platform::UserDefaults::standard().addObserver(
      kLoggerIsOn, [this](const std::string&) { readSetting(); });
  readSetting();
  gShared.store(this);
}

DebugManager::~DebugManager() {
  platform::UserDefaults::standard().removeObserver(observer_);
  DebugManager* self = this;
  // The pointer is cleared only if it still names this object, so destroying an older instance
  // leaves a newer one shared.
  gShared.compare_exchange_strong(self, nullptr);
}

DebugManager* DebugManager::sharedDebugManager() { return gShared.load(); }

void DebugManager::setLoggerIsOn(bool on) { platform::setLoggerIsOn(on); }

void DebugManager::readSetting() {
  setLoggerIsOn(platform::UserDefaults::standard().boolForKey(kLoggerIsOn));
}

}  // namespace velmora
