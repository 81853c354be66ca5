#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <string>

#include "actions/ActionContexts.h"
#include "actions/BaseAction.h"

namespace velmora {

namespace detail {
class CompiledRegex;
}

// Actions that work with ICU regular expressions on the selected part of the name. Parameters:
// `searchPattern` (ICU syntax), `replacementTerm` (the template) and `ignoreCase` (any value
// but 0 matches regardless of case). A pattern that does not compile, or a match that fails
// (ICU's time limit on runaway backtracking included), leaves the part unchanged and writes
// "exception: ..." to the debug log; nothing is thrown. The compiled pattern is kept between
// items and compiled again only when the pattern or the case switch changes. Create them with
// BaseAction::make<T>(); one thread at a time.

// Matches the pattern once (on the part in composed form) and builds the new part entirely from
// the template: "\0" and "$0" stand for the whole match, "\1".."\8" and "$1".."$8" for the
// capture groups. A template that refers to a group the pattern lacks, an empty or absent
// match and an empty result leave the part unchanged. The texts of groups 1 to 6 go to
// OutputContext::regex (empty for a group that is missing or did not take part).
class RegExAction final : public BaseRenameAction {
 public:
  ~RegExAction() override;

  std::string actionName() const override { return "Reg Ex Substitution"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  RegExAction();

 private:
  icu::UnicodeString paramSearchPattern;
  icu::UnicodeString paramReplacementTerm;
  std::int32_t paramIgnoreCase = 1;
  const std::unique_ptr<detail::CompiledRegex> compiled_;
};

// Replaces every match of non-zero length, left to right and without overlap, by the template
// expanded by ICU's rules ("$n" and "${name}" insert a group, a backslash takes the next
// character literally) and keeps the text between matches. Marks each match in the name change
// script and each expansion in the final name change script.
class RegExReplacementAction final : public BaseRenameAction {
 public:
  ~RegExReplacementAction() override;

  std::string actionName() const override { return "Reg Ex Replacement"; }
  ParameterList defaultParameters() const override;
  void prepareParameters() override;
  using BaseRenameAction::processName;
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                 const InputContext& input, OutputContext& output) override;
  std::string userDescription2() override;

 protected:
  friend class BaseAction;
  RegExReplacementAction();

 private:
  icu::UnicodeString paramSearchPattern;
  icu::UnicodeString paramReplacementTerm;
  std::int32_t paramIgnoreCase = 1;
  const std::unique_ptr<detail::CompiledRegex> compiled_;
};

}  // namespace velmora
