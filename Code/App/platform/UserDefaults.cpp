/*
 * Keeps settings in memory in two layers, the user's own values over registered defaults, and
 * loads and saves the first layer as a property-list file. Typed reads convert a copy that
 * objectForKey() takes under the lock. Changes touch memory only and raise a generation count;
 * synchronize() writes a snapshot when that count has moved past the saved one. Observers hear of
 * a key when its effective value changes, and are called with the mutex released.
 */
#include "platform/UserDefaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/DebugLog.h"
#include "platform/Paths.h"

namespace velmora::platform {

// Functions ending in Locked expect the caller to hold mutex. Where both locks are needed,
// fileMutex is taken first, then mutex; the reverse order could deadlock with synchronize().
struct UserDefaults::State {
  mutable std::mutex mutex;
  PlistValue::Dictionary values;      // the user's own values; guarded by mutex
  PlistValue::Dictionary registered;  // guarded by mutex
  std::uint64_t generation = 0;       // counts changes of values; guarded by mutex
  std::uint64_t savedGeneration = 0;  // the generation the file holds; guarded by mutex
  // Set when a file exists that could not be read and could not be moved aside: writing would
  // destroy it, so synchronize() refuses.
  bool fileIsProtected = false;  // guarded by mutex
  std::string loadProblem;       // guarded by mutex

  struct Registration {
    std::string key;
    Observer observer;
  };
  std::map<ObserverToken, Registration> observers;  // guarded by mutex
  ObserverToken nextToken = 1;                      // guarded by mutex

  // Serializes writers of the file, so an older snapshot never replaces a newer one.
  std::mutex fileMutex;

  // The result refers into one of the maps or to the shared none, so it must be copied before the
  // mutex is released or the entry changes.
  const PlistValue& effectiveLocked(std::string_view key) const {
    if (auto found = values.find(key); found != values.end()) return found->second;
    if (auto found = registered.find(key); found != registered.end()) return found->second;
    static const PlistValue none;
    return none;
  }

  // The map is ordered by token and tokens only grow, so observers come out in the order they were
  // added.
  std::vector<ObserverToken> observersOfLocked(const std::string& key) const {
    std::vector<ObserverToken> tokens;
    for (const auto& [token, registration] : observers) {
      if (registration.key == key) tokens.push_back(token);
    }
    return tokens;
  }
};

namespace {

std::mutex gStandardMutex;
std::unique_ptr<UserDefaults> gStandard;  // guarded by gStandardMutex

// Text is read the way settings typed into a property-list editor are meant: "12" is 12,
// "YES" is true.
std::int64_t integerFromText(const std::string& text) {
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  // from_chars takes a minus sign but neither leading spaces nor a plus, hence the skipping. It
  // stops at the first character that does not fit, so " +12px" gives 12; text without a number,
  // or one out of range, leaves 0.
  if (start < text.size() && text[start] == '+') ++start;
  std::int64_t value = 0;
  std::from_chars(text.data() + start, text.data() + text.size(), value);
  return value;
}

double realFromText(const std::string& text) {
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  if (start < text.size() && text[start] == '+') ++start;
  double value = 0;
  std::from_chars(text.data() + start, text.data() + text.size(), value);
  return value;
}

// The first character after spaces, one sign and zeros decides: "-007" is true through its 7,
// "yes" through its y, while "0", "no" and "0.5" are false.
bool boolFromText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace

UserDefaults& UserDefaults::standard() {
  std::lock_guard lock(gStandardMutex);
  if (!gStandard)
    gStandard = std::make_unique<UserDefaults>(userConfigFolder() + "/defaults.plist");
  return *gStandard;
}

void UserDefaults::resetStandardForTesting() {
  // Declared before the lock so that it is destroyed after the unlock: the old object's destructor
  // runs without gStandardMutex. References obtained from standard() earlier dangle from then on.
  std::unique_ptr<UserDefaults> dropped;
  std::lock_guard lock(gStandardMutex);
  dropped = std::move(gStandard);
}

UserDefaults::UserDefaults(std::string filePath)
    : filePath_(std::move(filePath)), state_(std::make_unique<State>()) {
  struct stat info {};
  // Only a missing file counts as a first start. After any other stat failure info stays zeroed,
  // so the S_ISREG test below fails and the file is protected unless it could be read after all.
  if (::stat(filePath_.c_str(), &info) != 0 && errno == ENOENT) return;  // first start

  std::string error;
  std::optional<PlistValue> contents = readPlistFile(filePath_, &error);
  if (contents && contents->dictionaryValue()) {
    // Both generation counts are still 0, so freshly loaded values count as saved.
    state_->values = std::move(*contents->dictionaryValue());
    return;
  }
  if (contents) error = "\"" + filePath_ + "\": the top level is not a dictionary";

  const bool isReadableFile = S_ISREG(info.st_mode) && ::access(filePath_.c_str(), R_OK) == 0;
  if (!isReadableFile) {
    // Not a broken file but one out of reach (permissions, a folder in its place): it stays
    // where it is, untouched.
    state_->fileIsProtected = true;
    state_->loadProblem = "The settings file could not be read, so the default settings are " +
                          std::string("used and changes will not be saved: ") + error;
  } else {
    const std::string asidePath = filePath_ + ".bad";
    // The rename replaces an earlier ".bad" file. Once it succeeds the path is free and
    // fileIsProtected stays false, so later changes can be saved there.
    if (std::rename(filePath_.c_str(), asidePath.c_str()) == 0) {
      state_->loadProblem = "The settings file could not be read (" + error +
                            "); it was moved to \"" + asidePath +
                            "\" and the default settings are used.";
    } else {
      state_->fileIsProtected = true;
      state_->loadProblem = "The settings file could not be read (" + error +
                            ") nor moved aside (" + std::strerror(errno) +
                            "); the default settings are used and changes will not be saved.";
    }
  }
  DLog("%@", state_->loadProblem);
}

UserDefaults::~UserDefaults() = default;

void UserDefaults::registerDefaults(const PlistValue::Dictionary& defaults) {
  std::vector<std::string> changedKeys;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& [key, value] : defaults) {
      // A copy, because the reference would show the new value after the update. A key the user
      // has set compares equal before and after, so its observers are not called.
      const PlistValue before = state_->effectiveLocked(key);
      if (value.isNone()) {
        state_->registered.erase(key);
      } else {
        state_->registered.insert_or_assign(key, value);
      }
      if (!(state_->effectiveLocked(key) == before)) changedKeys.push_back(key);
    }
  }
  for (const std::string& key : changedKeys) notifyObservers(key);
}

