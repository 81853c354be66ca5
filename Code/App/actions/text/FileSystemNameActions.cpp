/*
 * Shortens or rewrites file names to fit the limits of other file systems. Each processName and
 * userDescription2 prepares the parameters first, so the fields are current before use. The
 * truncating actions choose cuts in UTF-16 code units, move a cut that would split a surrogate
 * pair, and record the surviving ranges in the output. ConvertToMacOS9Action does no cutting of
 * its own: the inherited TruncateAction::processName reaches its prepareParameters by virtual
 * dispatch. ConvertToNTFSAction records no ranges; it derives several fillers from one parameter,
 * then repeats a pass until the name stops changing.
 */
#include "actions/text/FileSystemNameActions.h"

#include <unicode/stringoptions.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "actions/RenameActionHelper.h"
#include "actions/TextSearch.h"
#include "actions/UnicodeText.h"
#include "platform/DebugLog.h"

namespace velmora {

using platform::PlistValue;

namespace {

// The cut `index` moved forwards past a surrogate pair it would split, for cuts that keep the
// text after them.
std::int32_t snapForwardToCodePointStart(const icu::UnicodeString& text, std::int32_t index) {
  // Snapping can only move the cut back onto the first half of the pair, so adding 2 puts it
  // behind the second half. With a pair at 3 and 4, a cut at 4 snaps to 3 and returns 5, while a
  // cut at 3 stays at 3.
  const std::int32_t start = snapToCodePointStart(text, index);
  return start < index ? start + 2 : start;
}

// The first (Forward) or last (Backward) "." that is a character of its own, or none.
std::optional<std::int32_t> findDot(const icu::UnicodeString& text, SearchDirection direction) {
  static const icu::UnicodeString kDot(u'.');
  const std::optional<TextRange> dot = findText(text, kDot, TextComparison::Default, direction);
  if (!dot) return std::nullopt;
  return dot->location;
}

// The list only feeds a lookup table, so the characters given twice (< and >) do no harm. The
// period is absent because processTheNameOneTime replaces it only as the last character.
icu::UnicodeString makeIllegalCharacters() {
  icu::UnicodeString characters(u"\"*/<>?\\|[]=+<>;:,");
  for (char16_t c = 0x0001; c <= 0x001F; ++c) characters.append(c);
  return characters;
}

constexpr std::array<const char16_t*, 23> kReservedNames = {
    u"CON",  u"PRN",  u"AUX",  u"NUL",  u"COM1", u"COM2", u"COM3",   u"COM4",
    u"COM5", u"COM6", u"COM7", u"COM8", u"COM9", u"LPT1", u"LPT2",   u"LPT3",
    u"LPT4", u"LPT5", u"LPT6", u"LPT7", u"LPT8", u"LPT9", u"CLOCK$",
};

bool isReservedName(const icu::UnicodeString& name) {
  // CLOCK$, the longest entry, has 6 code units, so longer names skip the comparisons. Raise this
  // bound when adding a longer entry.
  if (name.length() > 6) return false;
  return std::any_of(kReservedNames.begin(), kReservedNames.end(), [&name](const char16_t* r) {
    return name.caseCompare(icu::UnicodeString(r), U_FOLD_CASE_DEFAULT) == 0;
  });
}

const icu::UnicodeString kUnderscore(u'_');
const icu::UnicodeString kBlank(u' ');
const icu::UnicodeString kPeriod(u'.');

}  // namespace

// ---- TruncateAction ----

ParameterList TruncateAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["numberOfCharacters"] = PlistValue(8);
  defaults["smart"] = PlistValue(0);
  return defaults;
}

void TruncateAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  paramNumberOfCharacters = getParamInt("numberOfCharacters", 0);
  paramSmart = getParamInt("smart", 0);
}

