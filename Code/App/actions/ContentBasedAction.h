#pragma once

#include <unicode/unistr.h>

#include <memory>
#include <string>

#include "actions/ActionContexts.h"
#include "actions/BaseAction.h"
#include "actions/Strategies.h"

namespace velmora {

// A renaming action assembled from a content strategy (what text to put into the name) and an
// insertion strategy (where to put it). Subclasses say which through the two factory
// operations; the action owns the strategies and is their `action`.
//
// The strategies are made on first use, not in the constructor: a constructor's virtual calls
// never reach the subclass's factories. BaseAction::make asks for defaultParameters() right
// after construction, so in practice they exist from the moment the action does; they are
// made once and kept (they hold no state of their own beyond fixed configuration).
class ContentBasedAction : public BaseRenameAction {
 public:
  // The inherited defaults, then the content strategy's, then the insertion strategy's (the
  // insertion strategy's value wins for a key both give).
  ParameterList defaultParameters() const override;

  // Lets the content strategy produce a text and the insertion strategy put it in, on a
  // private copy of the input context; the name unchanged when either gives none (or the
  // subclass has no such strategy).
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;

  // The strategies, made on first use; null when the subclass gives none.
  ContentStrategy* contentStrategy() const;
  InsertionStrategy* insertionStrategy() const;

 protected:
  ContentBasedAction() = default;

  // Each call makes a new strategy; none in this class.
  virtual std::unique_ptr<ContentStrategy> createContentStrategy() const { return nullptr; }
  virtual std::unique_ptr<InsertionStrategy> createInsertionStrategy() const { return nullptr; }

 private:
  void makeStrategiesIfNeeded() const;

  // Made lazily, also from const operations; owned here, pointing back at this action.
  mutable bool strategiesMade_ = false;
  mutable std::unique_ptr<ContentStrategy> contentStrategy_;
  mutable std::unique_ptr<InsertionStrategy> insertionStrategy_;
};

}  // namespace velmora