PlistValue UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(state_->mutex);
  return state_->effectiveLocked(key);
}

std::string UserDefaults::stringForKey(std::string_view key) const {
  const PlistValue value = objectForKey(key);
  switch (value.kind()) {
    case PlistValue::Kind::String:
      return value.stringValue();
    case PlistValue::Kind::Integer:
    case PlistValue::Kind::Real:
      return value.description();
    // Booleans bypass description(), which would give YES or NO.
    case PlistValue::Kind::Boolean:
      return value.boolValue() ? "1" : "0";
    default:
      return {};
  }
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
  const PlistValue value = objectForKey(key);
  // Strings are parsed here because integerValue() returns its fallback for them.
  if (value.isString()) return integerFromText(value.stringValue());
  return value.integerValue(0);
}

double UserDefaults::doubleForKey(std::string_view key) const {
  const PlistValue value = objectForKey(key);
  if (value.isString()) return realFromText(value.stringValue());
  return value.realValue(0);
}

bool UserDefaults::boolForKey(std::string_view key) const {
  const PlistValue value = objectForKey(key);
  if (value.isString()) return boolFromText(value.stringValue());
  return value.boolValue(false);
}

// Setting none removes the user's own value and lets the registered one show through. With 5
// registered and 7 set, removal changes the effective value from 7 to 5 and notifies; setting 5
// where only the registered 5 exists stores it for saving but notifies nobody.
void UserDefaults::setObject(const std::string& key, PlistValue value) {
  bool changed = false;
  {
    std::lock_guard lock(state_->mutex);
    const auto stored = state_->values.find(key);
    if (value.isNone()) {
      if (stored == state_->values.end()) return;
      const PlistValue before = std::move(stored->second);
      state_->values.erase(stored);
      changed = !(state_->effectiveLocked(key) == before);
    } else {
      // Leaving before the generation grows spares synchronize() a needless write.
      if (stored != state_->values.end() && stored->second == value) return;
      changed = !(state_->effectiveLocked(key) == value);
      state_->values.insert_or_assign(key, std::move(value));
    }
    ++state_->generation;
  }
  if (changed) notifyObservers(key);
}

bool UserDefaults::synchronize() {
  // Held through the disk write, while mutex is held only to take the snapshot, so reads and
  // changes need not wait for the disk.
  std::lock_guard fileLock(state_->fileMutex);
  PlistValue::Dictionary snapshot;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->fileIsProtected) return false;
    if (state_->generation == state_->savedGeneration) return true;
    snapshot = state_->values;
    generation = state_->generation;
  }
  std::string error;
  const std::string folder = std::filesystem::path(filePath_).parent_path().string();
  if (!folder.empty() && !createFolderWithParents(folder, &error)) {
    DLog("could not save the settings: %@", error);
    return false;
  }
  // On failure savedGeneration stays as it was, so the next call tries again.
  if (!writePlistFileAtomically(filePath_, PlistValue(std::move(snapshot)), &error)) {
    DLog("could not save the settings: %@", error);
    return false;
  }
  std::lock_guard lock(state_->mutex);
  // Records the snapshot's generation, not the current one. If generation 4 was written while a
  // change made it 5, the result is false and the next call writes again.
  state_->savedGeneration = generation;
  return state_->generation == generation;
}

UserDefaults::ObserverToken UserDefaults::addObserver(const std::string& key, Observer observer) {
  std::lock_guard lock(state_->mutex);
  const ObserverToken token = state_->nextToken++;
  state_->observers.emplace(token, State::Registration{key, std::move(observer)});
  return token;
}

void UserDefaults::removeObserver(ObserverToken token) {
  std::lock_guard lock(state_->mutex);
  state_->observers.erase(token);
}

std::string UserDefaults::loadProblem() const {
  std::lock_guard lock(state_->mutex);
  return state_->loadProblem;
}

// Must be called without the mutex, which it locks itself. Observers run on the calling thread,
// and one added during the round is not called in it.
void UserDefaults::notifyObservers(const std::string& key) {
  std::vector<ObserverToken> tokens;
  {
    std::lock_guard lock(state_->mutex);
    tokens = state_->observersOfLocked(key);
  }
  // Each observer is looked up again just before its call: one removed by an earlier observer
  // is not called.
  for (ObserverToken token : tokens) {
    Observer observer;
    {
      std::lock_guard lock(state_->mutex);
      const auto found = state_->observers.find(token);
      if (found == state_->observers.end()) continue;
      // A copy, so an observer may remove itself while running without destroying the function
      // being executed.
      observer = found->second.observer;
    }
    if (observer) observer(key);
  }
}

}  // namespace velmora::platform
