#pragma once

#include <unicode/unistr.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "actions/ActionContexts.h"
#include "actions/BaseAction.h"
#include "platform/PlistValue.h"

namespace velmora {

// Actions that work one composed character sequence at a time on the selected part of the
// name (what a reader sees as one character: a base with its combining marks, or a surrogate
// pair), so none of them ever splits a character. Create them with BaseAction::make<T>().

// Replaces every character found in one of four rows of characters by that row's replacement.
// Row k has the parameters replaceCharacters<k> (the characters, each one a candidate),
// with<k> (the replacement: one character or nothing) and ignoreCase<k> (1: the row matches
// regardless of case). The first row, 0 to 3, that holds a character wins.
class ReplaceCharactersAction : public BaseRenameAction {
 public:
  static constexpr int kRowCount = 4;

  std::string actionName() const override { return "Replace characters"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

  // What a replacement field may hold: a text of two or more code units is cut to its first
  // composed character sequence; anything else stays as it is. The parameter view and the
  // command line pass a value for with<row> through this before storing it.
  static platform::PlistValue validateWith(int row, const platform::PlistValue& value);
  // The same for any key: with0 to with3 are validated, other keys pass unchanged.
  static platform::PlistValue validateValue(std::string_view key,
                                            const platform::PlistValue& value);

 protected:
  friend class BaseAction;
  ReplaceCharactersAction() = default;

  // The text a found character of the row turns into.
  virtual icu::UnicodeString replacementForRow(int row) const { return paramWithChars[row]; }
  // One line of the summary.
  virtual std::string descriptionOfRow(int row) const;

  std::array<icu::UnicodeString, kRowCount> paramReplacementChars;
  std::array<icu::UnicodeString, kRowCount> paramWithChars;
  // The comparison options of each row: 1 ignores case, 0 the default comparison.
  std::array<std::int32_t, kRowCount> subRangeMask{};

 private:
  std::uint64_t preparedVersion_ = ~std::uint64_t{0};  // the parameters the fields hold
};

// Removes every character found in one of the four rows (the with<k> values are ignored).
class RemoveCharactersAction final : public ReplaceCharactersAction {
 public:
  std::string actionName() const override { return "Remove characters"; }

 protected:
  friend class BaseAction;
  RemoveCharactersAction() = default;

  icu::UnicodeString replacementForRow(int row) const override { return {}; }
  std::string descriptionOfRow(int row) const override;
};

// Keeps only the characters found in `string` (case respected); a part none of whose
// characters is in the set stays as it is.
class KeepOnlySpecificCharactersAction final : public BaseRenameAction {
 public:
  // The default of `string`: ASCII letters and digits and "_-&+".
  static constexpr std::u16string_view kDefaultCharacters =
      u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-&+";

  std::string actionName() const override { return "Keep only specific characters"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

  // The preset sets of the parameter view's menu: 1 printable ASCII (blank to tilde), 2 upper-
  // case letters, 3 lower-case letters, 4 digits, 5 printable ASCII that is neither letter nor
  // digit; "" for any other entry.
  static icu::UnicodeString presetCharacters(int entry);
  // Adds preset `entry` to `string` through the observable setter: each of the preset's
  // characters moves to (or is appended at) the end, in the preset's order; the others keep
  // theirs. Entries other than 1 to 5 change nothing.
  void selectPattern(int entry);

 protected:
  friend class BaseAction;
  KeepOnlySpecificCharactersAction() = default;

  icu::UnicodeString paramString;
};

// Removes every character whose first code unit is a, e, i, o, u or y in either case (with
// any combining marks on it); a precomposed accented vowel is another character and stays.
class RemoveVowelsAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Remove vowels"; }
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override { return "Remove vowels"; }

 protected:
  friend class BaseAction;
  RemoveVowelsAction() = default;
};

// Removes the blanks (U+0020 only) at the end of the part.
class RemoveTrailingSpacesAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Remove trailing spaces"; }
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override { return "Remove trailing spaces"; }

 protected:
  friend class BaseAction;
  RemoveTrailingSpacesAction() = default;
};

// Removes diacritical marks: é to e, ü to u, å to a, ñ to n, whether the accent is part of a
// precomposed character or a combining mark after its base. Letters without such marks (ø, ß,
// æ) and marks that are not diacritics (emoji variation selectors, vowel signs) stay, and a
// character that loses nothing keeps its original form.
class FoldStringAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Fold String"; }
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override { return "Remove diacritical marks."; }

  // The folding itself, without change marks.
  static icu::UnicodeString removeDiacritics(const icu::UnicodeString& text);

 protected:
  friend class BaseAction;
  FoldStringAction() = default;
};

}  // namespace velmora