icu::UnicodeString TruncateAction::processName(const icu::UnicodeString& name,
                                               const std::string& path, const InputContext& input,
                                               OutputContext& output) {
  prepareParameters();
  const std::int32_t length = name.length();
  const std::int32_t limit = paramNumberOfCharacters;
  // Past this return, limit is at least 0 and smaller than length, which the offsets computed
  // below rely on.
  if (limit < 0 || length <= limit) {
    RenameActionHelper::addRangeToNameChangeScript(0, length, output);
    return name;
  }
  if (paramSmart != 1) {
    // The result can end up one code unit under the limit: with a pair at 7 and 8, a limit of 8
    // keeps only 7.
    const std::int32_t kept = snapToCodePointStart(name, limit);
    RenameActionHelper::addRangeToNameChangeScript(0, kept, output);
    return icu::UnicodeString(name, 0, kept);
  }

  // The extension runs from the first dot, so "x.tar.gz" keeps ".tar.gz".
  const std::int32_t baseLength = findDot(name, SearchDirection::Forward).value_or(length);
  // Without a dot the base is the whole name and this is 0, so the code below comes down to a
  // plain cut at the limit.
  const std::int32_t extensionLength = length - baseLength;
  // The extension alone fills the limit, so the base goes and the tail stays: "a.tar.gz" with a
  // limit of 4 has an extension of 7, starts at 8 - 4 = 4 and gives "r.gz". The cut snaps forwards
  // because snapping back would make the tail longer than the limit.
  if (extensionLength >= limit) {
    const std::int32_t start = snapForwardToCodePointStart(name, length - limit);
    RenameActionHelper::addRangeToNameChangeScript(start, length - start, output);
    return icu::UnicodeString(name, start);
  }
  // The extension takes its share first and the base gets the rest: "holiday.jpeg" with a limit of
  // 8 has an extension of 5, keeps 8 - 5 = 3 and gives "hol.jpeg".
  const std::int32_t kept = snapToCodePointStart(name, limit - extensionLength);
  RenameActionHelper::addRangeToNameChangeScript(0, kept, output);
  RenameActionHelper::addRangeToNameChangeScript(baseLength, extensionLength, output);
  icu::UnicodeString result(name, 0, kept);
  result.append(name, baseLength, extensionLength);
  return result;
}

std::string TruncateAction::userDescription2() {
  prepareParameters();
  return platform::formatString("Truncate to %d characters", paramNumberOfCharacters) +
         (paramSmart != 0 ? ", preserving file extensions where possible" : "") + ".";
}

// ---- ConvertToMacOS9Action ----

ParameterList ConvertToMacOS9Action::defaultParameters() const {
  ParameterList defaults = TruncateAction::defaultParameters();
  defaults["fragmentSelection"] = PlistValue(0);
  return defaults;
}

void ConvertToMacOS9Action::prepareParameters() {
  TruncateAction::prepareParameters();
  // These assignments must follow the base call, which loads the truncation fields from the stored
  // parameters. Since processName prepares for each name, the stored limit and smart setting never
  // take effect.
  paramFragmentSelectionMode = 0;
  paramNumberOfCharacters = 31;
  paramSmart = 1;
}

std::string ConvertToMacOS9Action::userDescription2() {
  prepareParameters();
  return "Convert to valid Mac OS 9 file name.";
}

// ---- TruncateToDOSAction ----

