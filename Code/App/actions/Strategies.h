#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "actions/ActionContexts.h"
#include "actions/BaseAction.h"

namespace velmora {

class ContentBasedAction;

// The names under which a move's content strategy hands the cut text and the shortened name
// to the transposition adapter, in the action's private copy of the input context.
inline constexpr std::string_view kTextAsFoundKey = "textAsFound";
inline constexpr std::string_view kNameMinusTextKey = "nameMinusText";

// The base of the parts a ContentBasedAction is assembled from. A strategy is owned by its
// action and reads its parameters from the action's parameter list; it keeps no parameter
// values of its own beyond the fields its class names. Used by the action's thread only.
class RenameActionStrategy {
 public:
  RenameActionStrategy() = default;
  virtual ~RenameActionStrategy() = default;
  RenameActionStrategy(const RenameActionStrategy&) = delete;
  RenameActionStrategy& operator=(const RenameActionStrategy&) = delete;

  // The parameters this strategy contributes to its action's defaults (none here).
  virtual ParameterList defaultParameters() const { return {}; }
  virtual void prepareParameters() {}

  // The action that owns the strategy; set by the action when it creates the strategy.
  const ContentBasedAction* action() const { return action_; }
  virtual void setAction(const ContentBasedAction* action) { action_ = action; }

 protected:
  // The owning action's parameters. Using a strategy before its action is set is a
  // programming error (InternalInconsistency).
  icu::UnicodeString getParamString(std::string_view key) const;
  std::int32_t getParamInt(std::string_view key, std::int32_t defaultTo) const;

 private:
  const ContentBasedAction* action_ = nullptr;
};

// Produces the text a content-based action puts into the name.
class ContentStrategy : public RenameActionStrategy {
 public:
  // The text to insert, or none (the action then leaves the name alone). `input` is the
  // action's private copy of the input context: what a strategy adds there reaches the
  // insertion strategy and nothing else. The base version prepares the parameters and gives
  // none.
  virtual std::optional<icu::UnicodeString> processName(const icu::UnicodeString& name,
                                                        const std::string& path,
                                                        InputContext& input, OutputContext& output);
};

// Puts a content strategy's text into the name.
class InsertionStrategy : public RenameActionStrategy {
 public:
  // The new name, or none (the action then leaves the name alone); the base version gives
  // none. Implementations record their change-script entries in `output`.
  virtual std::optional<icu::UnicodeString> insert(const icu::UnicodeString& text,
                                                   const icu::UnicodeString& name,
                                                   const InputContext& input,
                                                   OutputContext& output);
};

// The text, then the name.
class AddAtFrontInsertionStrategy : public InsertionStrategy {
 public:
  std::optional<icu::UnicodeString> insert(const icu::UnicodeString& text,
                                           const icu::UnicodeString& name,
                                           const InputContext& input,
                                           OutputContext& output) override;
};

// The name, then the text.
class AddToEndInsertionStrategy : public InsertionStrategy {
 public:
  std::optional<icu::UnicodeString> insert(const icu::UnicodeString& text,
                                           const icu::UnicodeString& name,
                                           const InputContext& input,
                                           OutputContext& output) override;
};

// Inserts at `position` (default 0) counted in the position mode `mode` (default 0).
class PositionInsertionStrategy : public InsertionStrategy {
 public:
  ParameterList defaultParameters() const override;
  std::optional<icu::UnicodeString> insert(const icu::UnicodeString& text,
                                           const icu::UnicodeString& name,
                                           const InputContext& input,
                                           OutputContext& output) override;
};

// Inserts in front of the occurrence of `searchTerm` (NFC) that the occurrence search mode
// `mode` selects, ignoring case when the parameter named by ignoreCaseKey is exactly 1
// (default 1, fallback 0). Without that occurrence the name stays as it is.
class InFrontOfExistingTextInsertionStrategy : public InsertionStrategy {
 public:
  explicit InFrontOfExistingTextInsertionStrategy(std::string ignoreCaseKey = "ignoreCase")
      : ignoreCaseKey(std::move(ignoreCaseKey)) {}

  ParameterList defaultParameters() const override;
  std::optional<icu::UnicodeString> insert(const icu::UnicodeString& text,
                                           const icu::UnicodeString& name,
                                           const InputContext& input,
                                           OutputContext& output) override;

  // The parameter that switches case-insensitivity (the move actions give theirs another one,
  // so that the two searches of a move have separate switches).
  const std::string ignoreCaseKey;

 protected:
  struct SearchParameters {
    icu::UnicodeString searchTerm;
    std::int32_t mode = 0;
    std::int32_t mask = 0;
  };
  SearchParameters readSearchParameters() const;
};

// As the in-front strategy, but after the occurrence.
class AfterExistingTextInsertionStrategy : public InFrontOfExistingTextInsertionStrategy {
 public:
  using InFrontOfExistingTextInsertionStrategy::InFrontOfExistingTextInsertionStrategy;

  std::optional<icu::UnicodeString> insert(const icu::UnicodeString& text,
                                           const icu::UnicodeString& name,
                                           const InputContext& input,
                                           OutputContext& output) override;
};

// Turns an insertion strategy into the second half of a move: ignores the text and name it is
// given and lets the wrapped strategy insert the input context's textAsFound into its
// nameMinusText (none when either is missing). Its defaults are the wrapped strategy's, and
// its action is the wrapped strategy's.
class TranspositionInsertionStrategyAdapter final : public InsertionStrategy {
 public:
  explicit TranspositionInsertionStrategyAdapter(std::unique_ptr<InsertionStrategy> wrapped)
      : insertionStrategy_(std::move(wrapped)) {}

  InsertionStrategy* insertionStrategy() const { return insertionStrategy_.get(); }

  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  void setAction(const ContentBasedAction* action) override;
  std::optional<icu::UnicodeString> insert(const icu::UnicodeString& text,
                                           const icu::UnicodeString& name,
                                           const InputContext& input,
                                           OutputContext& output) override;

 private:
  const std::unique_ptr<InsertionStrategy> insertionStrategy_;
};

}  // namespace velmora
