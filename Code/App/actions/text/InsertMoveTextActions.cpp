/*
 * Adds text to a name or moves a piece of it elsewhere, recording where the change happened. The
 * insert actions reload their parameters, then join the strings themselves or leave search and
 * insertion to RenameActionHelper. A move has two halves: MoveTextContentStrategy cuts the text
 * out and passes the shortened name on through the input context, and the insertion strategy
 * chosen by the move class puts the text back. MoveTextAction::processName surrounds both, undoing
 * their marks if the text was not put back. Name change marks count in the original name, final
 * name marks in the result.
 */
#include "actions/text/InsertMoveTextActions.h"

#include <cstddef>

#include "actions/RenameActionHelper.h"
#include "actions/TextSearch.h"
#include "platform/PlistValue.h"

namespace velmora {

using platform::PlistValue;

namespace {

std::string quoted(const icu::UnicodeString& text) { return "\"" + toUtf8(text) + "\""; }
std::string singleQuoted(const icu::UnicodeString& text) { return "'" + toUtf8(text) + "'"; }

// Builds the given strategy and hands its ownership to the adapter that all five moves use. The
// arguments go to the inner strategy's constructor.
template <typename Strategy, typename... Args>
std::unique_ptr<InsertionStrategy> transposed(Args&&... args) {
  return std::make_unique<TranspositionInsertionStrategyAdapter>(
      std::make_unique<Strategy>(std::forward<Args>(args)...));
}

// Keeps "no script yet" apart from "a script without entries", so that truncateScript can restore
// either state.
std::optional<std::size_t> scriptLength(const std::optional<ChangeScript>& script) {
  if (!script) return std::nullopt;
  return script->size();
}

// Back to `length` entries, or to no script at all.
void truncateScript(std::optional<ChangeScript>& script, std::optional<std::size_t> length) {
  if (!length) {
    script.reset();
  } else if (script) {
    // Drops the entries appended since the length was taken. The length must not exceed the
    // current size, because resize would then add default entries.
    script->resize(*length);
  }
}

}  // namespace

// ---- AddToBeginningAction ----

ParameterList AddToBeginningAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["string"] = PlistValue("");
  return defaults;
}

void AddToBeginningAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  paramString = getParamString("string");
}

icu::UnicodeString AddToBeginningAction::processName(const icu::UnicodeString& name,
                                                     const std::string& path,
                                                     const InputContext& input,
                                                     OutputContext& output) {
  prepareParameters();
  // In the finished name the new text takes the first places: "IMG_" gives a range at 0 with
  // length 4.
  RenameActionHelper::addRangeToFinalNameChangeScript(0, paramString.length(), output);
  // append changes the string it is called on, so a copy is extended and paramString stays as
  // prepared.
  return icu::UnicodeString(paramString).append(name);
}

std::string AddToBeginningAction::userDescription2() {
  // Preparing first makes the summary show the parameters as they are now, not as they were for
  // the last processed name.
  prepareParameters();
  return "Add " + singleQuoted(paramString) + " to beginning";
}

// ---- AddToEndAction ----

ParameterList AddToEndAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["string"] = PlistValue("");
  return defaults;
}

void AddToEndAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  paramString = getParamString("string");
}

icu::UnicodeString AddToEndAction::processName(const icu::UnicodeString& name,
                                               const std::string& path, const InputContext& input,
                                               OutputContext& output) {
  prepareParameters();
  // The name keeps its places, so the added text starts at the old length: "photo" with "_1" gives
  // a range at 5 with length 2.
  RenameActionHelper::addRangeToFinalNameChangeScript(name.length(), paramString.length(), output);
  return icu::UnicodeString(name).append(paramString);
}

std::string AddToEndAction::userDescription2() {
  prepareParameters();
  return "Add " + singleQuoted(paramString) + " to end";
}

// ---- InsertTextAtPositionAction ----

ParameterList InsertTextAtPositionAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["text"] = PlistValue("");
  defaults["position"] = PlistValue(0);
  defaults["mode"] = PlistValue(0);
  return defaults;
}

void InsertTextAtPositionAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  paramText = getParamString("text");
  paramPosition = getParamInt("position", 0);
  paramMode = getParamInt("mode", 0);
}

icu::UnicodeString InsertTextAtPositionAction::processName(const icu::UnicodeString& name,
                                                           const std::string& path,
                                                           const InputContext& input,
                                                           OutputContext& output) {
  prepareParameters();
  // A position equal to the length is valid and reaches one end of the name; anything beyond
  // returns the name unchanged and unmarked. The test must precede the subtraction below, which
  // could otherwise give a negative offset.
  if (paramPosition < 0 || paramPosition > name.length()) return name;
  // Mode 0 counts from the start and any other mode from the end: in "abcdef", position 2 is
  // offset 2 in mode 0 and offset 6 - 2 = 4 otherwise.
  const std::int32_t counted = paramMode == 0 ? paramPosition : name.length() - paramPosition;
  // An offset inside a surrogate pair moves to its start, so the text goes in front of the pair
  // instead of splitting it.
  const std::int32_t at = snapToCodePointStart(name, counted);
  RenameActionHelper::addPositionToNameChangeScript(at, output);
  // An empty text still marks its position in the original name, but it has no range in the
  // result.
  if (!paramText.isEmpty()) {
    RenameActionHelper::addRangeToFinalNameChangeScript(at, paramText.length(), output);
  }
  icu::UnicodeString result(name, 0, at);
  return result.append(paramText).append(name, at, name.length() - at);
}

std::string InsertTextAtPositionAction::userDescription2() {
  prepareParameters();
  return "Insert " + singleQuoted(paramText) + " at position " +
         RenameActionHelper::descriptionForPosition(paramPosition, paramMode);
}

// ---- InsertInFrontOfTextAction ----

ParameterList InsertInFrontOfTextAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["text"] = PlistValue("");
  defaults["searchTerm"] = PlistValue("");
  defaults["mode"] = PlistValue(0);
  defaults["ignoreCase"] = PlistValue(1);
  return defaults;
}

void InsertInFrontOfTextAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  if (preparedVersion_ == parameterVersion()) return;  // runs once per item: copy on change only
  // The early return relies on parameterVersion() differing after every parameter change;
  // otherwise the fields below would keep old values.
  preparedVersion_ = parameterVersion();
  paramText = getParamString("text");
  // Composed like the name in processName, so that "e" with U+0301 on one side and U+00E9 on the
  // other become the same code units before the search.
  paramSearchTerm = toNFC(getParamString("searchTerm"));
  paramMode = getParamInt("mode", 0);
  // Only a stored 1 ignores case; every other number gives mask 0.
  paramMask = getParamInt("ignoreCase", 1) == 1 ? 1 : 0;
}

icu::UnicodeString InsertInFrontOfTextAction::processName(const icu::UnicodeString& name,
                                                          const std::string& path,
                                                          const InputContext& input,
                                                          OutputContext& output) {
  prepareParameters();
  // The helper works on the composed name, so its offsets count in that form, which can be shorter
  // than the name received.
  return RenameActionHelper::insertInFrontOfExistingText(paramText, toNFC(name), paramSearchTerm,
                                                         paramMode, paramMask, output);
}

std::string InsertInFrontOfTextAction::userDescription2() {
  prepareParameters();
  return "Insert " + singleQuoted(paramText) + " in front of " +
         RenameActionHelper::descriptionForOccurrenceSearchMode(paramMode) + " " +
         singleQuoted(paramSearchTerm) + (paramMask == 1 ? " while ignoring case" : "");
}

// ---- InsertTextAfterExistingTextAction ----

icu::UnicodeString InsertTextAfterExistingTextAction::processName(const icu::UnicodeString& name,
                                                                  const std::string& path,
                                                                  const InputContext& input,
                                                                  OutputContext& output) {
  RenameActionHelper::flushNameChangeScript(output);
  RenameActionHelper::flushFinalNameChangeScript(output);
  prepareParameters();
  // The helper inserts after the occurrence as found, not after as many code units as the
  // search text has: "ß" found for "ss", or a composed match, differ in length.
  return RenameActionHelper::insertAfterExistingText(paramText, toNFC(name), paramSearchTerm,
                                                     paramMode, paramMask, output);
}

