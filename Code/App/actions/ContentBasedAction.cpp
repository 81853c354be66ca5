/*
 * Builds a new name in two stages: one strategy produces a text, the other places it in the name.
 * Both strategies come from the subclass's factories through makeStrategiesIfNeeded, which each
 * accessor calls first, and their defaults are merged into the action's own.
 */
#include "actions/ContentBasedAction.h"

#include <optional>

namespace velmora {

void ContentBasedAction::makeStrategiesIfNeeded() const {
  if (strategiesMade_) return;
  // Set before the factories run, so a null result is not asked for again and a factory that
  // reaches an accessor does not recurse.
  strategiesMade_ = true;
  contentStrategy_ = createContentStrategy();
  insertionStrategy_ = createInsertionStrategy();
  if (contentStrategy_) contentStrategy_->setAction(this);
  if (insertionStrategy_) insertionStrategy_->setAction(this);
}

ContentStrategy* ContentBasedAction::contentStrategy() const {
  makeStrategiesIfNeeded();
  return contentStrategy_.get();
}

InsertionStrategy* ContentBasedAction::insertionStrategy() const {
  makeStrategiesIfNeeded();
  return insertionStrategy_.get();
}

ParameterList ContentBasedAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  if (const ContentStrategy* content = contentStrategy()) {
    for (const auto& [key, value] : content->defaultParameters())
      defaults.insert_or_assign(key, value);
  }
  if (const InsertionStrategy* insertion = insertionStrategy()) {
    for (const auto& [key, value] : insertion->defaultParameters()) {
      defaults.insert_or_assign(key, value);
    }
  }
  return defaults;
}

icu::UnicodeString ContentBasedAction::processName(const icu::UnicodeString& name,
                                                   const std::string& path,
                                                   const InputContext& input,
                                                   OutputContext& output) {
  // The strategies pass values to each other in this copy; none of it reaches the engine.
  InputContext privateInput = input;
  // Called for its effect on the parameters; the name it returns is dropped.
  BaseRenameAction::processName(name, path, privateInput, output);  // prepares the parameters

  ContentStrategy* content = contentStrategy();
  InsertionStrategy* insertion = insertionStrategy();
  if (content == nullptr || insertion == nullptr) return name;
  const std::optional<icu::UnicodeString> text =
      content->processName(name, path, privateInput, output);
  // No text means nothing to insert, so the insertion strategy is not consulted; an empty text
  // still reaches it.
  if (!text) return name;
  std::optional<icu::UnicodeString> result = insertion->insert(*text, name, privateInput, output);
  return result ? *std::move(result) : name;
}

}  // namespace velmora
