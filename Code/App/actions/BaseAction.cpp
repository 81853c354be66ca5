/*
 * Stores an action's parameters, converts them on reading, tells observers about changes, and runs
 * the renaming steps shared by the renaming actions. Writes go through setValue or
 * setParameterList, which update the list, raise the parameter version and then notify. Before an
 * action runs, prepareParameters refreshes the fields cached from that list. For a rename, the
 * fragment selection cuts the name into leading, part and trailing text; processName transforms
 * the part, and the pieces are joined into output.newName.
 */
#include "actions/BaseAction.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "actions/ActionList.h"
#include "actions/UnicodeText.h"
#include "platform/DebugLog.h"

namespace velmora {

using platform::DLog;
using platform::PlistValue;

namespace {

std::int32_t clampToInt32(std::int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// The decimal integer at the start of the text, after leading white space, with an optional
// sign; held at the 32-bit limits; 0 when the text does not start with one.
std::int32_t leadingInteger(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  bool any = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    any = true;
    // Stops adding digits once the value is past the 32-bit range, so a long run of digits cannot
    // overflow 64 bits. "99999999999" stops growing at 9999999999 and is then held at 2147483647.
    if (value <= std::int64_t{INT32_MAX} + 1) value = value * 10 + (text[i] - '0');
  }
  if (!any) return 0;
  return clampToInt32(negative ? -value : value);
}

}  // namespace

ParameterList BaseAction::defaultParameters() const { return {{"active", PlistValue(1)}}; }

// Stored values overwrite those with the same key, and other keys stay. Observers are then told
// about each key in the list, changed or not, after the version has moved.
void BaseAction::setParameterList(const ParameterList& list) {
  const ParameterList cleaned = cleanUpPotentiallyOldParameterList(list);
  for (const auto& [key, value] : cleaned) dic[key] = value;
  parametersChanged();
  for (const auto& entry : dic) notify(entry.first);
}

icu::UnicodeString BaseAction::getParamString(std::string_view key) const {
  return fromUtf8(getParamUtf8(key));
}

// Numbers become text, so an integer 7 reads as "7"; a missing key gives an empty string.
std::string BaseAction::getParamUtf8(std::string_view key) const {
  auto it = dic.find(key);
  if (it == dic.end()) return {};
  const PlistValue& value = it->second;
  switch (value.kind()) {
    case PlistValue::Kind::String:
      return value.stringValue();
    case PlistValue::Kind::Integer:
    case PlistValue::Kind::Boolean:
      return std::to_string(value.integerValue());
    case PlistValue::Kind::Real:
      return value.description();
    default:
      return {};  // a value no text can come from counts as missing
  }
}

std::int32_t BaseAction::getParamInt(std::string_view key, std::int32_t defaultTo) const {
  auto it = dic.find(key);
  if (it == dic.end()) return defaultTo;
  const PlistValue& value = it->second;
  switch (value.kind()) {
    case PlistValue::Kind::Integer:
    case PlistValue::Kind::Boolean:
      return clampToInt32(value.integerValue());
    case PlistValue::Kind::Real: {
      const double real = value.realValue();
      // Converting a double too large for the target integer is undefined behaviour in C++, so the
      // limits are tested before the cast. 3.9 gives 3 and -3.9 gives -3.
      if (real >= 2147483647.0) return INT32_MAX;
      if (real <= -2147483648.0) return INT32_MIN;
      return static_cast<std::int32_t>(real);  // a fraction is cut off
    }
    case PlistValue::Kind::String:
      return leadingInteger(value.stringValue());
    default:
      return defaultTo;  // arrays, dictionaries, dates and data count as missing
  }
}

PlistValue BaseAction::valueForUndefinedKey(std::string_view key) const {
  auto it = dic.find(key);
  return it == dic.end() ? PlistValue() : it->second;
}

// A none value keeps the type of what was stored, so later reads still find text or a number. For
// a key the list lacks it adds nothing, though the version still moves and observers are still
// told.
void BaseAction::setValue(const PlistValue& value, const std::string& key) {
  if (!value.isNone()) {
    dic[key] = value;
  } else if (auto it = dic.find(key); it != dic.end()) {
    // A control was cleared.
    if (it->second.isString()) {
      it->second = PlistValue("");
    } else if (it->second.isNumber()) {
      it->second = PlistValue(0);
    } else {
      DLog("unrecognized null value put into BaseAction");
    }
  }
  parametersChanged();
  // The summaries are computed from the parameters, so observers showing them are told after the
  // key itself.
  notify(key);
  notify("userDescription");
  notify("userDescription2");
}

icu::UnicodeString BaseAction::limitTextFieldInputTo1Character(const std::string& key) {
  const icu::UnicodeString text = getParamString(key);
  // One code unit, or both halves of a surrogate pair: never half a character.
  const int32_t firstLength = text.moveIndex32(0, 1);
  // Also covers empty text, where firstLength is 0. Returning without setValue sends no
  // notification, so an observer that calls this method on a change ends after one extra round:
  // "abc" is stored as "a", and "a" is left alone.
  if (text.length() <= firstLength) return text;
  const icu::UnicodeString first(text, 0, firstLength);
  setValue(PlistValue(toUtf8(first)), key);
  return first;
}

// One subscription covers each key that notify reports, including keys added later. Tokens count
// up from 1 and are not reused after removal.
BaseAction::ObserverToken BaseAction::registerObserverForAllValues(Observer observer) {
  const ObserverToken token = nextToken_++;
  observers_[token] = std::move(observer);
  return token;
}

void BaseAction::removeObserver(ObserverToken token) { observers_.erase(token); }

// Works on a copy of the subscriptions, in token order. An observer removed during a round is
// still called in that round, and one added waits for the next.
void BaseAction::notify(const std::string& key) {
  // Observers may subscribe or unsubscribe while being told.
  const auto observers = observers_;
  for (const auto& [token, observer] : observers) observer(*this, key);
}

// Looks the text up in the shared catalogue, building it if needed; a named action that the menus
// do not list gets "Error".
std::string BaseAction::userDescription() const {
  return ActionList::sharedActionList().popUpMenuItemStringForName(actionName());
}

std::string BaseAction::userDescription2() { return userDescription(); }

std::string BaseAction::description() const {
  return platform::formatString("Action: %@ param: %@", actionName(), PlistValue(dic));
}

// Refreshes the cached parameters for each item and leaves output untouched.
void BaseAction::executeWithInputContext(const InputContext& input, OutputContext& output) {
  prepareParameters();
  perform(input.inputPath);
}

// Drops spaces and raises the letter after them: "start number" becomes "startNumber".
std::string BaseAction::internalKeyToExternalKey(const std::string& key) {
  if (key.find(' ') == std::string::npos) return key;
  std::string external;
  bool afterSpace = false;
  for (char c : key) {
    if (c == ' ') {
      afterSpace = true;
      continue;
    }
    external += afterSpace ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    afterSpace = false;
  }
  return external;
}

// Adds the new spelling beside the old one instead of replacing it. If the list already holds the
// new spelling, that value wins.
ParameterList BaseAction::cleanUpPotentiallyOldParameterList(const ParameterList& list) {
  ParameterList cleaned = list;
  for (const auto& [key, value] : list) {
    const std::string external = internalKeyToExternalKey(key);
    if (external != key && list.find(external) == list.end()) cleaned[external] = value;
  }
  return cleaned;
}

ParameterList BaseRenameAction::defaultParameters() const {
  ParameterList defaults = BaseAction::defaultParameters();
  defaults["fragmentSelection"] = PlistValue(1);
  return defaults;
}

void BaseRenameAction::prepareParameters() {
  BaseAction::prepareParameters();
  // A missing key gives 0, which executeWithInputContext treats as the whole name.
  paramFragmentSelectionMode = getParamInt("fragmentSelection", 0);
}

icu::UnicodeString BaseRenameAction::processName(const icu::UnicodeString&, const std::string&,
                                                 const InputContext&) {
  prepareParameters();
  return icu::UnicodeString(u"not yet implemented.");
}

// The rename path calls this overload. An action that writes change scripts overrides it; one that
// needs only the text can override the shorter one.
icu::UnicodeString BaseRenameAction::processName(const icu::UnicodeString& name,
                                                 const std::string& path, const InputContext& input,
                                                 OutputContext&) {
  return processName(name, path, input);
}

// For "photo.tar.gz" the dot is at 9. Mode 1 transforms "photo.tar" and keeps ".gz"; mode 2
// transforms "gz"; mode 3 transforms ".gz"; other values take the whole name. The part can be
// empty, as with ".profile" in mode 1, so processName must accept empty text.
void BaseRenameAction::executeWithInputContext(const InputContext& input, OutputContext& output) {
  prepareParameters();
  const icu::UnicodeString& name = input.currentName;
  // The last dot that stands on its own (not inside a longer composed character sequence).
  // A dot followed by plain ASCII (or by nothing) always does; only otherwise are the
  // character boundaries worked out.
  std::int32_t dot = name.lastIndexOf(u'.');
  if (dot >= 0 && dot + 1 < name.length() && name.charAt(dot + 1) >= 0x80) {
    dot = -1;
    // Searches backwards for a dot that forms a character by itself. If the last dot carries a
    // combining accent, an earlier plain dot is used, or none.
    const std::vector<TextRange> characters = composedCharacterRanges(name);
    for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
      if (it->length == 1 && name.charAt(it->location) == u'.') {
        dot = it->location;
        break;
      }
    }
  }

  icu::UnicodeString leading, part, trailing;
  switch (paramFragmentSelectionMode) {
    case 1:
      if (dot >= 0) {
        part = icu::UnicodeString(name, 0, dot);
        trailing = icu::UnicodeString(name, dot);
      } else {
        part = name;
      }
      break;
    case 2:
    case 3:
      if (dot < 0) {
        // Without a dot there is no extension to transform, so the name passes through unchanged
        // and processName is not called.
        output.newName = name;
        return;
      }
      if (paramFragmentSelectionMode == 2) {
        leading = icu::UnicodeString(name, 0, dot + 1);
        part = icu::UnicodeString(name, dot + 1);
      } else {
        leading = icu::UnicodeString(name, 0, dot);
        part = icu::UnicodeString(name, dot);
      }
      break;
    default:
      part = name;
      break;
  }
  // The action sees only the part, so indexes it writes to the change scripts count from the start
  // of the part; the length of leading is not added here.
  const icu::UnicodeString result = processName(part, input.inputPath, input, output);
  output.newName = leading + result + trailing;
}

}  // namespace velmora