icu::UnicodeString TruncateToDOSAction::processName(const icu::UnicodeString& name,
                                                    const std::string& path,
                                                    const InputContext& input,
                                                    OutputContext& output) {
  prepareParameters();
  const std::int32_t length = name.length();
  // Unlike in smart truncation, the last dot starts the extension: "photograph.jpeg" has it at 10,
  // keeps 8 units of the base and the range from 10 to 14, and gives "photogra.jpe".
  const std::optional<std::int32_t> dot = findDot(name, SearchDirection::Backward);
  if (!dot) {
    const std::int32_t kept = snapToCodePointStart(name, std::min(length, 8));
    RenameActionHelper::addRangeToNameChangeScript(0, kept, output);
    return icu::UnicodeString(name, 0, kept);
  }
  const std::int32_t baseKept = snapToCodePointStart(name, std::min(*dot, 8));
  // The 4 includes the dot itself. The minimum keeps the end inside a name with a shorter
  // extension, and snapping back leaves out a pair that would straddle the end.
  const std::int32_t extensionEnd = snapToCodePointStart(name, *dot + std::min(length - *dot, 4));
  // The dot and up to three characters after it survive, wherever the extension ends.
  RenameActionHelper::addRangeToNameChangeScript(0, baseKept, output);
  RenameActionHelper::addRangeToNameChangeScript(*dot, extensionEnd - *dot, output);
  icu::UnicodeString result(name, 0, baseKept);
  result.append(name, *dot, extensionEnd - *dot);
  return result;
}

std::string TruncateToDOSAction::userDescription2() {
  prepareParameters();
  return "Truncate to DOS 8.3 format.";
}

// ---- ConvertToNTFSAction ----

ConvertToNTFSAction::ConvertToNTFSAction()
    : illegalCharacters(makeIllegalCharacters()), illegalLookup([this] {
        // Every forbidden character is ASCII: a table lookup instead of a scan of the list.
        std::array<bool, 128> table{};
        // This reads illegalCharacters, which is already built because the class declares it
        // before illegalLookup. A character of 128 or above in the list would index past the
        // table.
        for (std::int32_t i = 0; i < illegalCharacters.length(); ++i) {
          table[illegalCharacters.charAt(i)] = true;
        }
        return table;
      }()) {}

ParameterList ConvertToNTFSAction::defaultParameters() const {
  ParameterList defaults = BaseRenameAction::defaultParameters();
  defaults["fragmentSelection"] = PlistValue(0);
  defaults["fillerCharacter"] = PlistValue("_");
  return defaults;
}

void ConvertToNTFSAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  paramFragmentSelectionMode = 0;

  // A filler that starts with a surrogate pair has no first code unit that is a character of
  // its own; like a forbidden filler, it becomes "_".
  const icu::UnicodeString stored = getParamString("fillerCharacter");
  bool useUnderscore =
      stored.length() >= 2 && U16_IS_LEAD(stored.charAt(0)) && U16_IS_TRAIL(stored.charAt(1));
  if (!useUnderscore) {
    paramFillerCharacter = limitTextFieldInputTo1Character("fillerCharacter");
    // An empty filler is allowed and means removal, so it is ruled out before its first code unit
    // is examined.
    useUnderscore = !paramFillerCharacter.isEmpty() && isIllegal(paramFillerCharacter.charAt(0));
  }
  if (useUnderscore) {
    // The correction goes into the stored parameter too, so that it agrees with the field and the
    // next call finds a usable filler.
    setValue(PlistValue("_"), "fillerCharacter");
    paramFillerCharacter = kUnderscore;
  }

  const icu::UnicodeString& filler = paramFillerCharacter;
  const bool blankOrDot = filler == kBlank || filler == kPeriod;
  // A blank or a period in the last place would itself need replacing, so "_" is used there. An
  // empty filler stays empty, which drops the final dot.
  paramComputedFillerCharacterForLastCharacter = blankOrDot ? kUnderscore : filler;
  // Appending nothing would leave a name such as CON reserved, so here an empty filler also
  // becomes "_".
  paramComputedFillerCharacterForMakingAUniqueName =
      blankOrDot || filler.isEmpty() ? kUnderscore : filler;
  // Only a blank is swapped here: a period may start a name, and one that lands at the end is
  // caught by the final-dot step.
  paramComputedFillerCharacterForReplacingLeadingAndTrailingSpaces =
      filler == kBlank ? kUnderscore : filler;
}

