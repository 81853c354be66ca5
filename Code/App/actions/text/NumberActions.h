#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actions/ActionContexts.h"
#include "actions/BaseAction.h"
#include "actions/UnicodeText.h"

namespace velmora {

// The number blocks of a text: the maximal runs of the ASCII digits 0-9 (no other digits
// count), in order from the left, as ranges of UTF-16 code units. The table holds every block,
// however many a name lengthened by earlier steps contains.
class NumberTokenizer final {
 public:
  explicit NumberTokenizer(const icu::UnicodeString& text);

  // True for exactly one of the texts "0" to "9".
  static bool isDigit(const icu::UnicodeString& character);

  // Block n counted from 0 at the left / at the right; none when there is no such block.
  std::optional<TextRange> getNumberTokenRangeFromLeft(std::int32_t n) const;
  std::optional<TextRange> getNumberTokenRangeFromRight(std::int32_t n) const;

  std::int32_t numberOfBlocks() const { return static_cast<std::int32_t>(blocks.size()); }
  const std::vector<TextRange>& allBlocks() const { return blocks; }

 private:
  void tokenize();

  const icu::UnicodeString string;
  std::vector<TextRange> blocks;
};

// Block modes (`blockMode`, default 6): 0..5 pick the 1st..6th block from the left, 6..11 the
// 1st..6th from the right; 12 and above every digit (RemoveNumbersAction only).

// Removes the chosen number block, or every digit that stands as a character of its own, and
// marks what it removed.
class RemoveNumbersAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Remove numbers"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  RemoveNumbersAction() = default;

 private:
  std::int32_t paramBlockMode = 6;
};

// Adds `operand` to (operationMode 0) or subtracts it from (other modes) the value of the chosen
// block in 32-bit arithmetic with wrap-around (a block beyond 2147483647 counts as that), and
// writes the result zero-filled to at least `padding` digits, a minus sign counting toward the
// width. A padding wider than any name (255 code units) counts as 255; one below 1 as 1. A
// mode of 12 or more counts from the right with index mode - 6. Writes no change script.
class ChangeNumbersAction final : public BaseRenameAction {
 public:
  static constexpr std::int32_t kMaximumPadding = 255;

  std::string actionName() const override { return "Change numbers"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input) override;
  std::string userDescription2() override;

  // The value written zero-filled to at least `padding` characters, the sign included.
  static icu::UnicodeString formatNumber(std::int32_t value, std::int32_t padding);

 protected:
  friend class BaseAction;
  ChangeNumbersAction() = default;

 private:
  std::int32_t paramBlockMode = 6;
  std::int32_t paramPadding = 1;  // held within 1...kMaximumPadding
  std::int32_t paramOperand = 0;
  std::int32_t paramOperationMode = 0;
};

}  // namespace velmora
