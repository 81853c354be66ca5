#pragma once

#include <unicode/unistr.h>

#include <array>
#include <cstdint>
#include <string>

#include "actions/ActionContexts.h"
#include "actions/BaseAction.h"

namespace velmora {

// Actions that make names fit the rules of other file systems. Lengths count UTF-16 code
// units; a cut that would fall inside a surrogate pair keeps the pair out, so a truncated name
// is never longer than its limit and never holds half a character. The truncating actions mark
// in the name change script the ranges of the part that survive. Create them with
// BaseAction::make<T>().

// Cuts the part to at most `numberOfCharacters` code units (default 8; a negative limit keeps
// the part). With `smart` exactly 1 the extension, from the first "." on, is kept where it
// fits and the base is shortened; an extension longer than the limit keeps its last
// characters.
class TruncateAction : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Truncate"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  TruncateAction() = default;

  std::int32_t paramNumberOfCharacters = 8;
  std::int32_t paramSmart = 0;
};

// Truncates the whole name to the 31 code units of the classic Mac file system, keeping the
// extension where possible; the inherited truncation parameters are ignored.
class ConvertToMacOS9Action final : public TruncateAction {
 public:
  std::string actionName() const override { return "Convert to Mac OS 9"; }
  bool isFragmentSelectionSupported() const override { return false; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  ConvertToMacOS9Action() = default;
};

// Cuts the part to the DOS 8.3 form: at most 8 code units before the last "." and at most the
// dot and 3 code units after it. No character is converted.
class TruncateToDOSAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Truncate to DOS"; }
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  TruncateToDOSAction() = default;
};

// Makes the whole name acceptable to Windows (NTFS and SMB shares): forbidden characters become
// the filler (`fillerCharacter`, one code unit, default "_"; empty removes them), blanks at
// either end and a final dot are replaced, an empty name gets a filler and a reserved device
// name (CON, PRN, COM1, ..., compared ignoring case) gets one appended. Passes repeat until
// the name no longer changes.
class ConvertToNTFSAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Convert to NTFS"; }
  bool isFragmentSelectionSupported() const override { return false; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input) override;
  std::string userDescription2() override;

  // One pass of the conversion (prepared parameters).
  icu::UnicodeString processTheNameOneTime(const icu::UnicodeString& name) const;
  // Every blank (U+0020) at the end / at the start replaced by the leading-and-trailing filler.
  icu::UnicodeString recursivelyReplaceTrailingSpaces(const icu::UnicodeString& name) const;
  icu::UnicodeString recursivelyReplaceLeadingSpaces(const icu::UnicodeString& name) const;

 protected:
  friend class BaseAction;
  ConvertToNTFSAction();

 private:
  // Whether Windows refuses the code unit in names (one of illegalCharacters).
  bool isIllegal(char16_t c) const;

  // The characters Windows refuses in names: "*/<>?\|[]=+;:, and the controls U+0001-U+001F.
  const icu::UnicodeString illegalCharacters;
  const std::array<bool, 128> illegalLookup;  // by code unit, from illegalCharacters
  icu::UnicodeString paramFillerCharacter;
  icu::UnicodeString paramComputedFillerCharacterForLastCharacter;
  icu::UnicodeString paramComputedFillerCharacterForMakingAUniqueName;
  icu::UnicodeString paramComputedFillerCharacterForReplacingLeadingAndTrailingSpaces;
};

}  // namespace velmora
