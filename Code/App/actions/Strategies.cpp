/*
 * Turns an action's parameters and a piece of text into a new name by handing the work to
 * RenameActionHelper or by plain concatenation. Parameters are read through the owning action at
 * the moment of use, so setAction has to come before any call that reads one. A content strategy
 * yields the text, an insertion strategy places it and records the change in the output context,
 * and an empty optional from either means there is no result. For a move, the adapter swaps in the
 * text and name left in the input context and forwards everything else to the strategy it wraps.
 */
#include "actions/Strategies.h"

#include "actions/ContentBasedAction.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "engine/EngineErrors.h"

namespace velmora {
namespace {

const ContentBasedAction& requireAction(const ContentBasedAction* action) {
  // The check runs on each parameter read, not on construction, so a strategy that reads no
  // parameters works without an action.
  if (action == nullptr) throw InternalInconsistency("strategy used without its action");
  return *action;
}

}  // namespace

icu::UnicodeString RenameActionStrategy::getParamString(std::string_view key) const {
  return requireAction(action_).getParamString(key);
}

std::int32_t RenameActionStrategy::getParamInt(std::string_view key, std::int32_t defaultTo) const {
  return requireAction(action_).getParamInt(key, defaultTo);
}

std::optional<icu::UnicodeString> ContentStrategy::processName(const icu::UnicodeString&,
                                                               const std::string&, InputContext&,
                                                               OutputContext&) {
  // The call is virtual, so a subclass's own preparation runs here; an override of processName
  // that skips this base version must prepare its parameters itself.
  prepareParameters();
  return std::nullopt;
}

std::optional<icu::UnicodeString> InsertionStrategy::insert(const icu::UnicodeString&,
                                                            const icu::UnicodeString&,
                                                            const InputContext&, OutputContext&) {
  return std::nullopt;
}

std::optional<icu::UnicodeString> AddAtFrontInsertionStrategy::insert(
    const icu::UnicodeString& text, const icu::UnicodeString& name, const InputContext&,
    OutputContext& output) {
  RenameActionHelper::addRangeToFinalNameChangeScript(0, text.length(), output);
  // append changes its object in place, so it works on a copy of the text.
  return icu::UnicodeString(text).append(name);
}

std::optional<icu::UnicodeString> AddToEndInsertionStrategy::insert(const icu::UnicodeString& text,
                                                                    const icu::UnicodeString& name,
                                                                    const InputContext&,
                                                                    OutputContext& output) {
  // The range is counted in the returned string: for the name "abc" and the text "de" it starts at
  // 3 with length 2.
  RenameActionHelper::addRangeToFinalNameChangeScript(name.length(), text.length(), output);
  return icu::UnicodeString(name).append(text);
}

ParameterList PositionInsertionStrategy::defaultParameters() const {
  return {{"position", platform::PlistValue(0)}, {"mode", platform::PlistValue(0)}};
}

std::optional<icu::UnicodeString> PositionInsertionStrategy::insert(const icu::UnicodeString& text,
                                                                    const icu::UnicodeString& name,
                                                                    const InputContext&,
                                                                    OutputContext& output) {
  // The fallbacks equal the declared defaults, so missing parameters insert at the very start.
  // Position 1 with mode 1 puts "X" into "abcd" as "abcXd".
  return RenameActionHelper::insertAtPosition(text, name, getParamInt("position", 0),
                                              getParamInt("mode", 0), output);
}

ParameterList InFrontOfExistingTextInsertionStrategy::defaultParameters() const {
  return {{"searchTerm", platform::PlistValue("")},
          {"mode", platform::PlistValue(0)},
          {ignoreCaseKey, platform::PlistValue(1)}};
}

InFrontOfExistingTextInsertionStrategy::SearchParameters
InFrontOfExistingTextInsertionStrategy::readSearchParameters() const {
  // Only a stored 1 gives mask 1. A stored 3 gives 0, although comparisonForMask would see its low
  // bit set.
  return {toNFC(getParamString("searchTerm")), getParamInt("mode", 0),
          getParamInt(ignoreCaseKey, 0) == 1 ? 1 : 0};
}

std::optional<icu::UnicodeString> InFrontOfExistingTextInsertionStrategy::insert(
    const icu::UnicodeString& text, const icu::UnicodeString& name, const InputContext&,
    OutputContext& output) {
  const SearchParameters search = readSearchParameters();
  // A missing occurrence still yields a filled optional, holding the name as it was.
  return RenameActionHelper::insertInFrontOfExistingText(text, name, search.searchTerm, search.mode,
                                                         search.mask, output);
}

std::optional<icu::UnicodeString> AfterExistingTextInsertionStrategy::insert(
    const icu::UnicodeString& text, const icu::UnicodeString& name, const InputContext&,
    OutputContext& output) {
  const SearchParameters search = readSearchParameters();
  return RenameActionHelper::insertAfterExistingText(text, name, search.searchTerm, search.mode,
                                                     search.mask, output);
}

ParameterList TranspositionInsertionStrategyAdapter::defaultParameters() const {
  return insertionStrategy_ ? insertionStrategy_->defaultParameters() : ParameterList{};
}

void TranspositionInsertionStrategyAdapter::prepareParameters() {
  if (insertionStrategy_) insertionStrategy_->prepareParameters();
}

void TranspositionInsertionStrategyAdapter::setAction(const ContentBasedAction* action) {
  InsertionStrategy::setAction(action);
  // The wrapped strategy reads parameters through its own action pointer; without this forwarding
  // its first read would throw InternalInconsistency.
  if (insertionStrategy_) insertionStrategy_->setAction(action);
}

std::optional<icu::UnicodeString> TranspositionInsertionStrategyAdapter::insert(
    const icu::UnicodeString&, const icu::UnicodeString&, const InputContext& input,
    OutputContext& output) {
  const auto textAsFound = input.strings.find(kTextAsFoundKey);
  const auto nameMinusText = input.strings.find(kNameMinusTextKey);
  if (!insertionStrategy_ || textAsFound == input.strings.end() ||
      nameMinusText == input.strings.end()) {
    return std::nullopt;
  }
  // Positions and searches apply to the shortened name. Moving "cd" out of "abcdef" leaves "abef",
  // so position 3 from the start gives "abecdf".
  return insertionStrategy_->insert(textAsFound->second, nameMinusText->second, input, output);
}

}  // namespace velmora
