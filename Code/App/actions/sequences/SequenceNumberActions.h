#pragma once

#include <unicode/unistr.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "actions/ActionContexts.h"
#include "actions/BaseAction.h"
#include "actions/sequences/SequencePlacement.h"
#include "actions/sequences/SortBasedAction.h"

namespace velmora {

// Sequence numbers: the item of rank s gets startValue + (s - 1) * stepValue (32-bit, wrapping
// around), printed with at least `padding` characters as the format "%0<padding>d" prints it
// (zero-filled after a minus sign; a negative padding -w left-aligns the number in w blanks).
// The concrete actions differ only in where the number goes (SequencePlacement). Create them
// with BaseAction::make<T>() or through the catalogue.
class SortNumberBasedAction : public SortBasedAction {
 public:
  // The roman numeral table, largest value first.
  static constexpr std::array<std::int32_t, 13> kRomanValues = {1000, 900, 500, 400, 100, 90, 50,
                                                                40,   10,  9,   5,   4,   1};
  static constexpr std::array<const char16_t*, 13> kRomanNumerals = {
      u"M", u"CM", u"D", u"CD", u"C", u"XC", u"L", u"XL", u"X", u"IX", u"V", u"IV", u"I"};

  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  bool hasLongParameterList() const override { return true; }
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

  // The item's number, printed.
  icu::UnicodeString getFormattedNumberString(const InputContext& input);
  // ", starting at %d", then " with step value %d" unless the step is 1, then " and with at
  // least %d digits" when the padding is 2 or more.
  virtual std::string incompleteUserDescription();

  // The numeral of a value: none above 4000, "" for 0 and below.
  static std::optional<icu::UnicodeString> romanNumeral(std::int32_t value);
  std::optional<icu::UnicodeString> getFormattedRomanNumeralString(const InputContext& input);

  // Prints a number as "%0<padding>d" would.
  static icu::UnicodeString formatNumber(std::int32_t number, std::int32_t padding);

  SequencePlacement placement() const { return placement_; }

 protected:
  explicit SortNumberBasedAction(SequencePlacement placement);

  // What goes into the name for this item; none leaves the name as it is.
  virtual std::optional<icu::UnicodeString> sequenceElement(const InputContext& input);
  virtual const SequenceWording& wording() const;
  virtual bool flushesBothScriptsBeforeInsertingAfter() const { return false; }

  const SequencePlacement placement_;
  std::int32_t paramStartValue = 1;
  std::int32_t paramStepValue = 1;
  std::int32_t paramPadding = 1;
  std::string paramFormatString = "%01d";  // the printf format the number is printed in
  SequencePlacementParameters paramPlacement;
};

// prefix + number + suffix; the old text of the part is dropped.
class ProduceNumberedListAction final : public SortNumberBasedAction {
 public:
  std::string actionName() const override { return "Produce numbered list"; }

 protected:
  friend class BaseAction;
  ProduceNumberedListAction() : SortNumberBasedAction(SequencePlacement::ProduceList) {}
};

class AddNumberToStartAction final : public SortNumberBasedAction {
 public:
  std::string actionName() const override { return "Add number to start"; }

 protected:
  friend class BaseAction;
  AddNumberToStartAction() : SortNumberBasedAction(SequencePlacement::AddToStart) {}
};

class AddNumberToEndAction final : public SortNumberBasedAction {
 public:
  std::string actionName() const override { return "Add number to end"; }

 protected:
  friend class BaseAction;
  AddNumberToEndAction() : SortNumberBasedAction(SequencePlacement::AddToEnd) {}
};

class InsertNumberAtPositionAction final : public SortNumberBasedAction {
 public:
  std::string actionName() const override { return "Insert number at position"; }

 protected:
  friend class BaseAction;
  InsertNumberAtPositionAction() : SortNumberBasedAction(SequencePlacement::AtPosition) {}
};

class InsertNumberInFrontOfExistingTextAction : public SortNumberBasedAction {
 public:
  std::string actionName() const override { return "Insert number in front of existing text"; }

 protected:
  friend class BaseAction;
  InsertNumberInFrontOfExistingTextAction()
      : SortNumberBasedAction(SequencePlacement::InFrontOfText) {}
  explicit InsertNumberInFrontOfExistingTextAction(SequencePlacement placement)
      : SortNumberBasedAction(placement) {}
};

class InsertNumberAfterExistingTextAction final : public InsertNumberInFrontOfExistingTextAction {
 public:
  std::string actionName() const override { return "Insert number after existing text"; }

 protected:
  friend class BaseAction;
  InsertNumberAfterExistingTextAction()
      : InsertNumberInFrontOfExistingTextAction(SequencePlacement::AfterText) {}
};

}  // namespace velmora
