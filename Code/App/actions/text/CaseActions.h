#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <string>

#include "actions/ActionContexts.h"
#include "actions/BaseAction.h"

namespace velmora {

// Actions that change the letter case of the selected part of the name. Case mapping is the
// full Unicode mapping of the root locale (the same for every user; "ß" becomes "SS", so the
// length may change). Where an action works character by character it maps each code point on
// its own, a surrogate pair as one; lone surrogates (bytes of names that are not UTF-8) pass
// through unchanged. None of them writes change scripts. Create them with BaseAction::make<T>().

class UppercaseAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Make uppercase"; }
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input) override;
  std::string userDescription2() override { return "Convert to uppercase."; }

 protected:
  friend class BaseAction;
  UppercaseAction() = default;
};

class LowercaseAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Make lowercase"; }
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input) override;
  std::string userDescription2() override { return "Convert to lowercase."; }

 protected:
  friend class BaseAction;
  LowercaseAction() = default;
};

// The first character in upper case; the others in lower case when `forceToLowercase` is
// exactly 1, else as they are. A part that begins with a blank, digit or punctuation mark
// gets no capital.
class SentenceCaseAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Make sentencecase"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input) override;
  std::string userDescription2() override { return "Convert to sentence case."; }

 protected:
  friend class BaseAction;
  SentenceCaseAction() = default;

  std::int32_t paramForceToLowerCase = 0;
};

// The first letter of every word in upper case; the other letters (categories L and M) in
// lower case when `forceToLowercase` is exactly 1, else as they are. `matchingMode` says what
// starts a word: 0 white space (category Z, tab to carriage return, U+0085), 1 white space or
// punctuation (category P), 2 anything that is not a letter; any other mode only the start of
// the part.
class ProperCaseAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Make propercase"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input) override;
  std::string userDescription2() override { return "Convert to title case."; }

 protected:
  friend class BaseAction;
  ProperCaseAction() = default;

  std::int32_t paramForceToLowerCase = 0;
  std::int32_t paramMatchingMode = 0;
};

// Inserts `separator` in front of every capital that follows a lower-case letter, and in front
// of each further capital of the run such a capital starts ("myURL" -> "my U R L"); a run of
// capitals at the start stays together ("URLParser"). Works on composed character sequences.
class ExpandCamelCaseAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Expand camel case"; }
  ParameterList defaultParameters() const override;
  // Cuts a longer stored separator to its first character and stores that back: one code unit,
  // or the whole surrogate pair when it begins with one.
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input) override;
  std::string userDescription2() override { return "Expand camel case."; }

 protected:
  friend class BaseAction;
  ExpandCamelCaseAction() = default;

  icu::UnicodeString paramSeparator;
};

}  // namespace velmora
