#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <string>

#include "actions/ActionContexts.h"
#include "actions/BaseAction.h"

namespace velmora {

// Actions that remove characters of the selected part of the name by counting rather than by
// matching a fixed text. Counts and positions are UTF-16 code units; one that falls inside a
// surrogate pair moves to the pair's start, so no character is ever cut in half. Create them
// with BaseAction::make<T>().

// Removes the first `numberOfCharacters` code units (all of them when the part is shorter; a
// negative count removes nothing) and marks the removed range.
class RemoveAtFrontAction : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Remove at front"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  RemoveAtFrontAction() = default;

  // The count to use: never negative.
  std::int32_t count() const { return characters < 0 ? 0 : characters; }

  std::int32_t characters = 0;
};

// Removes the last `numberOfCharacters` code units and marks the removed range.
class RemoveFromEndAction final : public RemoveAtFrontAction {
 public:
  std::string actionName() const override { return "Remove from end"; }
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  RemoveFromEndAction() = default;
};

// Removes the stretch between a start and an end. The start is a position (from the beginning
// or the end of the part) or the beginning or end of a chosen occurrence of a text; the end is
// given the same way, or as a number of characters after or before the start. A stretch whose
// start or end does not exist, lies outside the part or ends before it starts removes nothing;
// the positions that do lie inside the part are then marked as insertion points.
class RemoveAnywhereAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Remove anywhere"; }
  bool hasLongParameterList() const override { return true; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

  // The start of the occurrence of `text` in `name` the occurrence search mode selects, or -1.
  static std::int32_t findOccurence(const icu::UnicodeString& name, const icu::UnicodeString& text,
                                    std::int32_t mode, std::int32_t mask);
  // The start and the end of the stretch in `name` (prepared parameters), or -1 when there is
  // none. Either may lie outside the name; 64 bits, so no sum or difference overflows.
  std::int64_t findFromPosition(const icu::UnicodeString& name) const;
  std::int64_t findToPosition(const icu::UnicodeString& name, std::int64_t fromPosition) const;

 protected:
  friend class BaseAction;
  RemoveAnywhereAction() = default;

 private:
  // The index just after the selected occurrence of `text` (its beginning when `atEnd` is
  // false), or -1.
  static std::int64_t occurrenceBoundary(const icu::UnicodeString& name,
                                         const icu::UnicodeString& text, std::int32_t mode,
                                         std::int32_t mask, bool atEnd);
  std::string fromPhrase() const;
  std::string toPhrase() const;

  std::int32_t paramFromMode = 0;
  std::int32_t paramFromPositionNumber = 0;
  std::int32_t paramFromWhichEndOfPosition = 0;
  std::int32_t paramFromWhichOccurence = 0;
  std::int32_t paramFromWhichEndOfOccurence = 0;
  icu::UnicodeString paramFromSearchTerm;
  std::int32_t paramFromOccurenceMask = 1;
  std::int32_t paramToMode = 0;
  std::int32_t paramToPositionNumber = 0;
  std::int32_t paramToWhichEndOfPosition = 0;
  std::int32_t paramToOccurenceNumber = 0;
  std::int32_t paramToWhichEndOfOccurence = 0;
  icu::UnicodeString paramToSearchTerm;
  std::int32_t paramToOccurenceMask = 1;
  std::int32_t paramRemoveNumberOfCharacters = 0;
  std::int32_t paramRemoveNumberOfCharactersFromWhichEnd = 0;
};

}  // namespace velmora
