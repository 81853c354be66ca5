/*
 * Replaces or removes literal text anywhere in a name, at its front or at its end, or swaps the
 * whole name for another. The searching actions load their parameters, bring the name to NFC,
 * locate matches as ranges and build the result from the text around them. They mark the old range
 * in the name change script and the inserted one in the final script, whose indices refer to the
 * result. The removing actions inherit this processing and differ in defaults and descriptions.
 */
#include "actions/text/ReplaceTextActions.h"

#include <vector>

#include "actions/RenameActionHelper.h"
#include "actions/TextSearch.h"
#include "platform/DebugLog.h"
#include "platform/PlistValue.h"

namespace velmora {

using platform::PlistValue;

namespace {

std::string quoted(const icu::UnicodeString& text) { return "\"" + toUtf8(text) + "\""; }
std::string singleQuoted(const icu::UnicodeString& text) { return "'" + toUtf8(text) + "'"; }

// Just the value 1 ignores case; other numbers select the default comparison.
std::int32_t maskForIgnoreCase(std::int32_t ignoreCase) { return ignoreCase == 1 ? 1 : 0; }

}  // namespace

// ---- ReplaceTextAction ----

ParameterList ReplaceTextAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["searchTerm"] = PlistValue("");
  defaults["replacementTerm"] = PlistValue("");
  defaults["replacementMode"] = PlistValue(0);
  defaults["ignoreCase"] = PlistValue(1);
  return defaults;
}

// Both the description and the processing call this, in whichever order. The starting value of
// preparedVersion_ is the largest 64-bit number, so the first call loads the fields unless the
// parameter version happens to equal it.
void ReplaceTextAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  if (preparedVersion_ == parameterVersion()) return;  // runs once per item: copy on change only
  preparedVersion_ = parameterVersion();
  paramSearchTerm = toNFC(getParamString("searchTerm"));
  paramReplacementTerm = getParamString("replacementTerm");
  paramReplacementMode = getParamInt("replacementMode", 0);
  paramMask = maskForIgnoreCase(getParamInt("ignoreCase", 1));
}

bool ReplaceTextAction::replacementModeSelects(std::int32_t mode, std::size_t index,
                                               std::size_t count) {
  if (mode == 0) return true;
  if (mode >= 1 && mode <= 6) return index == static_cast<std::size_t>(mode - 1);
  if (mode >= 7 && mode <= 12) {
    // 7 is the last, 8 the 2nd to last, ...: occurrence count - 1 - (mode - 7).
    const std::size_t fromTheEnd = static_cast<std::size_t>(mode - 7);
    // The first test keeps the unsigned subtraction from wrapping: with one occurrence, mode 8
    // would compute 1 - 1 - 1 and get a huge number. With four occurrences, mode 8 selects index
    // 2, the third.
    return fromTheEnd < count && index == count - 1 - fromTheEnd;
  }
  return false;
}

icu::UnicodeString ReplaceTextAction::processName(const icu::UnicodeString& name,
                                                  const std::string& path,
                                                  const InputContext& input,
                                                  OutputContext& output) {
  prepareParameters();
  const icu::UnicodeString s = toNFC(name);
  if (paramSearchTerm.isEmpty()) return s;
  // The matches are collected before any text is built because modes 7 to 12 count from the last
  // one and need the total.
  const std::vector<TextRange> occurrences =
      TextSearch(s, comparisonForMask(paramMask)).findAll(paramSearchTerm);
  if (occurrences.empty()) return s;

  // The name is converted for the log once, and only when the log is on.
  const bool logging = platform::loggerIsOn();
  const std::string loggedName = logging ? toUtf8(s) : std::string();
  icu::UnicodeString result;
  std::int32_t cursor = 0;
  // Replacing "-" by "__" in "a-b-c" with mode 0 marks 1 and 3 in the name, but 1 and 4 in the
  // result "a__b__c", since the first replacement has already shifted the text by one.
  for (std::size_t i = 0; i < occurrences.size(); ++i) {
    const TextRange& occurrence = occurrences[i];
    result.append(s, cursor, occurrence.location - cursor);
    if (logging) platform::DLog("name: %@", loggedName);
    if (replacementModeSelects(paramReplacementMode, i, occurrences.size())) {
      RenameActionHelper::addRangeToNameChangeScript(occurrence, output);
      // This must run before the append below, while the result's length is still the index where
      // the replacement will start.
      RenameActionHelper::addRangeToFinalNameChangeScript(result.length(),
                                                          paramReplacementTerm.length(), output);
      result.append(paramReplacementTerm);
    } else {
      // An occurrence the mode does not select is copied as found, so its own case survives, and
      // gets no mark.
      result.append(s, occurrence.location, occurrence.length);
    }
    if (logging) platform::DLog("name: %@", loggedName);
    cursor = occurrence.end();
  }
  result.append(s, cursor, s.length() - cursor);
  return result;
}

