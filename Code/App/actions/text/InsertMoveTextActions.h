#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "actions/ActionContexts.h"
#include "actions/BaseAction.h"
#include "actions/ContentBasedAction.h"
#include "actions/Strategies.h"
#include "actions/UnicodeText.h"

namespace velmora {

// Actions that put a fixed text into the selected part of the name, or move a piece of the
// part elsewhere. Positions count UTF-16 code units; one that falls inside a surrogate pair
// moves to the pair's start. Searches go through RenameActionHelper / TextSearch, so a found
// occurrence may be longer or shorter than the search text. Create them with
// BaseAction::make<T>().

// `string`, then the part.
class AddToBeginningAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Add to front"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  AddToBeginningAction() = default;

  icu::UnicodeString paramString;
};

// The part, then `string`.
class AddToEndAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Add to end"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  AddToEndAction() = default;

  icu::UnicodeString paramString;
};

// Inserts `text` at `position`, counted from the start (`mode` 0) or the end (any other mode).
// A position below 0 or beyond the part leaves it as it is. The insertion point is marked even
// for an empty text.
class InsertTextAtPositionAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Insert at position"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  InsertTextAtPositionAction() = default;

  icu::UnicodeString paramText;
  std::int32_t paramPosition = 0;
  std::int32_t paramMode = 0;
};

// Inserts `text` in front of the occurrence of `searchTerm` that the occurrence search mode
// `mode` picks, in the part in canonical composed form (NFC, also the form returned). Without
// that occurrence the part comes back unchanged.
class InsertInFrontOfTextAction : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Insert in front of text"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  InsertInFrontOfTextAction() = default;

  icu::UnicodeString paramText;
  icu::UnicodeString paramSearchTerm;  // NFC
  std::int32_t paramMode = 0;
  std::int32_t paramMask = 0;  // 1 ignores case

 private:
  std::uint64_t preparedVersion_ = ~std::uint64_t{0};  // the parameters the fields hold
};

// As in front, but right after the occurrence as found. Both change scripts hold only this
// action's marks afterwards.
class InsertTextAfterExistingTextAction final : public InsertInFrontOfTextAction {
 public:
  std::string actionName() const override { return "Insert at end of text"; }
  using InsertInFrontOfTextAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  InsertTextAfterExistingTextAction() = default;
};

// The first half of a move: finds the first occurrence of `text` in the name (ignoring case
// unless `ignoreCase` is 0), marks it in the name change script, and leaves the text as found
// and the name without it in the action's private input context for the transposition
// adapter. Gives none when the text does not occur (an empty text never does).
class MoveTextContentStrategy final : public ContentStrategy {
 public:
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  std::optional<icu::UnicodeString> processName(const icu::UnicodeString& name,
                                                const std::string& path, InputContext& input,
                                                OutputContext& output) override;

  // Where the last call found the text in its name; none when it found nothing.
  std::optional<TextRange> cutRange() const { return cutRange_; }

  icu::UnicodeString paramText;
  bool paramIgnoreCase = true;

 private:
  std::optional<TextRange> cutRange_;
};

// The base of the five moves: a MoveTextContentStrategy cuts the text out and the subclass's
// insertion strategy, wrapped in a TranspositionInsertionStrategyAdapter, puts it back into
// the shortened name. A move never loses the text: when the insertion strategy cannot put it
// back (no such occurrence, a position beyond the shortened name), the part comes back
// unchanged and the change scripts as they were. The name change script marks the cut text
// and the insertion point, both in the part as received.
class MoveTextAction : public ContentBasedAction {
 public:
  using ContentBasedAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;

 protected:
  MoveTextAction() = default;

  std::unique_ptr<ContentStrategy> createContentStrategy() const override;

  // For the summaries: the `text` parameter in double quotes, and the case note.
  std::string quotedText() const;
  std::string caseNote() const;
};

class MoveTextToFrontAction final : public MoveTextAction {
 public:
  std::string actionName() const override { return "Move text to front"; }
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  MoveTextToFrontAction() = default;
  std::unique_ptr<InsertionStrategy> createInsertionStrategy() const override;
};

class MoveTextToEndAction final : public MoveTextAction {
 public:
  std::string actionName() const override { return "Move text to end"; }
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  MoveTextToEndAction() = default;
  std::unique_ptr<InsertionStrategy> createInsertionStrategy() const override;
};

// `position` and `mode` count in the name without the moved text.
class MoveTextToPositionAction final : public MoveTextAction {
 public:
  std::string actionName() const override { return "Move text to position"; }
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  MoveTextToPositionAction() = default;
  std::unique_ptr<InsertionStrategy> createInsertionStrategy() const override;
};

// `searchTerm`, `mode` and `ignoreCaseOfInsertionStrategy` pick the occurrence in the name
// without the moved text.
class MoveTextInFrontOfExistingTextAction final : public MoveTextAction {
 public:
  std::string actionName() const override { return "Move text in front of existing text"; }
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  MoveTextInFrontOfExistingTextAction() = default;
  std::unique_ptr<InsertionStrategy> createInsertionStrategy() const override;
};

class MoveTextAfterExistingTextAction final : public MoveTextAction {
 public:
  std::string actionName() const override { return "Move text after existing text"; }
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  MoveTextAfterExistingTextAction() = default;
  std::unique_ptr<InsertionStrategy> createInsertionStrategy() const override;
};

// The ignore-case switch of the moves' search for `searchTerm` (the text to move has its own,
// `ignoreCase`).
inline constexpr const char* kIgnoreCaseOfInsertionStrategyKey = "ignoreCaseOfInsertionStrategy";

}  // namespace velmora
