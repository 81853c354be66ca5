#pragma once

#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "actions/ActionContexts.h"
#include "actions/BaseAction.h"
#include "actions/UnicodeText.h"

namespace velmora {

// Actions that replace or remove literal text in the selected part of the name. Every search
// goes through TextSearch on the part in canonical composed form (NFC), which is also the form
// the result is built from, so their results are NFC even where nothing was replaced. A match
// may be longer or shorter than the search text (a decomposed accent, "SS" found as "ß" when
// case is ignored); the change scripts mark the text as found. Create them with
// BaseAction::make<T>().

// Replaces every occurrence of `searchTerm`, or the one occurrence `replacementMode` picks, by
// `replacementTerm`. Occurrences are collected from the start without overlapping; there is no
// limit on their number (a name lengthened by earlier steps may hold many).
class ReplaceTextAction : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Replace text"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

  // Whether the replacement mode replaces occurrence `index` (0-based from the start) of
  // `count`: 0 every one, 1..6 the 1st..6th, 7 the last, 8..12 the 2nd..6th to last; no
  // occurrence for any other mode.
  static bool replacementModeSelects(std::int32_t mode, std::size_t index, std::size_t count);

 protected:
  friend class BaseAction;
  ReplaceTextAction() = default;

  icu::UnicodeString paramSearchTerm;  // NFC
  icu::UnicodeString paramReplacementTerm;
  std::int32_t paramReplacementMode = 0;
  std::int32_t paramMask = 0;  // 1 ignores case, 0 the default comparison

 private:
  std::uint64_t preparedVersion_ = ~std::uint64_t{0};  // the parameters the fields hold
};

// The replacement with nothing.
class RemoveTextAction final : public ReplaceTextAction {
 public:
  std::string actionName() const override { return "Remove text"; }
  ParameterList defaultParameters() const override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  RemoveTextAction() = default;
};

// Replaces `replace` by `with` when the part begins with it.
class ReplaceAtFrontAction : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Replace at front"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  ReplaceAtFrontAction() = default;

  // The occurrence of paramReplace that begins `text` (none for an empty paramReplace).
  std::optional<TextRange> matchAtFront(const icu::UnicodeString& text) const;
  // The occurrence of paramReplace that ends `text`.
  std::optional<TextRange> matchAtEnd(const icu::UnicodeString& text) const;

  icu::UnicodeString paramReplace;  // NFC
  icu::UnicodeString paramWith;
  std::int32_t paramMask = 0;

 private:
  std::uint64_t preparedVersion_ = ~std::uint64_t{0};  // the parameters the fields hold
};

class RemoveTextAtFrontAction final : public ReplaceAtFrontAction {
 public:
  std::string actionName() const override { return "Remove text at front"; }
  ParameterList defaultParameters() const override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  RemoveTextAtFrontAction() = default;
};

// Replaces `replace` by `with` when the part ends with it. Both change scripts hold only this
// action's marks afterwards.
class ReplaceAtEndAction : public ReplaceAtFrontAction {
 public:
  std::string actionName() const override { return "Replace at end"; }
  using ReplaceAtFrontAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  ReplaceAtEndAction() = default;
};

class RemoveTextAtEndAction final : public ReplaceAtEndAction {
 public:
  std::string actionName() const override { return "Remove text at end"; }
  ParameterList defaultParameters() const override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  RemoveTextAtEndAction() = default;
};

// Replaces the whole part by `newName` (the engine's conflict resolution then makes the names
// of a run unique). Writes no change scripts.
class CompletelyReplaceAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Completely rename"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input) override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  CompletelyReplaceAction() = default;

  icu::UnicodeString paramNewName;
};

}  // namespace velmora