std::string ReplaceTextAction::userDescription2() {
  prepareParameters();
  return "Replace " +
         RenameActionHelper::descriptionForOccurrenceReplacementMode(paramReplacementMode) +
         quoted(paramSearchTerm) + " with " + quoted(paramReplacementTerm) +
         RenameActionHelper::userDescriptionIgnore(paramMask);
}

// ---- RemoveTextAction ----

ParameterList RemoveTextAction::defaultParameters() const {
  ParameterList defaults = ReplaceTextAction::defaultParameters();
  // The inherited processName inserts whatever replacementTerm holds, so this value matters
  // although the description does not show it.
  defaults["replacementTerm"] = PlistValue("");
  return defaults;
}

std::string RemoveTextAction::userDescription2() {
  prepareParameters();
  return "Remove " +
         RenameActionHelper::descriptionForOccurrenceReplacementMode(paramReplacementMode) +
         quoted(paramSearchTerm) + " " + RenameActionHelper::userDescriptionIgnore(paramMask);
}

// ---- ReplaceAtFrontAction ----

ParameterList ReplaceAtFrontAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["replace"] = PlistValue("");
  defaults["with"] = PlistValue("");
  defaults["ignoreCase"] = PlistValue(1);
  return defaults;
}

void ReplaceAtFrontAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  if (preparedVersion_ == parameterVersion()) return;  // runs once per item: copy on change only
  // The actions for the end of the name inherit this method too, so the fields and the version are
  // handled here for all four classes.
  preparedVersion_ = parameterVersion();
  paramReplace = toNFC(getParamString("replace"));
  paramWith = getParamString("with");
  paramMask = maskForIgnoreCase(getParamInt("ignoreCase", 1));
}

// The text at the front (or end) is whatever matches there, of whatever length: a window of
// exactly the search text's length would cut a longer match short, or take a character after
// a shorter one ("SS" matching "ß") along with it.
std::optional<TextRange> ReplaceAtFrontAction::matchAtFront(const icu::UnicodeString& text) const {
  if (paramReplace.isEmpty() || text.isEmpty()) return std::nullopt;
  const std::optional<TextRange> found =
      TextSearch(text, comparisonForMask(paramMask)).find(paramReplace);
  // The forward search yields the earliest match, so if that one starts later, none starts at 0:
  // "ab" in "xab" is found at 1 and rejected.
  if (!found || found->location != 0) return std::nullopt;
  return found;
}

std::optional<TextRange> ReplaceAtFrontAction::matchAtEnd(const icu::UnicodeString& text) const {
  if (paramReplace.isEmpty() || text.isEmpty()) return std::nullopt;
  // The last occurrence is the only one that can end where the text ends: an occurrence that
  // starts later lies inside it and would have to match the same text with less.
  const std::optional<TextRange> found =
      TextSearch(text, comparisonForMask(paramMask)).find(paramReplace, SearchDirection::Backward);
  // In "abxab" the last "ab" covers 3 to 5 and ends with the text; in "abx" it ends at 2 of 3 and
  // is rejected.
  if (!found || found->end() != text.length()) return std::nullopt;
  return found;
}

