#pragma once

#include <cstdint>

namespace velmora {

// Keeps the debug log's switch in step with the user default "loggerIsOn": reads it when
// created and again whenever it changes. The most recently created instance is the shared one.
class DebugManager final {
 public:
  DebugManager();
  ~DebugManager();
  DebugManager(const DebugManager&) = delete;
  DebugManager& operator=(const DebugManager&) = delete;

  static DebugManager* sharedDebugManager();
  void setLoggerIsOn(bool on);

 private:
  void readSetting();
  std::uint64_t observer_ = 0;
};

}  // namespace velmora
