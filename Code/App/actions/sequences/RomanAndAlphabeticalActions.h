#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "actions/ActionContexts.h"
#include "actions/BaseAction.h"
#include "actions/sequences/SequenceNumberActions.h"
#include "actions/sequences/SequencePlacement.h"
#include "actions/sequences/SortBasedAction.h"
#include "platform/PlistValue.h"

namespace velmora {

// Roman numerals: the item of rank s gets the numeral of startValue + (s - 1) * stepValue
// (`padding` is carried along and not used). Above 4000 there is no numeral and the name stays
// as it is; 0 and below give the empty numeral.
class RomanNumeralBasedAction : public SortNumberBasedAction {
 public:
  // ", starting at %d", then " with step value %d" unless the step is 1.
  std::string incompleteUserDescription() override;

 protected:
  explicit RomanNumeralBasedAction(SequencePlacement placement)
      : SortNumberBasedAction(placement) {}

  std::optional<icu::UnicodeString> sequenceElement(const InputContext& input) override {
    return getFormattedRomanNumeralString(input);
  }
  const SequenceWording& wording() const override;
  bool flushesBothScriptsBeforeInsertingAfter() const override { return true; }
};

class ProduceRomanNumberalListAction final : public RomanNumeralBasedAction {
 public:
  std::string actionName() const override { return "Produce roman numeral list"; }

 protected:
  friend class BaseAction;
  ProduceRomanNumberalListAction() : RomanNumeralBasedAction(SequencePlacement::ProduceList) {}
};

class AddRomanNumeralToStartAction final : public RomanNumeralBasedAction {
 public:
  std::string actionName() const override { return "Add roman numeral to start"; }

 protected:
  friend class BaseAction;
  AddRomanNumeralToStartAction() : RomanNumeralBasedAction(SequencePlacement::AddToStart) {}
};

class AddRomanNumeralToEndAction final : public RomanNumeralBasedAction {
 public:
  std::string actionName() const override { return "Add roman numeral to end"; }

 protected:
  friend class BaseAction;
  AddRomanNumeralToEndAction() : RomanNumeralBasedAction(SequencePlacement::AddToEnd) {}
};

class InsertRomanAtPositionAction final : public RomanNumeralBasedAction {
 public:
  std::string actionName() const override { return "Insert roman numeral at position"; }

 protected:
  friend class BaseAction;
  InsertRomanAtPositionAction() : RomanNumeralBasedAction(SequencePlacement::AtPosition) {}
};

class InsertRomanNumeralInFrontOfExistingTextAction : public RomanNumeralBasedAction {
 public:
  std::string actionName() const override {
    return "Insert roman numeral in front of existing text";
  }

 protected:
  friend class BaseAction;
  InsertRomanNumeralInFrontOfExistingTextAction()
      : RomanNumeralBasedAction(SequencePlacement::InFrontOfText) {}
  explicit InsertRomanNumeralInFrontOfExistingTextAction(SequencePlacement placement)
      : RomanNumeralBasedAction(placement) {}
};

class InsertRomanAfterExistingTextAction final
    : public InsertRomanNumeralInFrontOfExistingTextAction {
 public:
  std::string actionName() const override { return "Insert roman numeral after existing text"; }

 protected:
  friend class BaseAction;
  InsertRomanAfterExistingTextAction()
      : InsertRomanNumeralInFrontOfExistingTextAction(SequencePlacement::AfterText) {}
};

// Letter sequences: A, B, ..., Z, BA, BB, ... (base 26 with the digits A to Z, no leading A's).
// The item of rank s gets the sequence of uAlphaToNum(startValue) + (s - 1) * stepValue
// (32-bit, wrapping around), filled with leading A's to `padding` letters. A value below 0
// (a negative step) is written as "-" and the letters of its magnitude. These actions show
// their menu text as their summary.
class AlphabeticalListBasedAction : public SortBasedAction {
 public:
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  bool hasLongParameterList() const override { return true; }
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;