icu::UnicodeString ReplaceAtFrontAction::processName(const icu::UnicodeString& name,
                                                     const std::string& path,
                                                     const InputContext& input,
                                                     OutputContext& output) {
  prepareParameters();
  const icu::UnicodeString s = toNFC(name);
  const std::optional<TextRange> match = matchAtFront(s);
  if (!match) return s;
  RenameActionHelper::addRangeToNameChangeScript(*match, output);
  RenameActionHelper::addRangeToFinalNameChangeScript(0, paramWith.length(), output);
  // The append works on a copy of paramWith. Appending to the field itself would carry this name's
  // text into the next item, because prepareParameters does not reload the field until the
  // parameters change.
  return icu::UnicodeString(paramWith).append(s, match->end(), s.length() - match->end());
}

std::string ReplaceAtFrontAction::userDescription2() {
  prepareParameters();
  return "Replace " + quoted(paramReplace) + " with " + quoted(paramWith) + " at beginning" +
         RenameActionHelper::userDescriptionIgnore(paramMask);
}

// ---- RemoveTextAtFrontAction ----

ParameterList RemoveTextAtFrontAction::defaultParameters() const {
  ParameterList defaults = ReplaceAtFrontAction::defaultParameters();
  defaults["with"] = PlistValue("");
  return defaults;
}

std::string RemoveTextAtFrontAction::userDescription2() {
  prepareParameters();
  return "Remove " + singleQuoted(paramReplace) + " from beginning" +
         (paramMask == 1 ? ", ignoring case" : "");
}

// ---- ReplaceAtEndAction ----

icu::UnicodeString ReplaceAtEndAction::processName(const icu::UnicodeString& name,
                                                   const std::string& path,
                                                   const InputContext& input,
                                                   OutputContext& output) {
  // The flushes come before the search, so marks from earlier steps go even when nothing matches
  // at the end and the name is returned without a replacement.
  RenameActionHelper::flushNameChangeScript(output);
  RenameActionHelper::flushFinalNameChangeScript(output);
  prepareParameters();
  const icu::UnicodeString s = toNFC(name);
  const std::optional<TextRange> match = matchAtEnd(s);
  if (!match) return s;
  RenameActionHelper::addRangeToNameChangeScript(*match, output);
  // The text before the match is unchanged, so one location fits both scripts. Replacing ".old" by
  // "_new1" in "photo.old" marks 4 units at 5 in the name and 5 units at 5 in the result.
  RenameActionHelper::addRangeToFinalNameChangeScript(match->location, paramWith.length(), output);
  return icu::UnicodeString(s, 0, match->location).append(paramWith);
}

std::string ReplaceAtEndAction::userDescription2() {
  prepareParameters();
  return "Replace " + quoted(paramReplace) + " with " + quoted(paramWith) + " at end" +
         RenameActionHelper::userDescriptionIgnore(paramMask);
}

// ---- RemoveTextAtEndAction ----

ParameterList RemoveTextAtEndAction::defaultParameters() const {
  ParameterList defaults = ReplaceAtEndAction::defaultParameters();
  defaults["with"] = PlistValue("");
  return defaults;
}

std::string RemoveTextAtEndAction::userDescription2() {
  prepareParameters();
  return "Remove " + singleQuoted(paramReplace) + " from end" +
         (paramMask == 1 ? ", ignoring case" : "");
}

// ---- CompletelyReplaceAction ----

ParameterList CompletelyReplaceAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["newName"] = PlistValue("");
  return defaults;
}

void CompletelyReplaceAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  paramNewName = getParamString("newName");
}

// Overrides the processName overload without an OutputContext, unlike the other actions here, and
// does not read the name it is given. The new name is loaded again on each call, with no version
// check.
icu::UnicodeString CompletelyReplaceAction::processName(const icu::UnicodeString&,
                                                        const std::string&, const InputContext&) {
  prepareParameters();
  return paramNewName;
}

std::string CompletelyReplaceAction::userDescription2() {
  prepareParameters();
  return "Completely rename to " + singleQuoted(paramNewName);
}

}  // namespace velmora