std::string InsertTextAfterExistingTextAction::userDescription2() {
  prepareParameters();
  return "Insert " + singleQuoted(paramText) + " after the " +
         RenameActionHelper::descriptionForOccurrenceSearchMode(paramMode) + " " +
         singleQuoted(paramSearchTerm) + (paramMask == 1 ? " while ignoring case" : "");
}

// ---- MoveTextContentStrategy ----

ParameterList MoveTextContentStrategy::defaultParameters() const {
  return {{"ignoreCase", PlistValue(1)}, {"text", PlistValue("")}};
}

void MoveTextContentStrategy::prepareParameters() {
  paramText = getParamString("text");
  // Any value other than 0 ignores case.
  paramIgnoreCase = getParamInt("ignoreCase", 1) != 0;
}

// Returns the text to move and leaves the rest of the name under kNameMinusTextKey. Searching "My
// Foo.txt" for "foo" while ignoring case finds the range at 3 with length 3, returns "Foo" and
// leaves "My .txt".
std::optional<icu::UnicodeString> MoveTextContentStrategy::processName(
    const icu::UnicodeString& name, const std::string& path, InputContext& input,
    OutputContext& output) {
  prepareParameters();
  // MoveTextAction reads this range after the run, so one left over from an earlier name would
  // pass for a cut in this one.
  cutRange_.reset();
  const std::optional<TextRange> found = findText(
      name, paramText, paramIgnoreCase ? TextComparison::CaseInsensitive : TextComparison::Default);
  if (!found) return std::nullopt;
  RenameActionHelper::addRangeToNameChangeScript(*found, output);
  // Taken from the name and not from paramText, so the moved text keeps its own case and exactly
  // the length that was cut.
  icu::UnicodeString textAsFound(name, found->location, found->length);
  input.strings[std::string(kTextAsFoundKey)] = textAsFound;
  // remove works in place, so a copy is shortened and the name received stays whole.
  input.strings[std::string(kNameMinusTextKey)] =
      icu::UnicodeString(name).remove(found->location, found->length);
  cutRange_ = found;
  return textAsFound;
}

// ---- MoveTextAction ----

std::unique_ptr<ContentStrategy> MoveTextAction::createContentStrategy() const {
  // MoveTextAction::processName casts the content strategy to this type without a check, so an
  // override has to return this class or one derived from it.
  return std::make_unique<MoveTextContentStrategy>();
}

icu::UnicodeString MoveTextAction::processName(const icu::UnicodeString& name,
                                               const std::string& path, const InputContext& input,
                                               OutputContext& output) {
  // The strategies only append to the scripts, so their lengths are enough to undo them.
  const std::optional<std::size_t> nameMarksBefore = scriptLength(output.nameChangeScript);
  const std::optional<std::size_t> finalMarksBefore = scriptLength(output.finalNameChangeScript);
  icu::UnicodeString result = ContentBasedAction::processName(name, path, input, output);

  const auto* content = static_cast<const MoveTextContentStrategy*>(contentStrategy());
  const std::optional<TextRange> cut = content ? content->cutRange() : std::nullopt;
  if (!cut) return result;  // nothing to move; nothing was recorded
  // A completed move only rearranges the name, so its length stays the same. A different length
  // means the cut must be undone, marks included, or the name would lose text.
  if (result.length() != name.length()) {
    // The text was cut but not put back.
    truncateScript(output.nameChangeScript, nameMarksBefore);
    truncateScript(output.finalNameChangeScript, finalMarksBefore);
    return name;
  }
  // The insertion strategy marked its insertion point in the shortened name; the name change
  // script refers to the name as received, where the gaps after the cut lie further on.
  const std::size_t cutMark = nameMarksBefore.value_or(0);
  ChangeScript& script =
      RenameActionHelper::getOrCreateArrayWithKey(ChangeScriptKey::NameChangeScript, output);
  // Starts behind the cut's own entry, whose offsets already count in the full name. Entries from
  // before this call are not touched either.
  for (std::size_t k = cutMark + 1; k < script.size(); ++k) {
    ChangeScriptEntry& entry = script[k];
    // Moving "cd" in "abcdef" to the end cuts at 2 with length 2; the point 4 in "abef" becomes 4
    // + 2 = 6, the end of the full name. A point at or before the cut has the same offset in both
    // names and stays.
    if (entry.kind == ChangeScriptEntry::Kind::Position && entry.location > cut->location) {
      entry.location += cut->length;
    }
  }
  return result;
}