  // Upper-cased, read from the last character to the first with weights 1, 26, 676, ...; each
  // character counts as its offset from "A", held within 0 (A) to 25 (Z). "" is 0.
  static std::int32_t uAlphaToNum(const icu::UnicodeString& text);
  // 0 is "A"; 26 is "BA".
  static icu::UnicodeString uNumToAlpha(std::int32_t value);
  icu::UnicodeString getFormattedAlphabeticalString(const InputContext& input);

  // A start value as typed: upper-cased, cut to 6 characters when longer, written back in its
  // plain form ("aab" -> "B", "a1" -> "A"). Always accepted.
  static icu::UnicodeString validateStartValue(const icu::UnicodeString& value);
  // The same for any key: text for `startValue` is validated, other keys pass unchanged. The
  // parameter view and the command line pass typed values through this before storing them.
  static platform::PlistValue validateValue(std::string_view key,
                                            const platform::PlistValue& value);

  SequencePlacement placement() const { return placement_; }

 protected:
  explicit AlphabeticalListBasedAction(SequencePlacement placement) : placement_(placement) {}

  const SequencePlacement placement_;
  icu::UnicodeString paramStartValue;
  std::int32_t paramStepValue = 0;
  std::int32_t paramPadding = 0;
  SequencePlacementParameters paramPlacement;
};

class ProduceAlphabeticalListAction final : public AlphabeticalListBasedAction {
 public:
  std::string actionName() const override { return "Produce alphabetical list"; }

 protected:
  friend class BaseAction;
  ProduceAlphabeticalListAction() : AlphabeticalListBasedAction(SequencePlacement::ProduceList) {}
};

class AddAlphabeticalSequenceToStartAction final : public AlphabeticalListBasedAction {
 public:
  std::string actionName() const override { return "Add alphabetical sequence to start"; }

 protected:
  friend class BaseAction;
  AddAlphabeticalSequenceToStartAction()
      : AlphabeticalListBasedAction(SequencePlacement::AddToStart) {}
};

class AddAlphabeticalSequenceToEndAction final : public AlphabeticalListBasedAction {
 public:
  std::string actionName() const override { return "Add alphabetical sequence to end"; }

 protected:
  friend class BaseAction;
  AddAlphabeticalSequenceToEndAction() : AlphabeticalListBasedAction(SequencePlacement::AddToEnd) {}
};

class InsertAlphabeticalSequenceAtPositionAction final : public AlphabeticalListBasedAction {
 public:
  std::string actionName() const override { return "Insert alphabetical sequence at position"; }

 protected:
  friend class BaseAction;
  InsertAlphabeticalSequenceAtPositionAction()
      : AlphabeticalListBasedAction(SequencePlacement::AtPosition) {}
};

class InsertAlphabeticalSequenceInFrontOfExistingTextAction : public AlphabeticalListBasedAction {
 public:
  std::string actionName() const override {
    return "Insert alphabetical sequence in front of existing text";
  }

 protected:
  friend class BaseAction;
  InsertAlphabeticalSequenceInFrontOfExistingTextAction()
      : AlphabeticalListBasedAction(SequencePlacement::InFrontOfText) {}
  explicit InsertAlphabeticalSequenceInFrontOfExistingTextAction(SequencePlacement placement)
      : AlphabeticalListBasedAction(placement) {}
};

class InsertAlphabeticalSequenceAfterExistingTextAction final
    : public InsertAlphabeticalSequenceInFrontOfExistingTextAction {
 public:
  std::string actionName() const override {
    return "Insert alphabetical sequence after existing text";
  }

 protected:
  friend class BaseAction;
  InsertAlphabeticalSequenceAfterExistingTextAction()
      : InsertAlphabeticalSequenceInFrontOfExistingTextAction(SequencePlacement::AfterText) {}
};

}  // namespace velmora