std::string ConvertToNTFSAction::userDescription2() {
  // Preparing corrects a filler that cannot be used, so the panel shows the one in use.
  prepareParameters();
  return "Make file names Windows NTFS/SMB compatible.";
}

icu::UnicodeString ConvertToNTFSAction::recursivelyReplaceTrailingSpaces(
    const icu::UnicodeString& name) const {
  std::int32_t kept = name.length();
  while (kept > 0 && name.charAt(kept - 1) == u' ') --kept;
  icu::UnicodeString result(name, 0, kept);
  // One filler is added for each blank cut off, so "ab  " with "_" becomes "ab__"; with an empty
  // filler the blanks just disappear.
  for (std::int32_t i = kept; i < name.length(); ++i) {
    result.append(paramComputedFillerCharacterForReplacingLeadingAndTrailingSpaces);
  }
  return result;
}

icu::UnicodeString ConvertToNTFSAction::recursivelyReplaceLeadingSpaces(
    const icu::UnicodeString& name) const {
  // During a pass the trailing blanks are replaced first, so for a name made only of blanks this
  // finds nothing left to do.
  std::int32_t blanks = 0;
  while (blanks < name.length() && name.charAt(blanks) == u' ') ++blanks;
  icu::UnicodeString result;
  for (std::int32_t i = 0; i < blanks; ++i) {
    result.append(paramComputedFillerCharacterForReplacingLeadingAndTrailingSpaces);
  }
  result.append(name, blanks, name.length() - blanks);
  return result;
}

bool ConvertToNTFSAction::isIllegal(char16_t c) const {
  // The size test must come first, as the table covers only code units below 128. Those above it,
  // surrogates included, are legal.
  return c < illegalLookup.size() && illegalLookup[c];
}

icu::UnicodeString ConvertToNTFSAction::processTheNameOneTime(
    const icu::UnicodeString& name) const {
  // This looks at the name as it enters the pass. A name that becomes reserved during a pass is
  // caught by the next one: "CON*" with an empty filler turns into "CON", then into "CON_".
  if (isReservedName(name)) return name + paramComputedFillerCharacterForMakingAUniqueName;

  icu::UnicodeString result;
  for (std::int32_t i = 0; i < name.length(); ++i) {
    const char16_t c = name.charAt(i);
    if (isIllegal(c)) {
      result.append(paramFillerCharacter);
    } else {
      result.append(c);
    }
  }
  result = recursivelyReplaceLeadingSpaces(recursivelyReplaceTrailingSpaces(result));
  // The result is empty when the name was, or when an empty filler removed everything. This runs
  // before the final-dot step, so a filler of "." put in here becomes "_" in the same pass.
  if (result.isEmpty())
    result = paramFillerCharacter.isEmpty() ? kUnderscore : paramFillerCharacter;
  // Only one dot goes per pass: with an empty filler, "a.." becomes "a." and the next pass makes
  // it "a".
  if (result.endsWith(kPeriod)) {
    result.truncate(result.length() - 1);
    result.append(paramComputedFillerCharacterForLastCharacter);
  }
  return result;
}

icu::UnicodeString ConvertToNTFSAction::processName(const icu::UnicodeString& name,
                                                    const std::string& path,
                                                    const InputContext& input) {
  prepareParameters();
  // Every pass that changes the name removes something (a forbidden character with an empty
  // filler, a blank at an end, a final dot) or replaces it for good, or appends a filler to a
  // reserved name once; so a fixed point comes within a few passes per code unit. The bound
  // only guards that reasoning.
  const std::int64_t maximumPasses = 2 * static_cast<std::int64_t>(name.length()) + 16;
  icu::UnicodeString current = name;
  for (std::int64_t pass = 0; pass < maximumPasses; ++pass) {
    icu::UnicodeString next = processTheNameOneTime(current);
    // An already acceptable name leaves here after one pass, unchanged.
    if (next == current) break;
    current = std::move(next);
  }
  return current;
}

}  // namespace velmora
