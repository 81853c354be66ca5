#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PlistValue.h"

namespace velmora::platform {

// The per-user store of settings: a dictionary of property-list values kept in
// "$XDG_CONFIG_HOME/Velmora 9/defaults.plist" (default ~/.config/Velmora 9/defaults.plist).
//
// Reads fall back to the registered defaults (a layer that is never written to disk).
// Writes change memory at once and reach the file on synchronize(), which writes atomically.
// A file that does not parse is renamed to "defaults.plist.bad" (replacing an older one),
// reported through loadProblem() and the debug log, and the defaults are used; it is never
// overwritten unread.
//
// Thread-safe. Observers of a key are called on the thread that changed the value, after the
// change, outside the internal lock; they may read the defaults but should not block. They are
// called when the key's value (the user's, else the registered one) changes, not when a write
// leaves it equal. Values not synchronized are lost when the object is destroyed.
class UserDefaults final {
 public:
  using Observer = std::function<void(const std::string& key)>;
  using ObserverToken = std::uint64_t;

  // The process-wide instance, created on first use from the environment's config folder.
  static UserDefaults& standard();
  // Drops the process-wide instance so the next standard() reads the file again (tests).
  static void resetStandardForTesting();

  explicit UserDefaults(std::string filePath);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  void registerDefaults(const PlistValue::Dictionary& defaults);

  PlistValue objectForKey(std::string_view key) const;  // none when neither set nor registered
  std::string stringForKey(std::string_view key) const;
  std::int64_t integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  bool boolForKey(std::string_view key) const;

  void setObject(const std::string& key, PlistValue value);  // none removes the key
  void setBool(const std::string& key, bool value) { setObject(key, PlistValue(value)); }
  void setInteger(const std::string& key, std::int64_t v) { setObject(key, PlistValue(v)); }
  void removeObject(const std::string& key) { setObject(key, PlistValue()); }

  // Writes the user's values to the file when they changed; true when the file is current.
  bool synchronize();

  ObserverToken addObserver(const std::string& key, Observer observer);
  void removeObserver(ObserverToken token);

  const std::string& filePath() const { return filePath_; }
  // Empty unless the file existed but did not parse when it was loaded.
  std::string loadProblem() const;

 private:
  struct State;
  void notifyObservers(const std::string& key);  // outside the lock

  const std::string filePath_;
  std::unique_ptr<State> state_;
};

}  // namespace velmora::platform
