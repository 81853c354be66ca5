#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unicode/unistr.h>

namespace velmora {

namespace store {
class FileMO;
}
class FileManager;

// One entry of a change script: an insertion point (the gap before the code unit at
// `location`) or a run of `length` code units from `location`. Indexes count UTF-16 code
// units of the part of the name the action received (name change script) or returned (final
// name change script).
struct ChangeScriptEntry {
  enum class Kind { Position, Range };
  Kind kind = Kind::Position;
  std::int32_t location = 0;
  std::int32_t length = 0;  // ranges only

  static ChangeScriptEntry position(std::int32_t p) { return {Kind::Position, p, 0}; }
  static ChangeScriptEntry range(std::int32_t location, std::int32_t length) {
    return {Kind::Range, location, length};
  }
  bool operator==(const ChangeScriptEntry&) const = default;
};
using ChangeScript = std::vector<ChangeScriptEntry>;

// What the engine hands an action for one item. Actions only read it, except that a
// content-based action passes values between its strategies in a private copy (`strings`).
struct InputContext {
  std::string inputPath;            // the item's full path, file-system bytes
  icu::UnicodeString currentName;   // display form; the previous step's result for later steps
  std::int64_t rank = 0;            // 1-based place in this action's processing order
  std::shared_ptr<store::FileMO> fileMo;
  FileManager* fileManager = nullptr;  // the metadata service, when there is one
  // Named texts strategies hand each other ("textAsFound", "nameMinusText").
  std::map<std::string, icu::UnicodeString, std::less<>> strings;
};

// What an action leaves for the engine about one item.
struct OutputContext {
  std::optional<icu::UnicodeString> newName;
  std::optional<ChangeScript> nameChangeScript;
  std::optional<ChangeScript> finalNameChangeScript;
  // Captured groups of the regular-expression action, when it ran.
  std::optional<std::array<icu::UnicodeString, 6>> regex;
};

}  // namespace velmora
