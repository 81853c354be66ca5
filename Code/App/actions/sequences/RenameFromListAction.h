#pragma once

#include <unicode/unistr.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "actions/ActionContexts.h"
#include "actions/BaseAction.h"
#include "actions/sequences/SortBasedAction.h"

namespace velmora {

// Takes the new names from a text file. Three kinds of list, told apart by their content:
// pairs of a full path and a new name, pairs of a current name and a new name (both separated
// by a tab; the items are looked up by path or by name), and plain lists of new names, given to
// the items by rank. The loaded lists live in the action, not in its parameters: only
// `listFilePath`, `status` and `ignoreCase` are stored, and applying a parameter list loads the
// named file again (so each engine run's copy reads the file itself, on the run's thread).
class RenameFromListAction final : public SortBasedAction {
 public:
  static constexpr const char* kNoFile = "<no file>";

  std::string actionName() const override { return "Rename from list"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  // The inherited merge, then the file under `listFilePath` is loaded.
  void setParameterList(const ParameterList& list) override;
  bool hasLongParameterList() const override { return true; }
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input) override;
  std::string userDescription2() override { return "Rename from file list."; }

  // Loads the list at the path and reports the outcome in `status`; `listFilePath` becomes
  // the path. A path where nothing exists empties the lists; a list with an error leaves the
  // lists loaded before in use.
  void load(const std::string& path);
  // Loads the file named in `listFilePath` again.
  void reload();
  // Empties the lists (by loading the path "<no file>").
  void clear();

  // The loaded lists: keys (empty for a plain list) and new names.
  const std::vector<icu::UnicodeString>& fileNames() const { return fileNames_; }
  const std::vector<icu::UnicodeString>& newNames() const { return newNames_; }
  bool usesFullPath() const { return usesFullPath_; }

 protected:
  friend class BaseAction;
  RenameFromListAction() = default;

 private:
  struct KeyHash {
    std::size_t operator()(const icu::UnicodeString& key) const {
      return static_cast<std::size_t>(key.hashCode());
    }
  };

  void setStatus(const std::string& status, const std::string& path);
  void adoptLists(std::vector<icu::UnicodeString> keys, std::vector<icu::UnicodeString> names,
                  bool fullPath, bool keysIgnoreCase);
  // The new name for a key in key form, or null.
  const icu::UnicodeString* lookUp(const icu::UnicodeString& key) const;

  bool paramIgnoreCase = true;

  std::vector<icu::UnicodeString> fileNames_;
  std::vector<icu::UnicodeString> newNames_;
  bool usesFullPath_ = true;
  // Whether the keys were loaded without regard to case: lookups follow the keys, so changing
  // `ignoreCase` takes effect with the next load.
  bool keysIgnoreCase_ = false;
  // Key -> index of its first entry.
  std::unordered_map<icu::UnicodeString, std::size_t, KeyHash> index_;
};

}  // namespace velmora