// Reads the parameter directly, since the field that holds the text belongs to the content
// strategy.
std::string MoveTextAction::quotedText() const { return quoted(getParamString("text")); }

std::string MoveTextAction::caseNote() const {
  return RenameActionHelper::userDescriptionIgnore(getParamInt("ignoreCase", 0));
}

// ---- the five moves ----

std::unique_ptr<InsertionStrategy> MoveTextToFrontAction::createInsertionStrategy() const {
  // An insertion point at 0 never lies behind the cut, so processName leaves its mark as it is.
  return transposed<AddAtFrontInsertionStrategy>();
}

std::string MoveTextToFrontAction::userDescription2() {
  prepareParameters();
  return "Move " + quotedText() + " to the front" + caseNote();
}

std::unique_ptr<InsertionStrategy> MoveTextToEndAction::createInsertionStrategy() const {
  // The insertion point is the end of the shortened name. If the text was already last, like "cd"
  // in "abcd", that point equals the start of the cut, and the mark stays at 2.
  return transposed<AddToEndInsertionStrategy>();
}

std::string MoveTextToEndAction::userDescription2() {
  prepareParameters();
  return "Move " + quotedText() + " to the end" + caseNote();
}

std::unique_ptr<InsertionStrategy> MoveTextToPositionAction::createInsertionStrategy() const {
  // The point can lie on either side of the cut: putting "ab" from "abcdef" at 2 in the shortened
  // "cdef" gives "cdabef", and the mark becomes 2 + 2 = 4.
  return transposed<PositionInsertionStrategy>();
}

std::string MoveTextToPositionAction::userDescription2() {
  prepareParameters();
  return "Move " + quotedText() + " to position " +
         RenameActionHelper::descriptionForPosition(getParamInt("position", 0),
                                                    getParamInt("mode", 0)) +
         caseNote();
}

std::unique_ptr<InsertionStrategy> MoveTextInFrontOfExistingTextAction::createInsertionStrategy()
    const {
  // This move runs two searches. MoveTextContentStrategy reads "ignoreCase" for the text to move,
  // so the search for the destination is given its own key for the case option.
  return transposed<InFrontOfExistingTextInsertionStrategy>(kIgnoreCaseOfInsertionStrategyKey);
}

std::string MoveTextInFrontOfExistingTextAction::userDescription2() {
  prepareParameters();
  return "Move " + quotedText() + " in front of " +
         RenameActionHelper::descriptionForOccurrenceSearchMode(getParamInt("mode", 0)) +
         quoted(getParamString("searchTerm")) + caseNote();
}

std::unique_ptr<InsertionStrategy> MoveTextAfterExistingTextAction::createInsertionStrategy()
    const {
  // The destination is searched in the shortened name: moving "ab" in "ab-cd" after "cd" finds the
  // point 3 in "-cd" and gives "-cdab", and the mark becomes 3 + 2 = 5.
  return transposed<AfterExistingTextInsertionStrategy>(kIgnoreCaseOfInsertionStrategyKey);
}

std::string MoveTextAfterExistingTextAction::userDescription2() {
  prepareParameters();
  return "Move " + quotedText() + " after " +
         RenameActionHelper::descriptionForOccurrenceSearchMode(getParamInt("mode", 0)) + " " +
         quoted(getParamString("searchTerm")) + caseNote();
}

}  // namespace velmora
