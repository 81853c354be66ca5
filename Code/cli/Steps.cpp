/*
 * Connects the text of the command line with the catalogue of actions and their typed parameters.
 * A step's name is resolved to an action name, a fresh action supplies its default parameters, and
 * each setting is converted to the kind of the default it replaces; global settings are converted
 * the same way but go straight into the settings object. printActions() and describeAction() show
 * the names and keys that these conversions accept. Functions that can fail write a message to
 * *error if it is not null.
 */
#include "cli/Steps.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ostream>

#include "actions/ActionFactory.h"
#include "actions/ActionList.h"
#include "actions/UnicodeText.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora::cli {

using platform::PlistValue;

namespace {

// Case folding rather than lower-casing makes the comparison independent of the locale and also
// equates spellings such as "ß" and "ss".
std::string folded(const std::string& text) {
  icu::UnicodeString unicode = fromUtf8(text);
  unicode.foldCase();
  return toUtf8(unicode);
}

std::string typeName(const PlistValue& value) {
  switch (value.kind()) {
    case PlistValue::Kind::Integer:
      return "integer";
    case PlistValue::Kind::Boolean:
      return "boolean";
    case PlistValue::Kind::Real:
      return "real";
    case PlistValue::Kind::String:
      return "text";
    // Covers arrays, dictionaries and none, for which typedValue() takes the text as it is.
    default:
      return "value";
  }
}

std::string keysOf(const ParameterList& parameters) {
  std::string keys;
  for (const auto& [key, value] : parameters) keys += (keys.empty() ? "" : ", ") + key;
  return keys;
}

}  // namespace

// Accepts an action name or its menu text and returns the action name in either case. An exact
// match wins at once; only without one is case ignored, and then the match must be unique. With
// actions "Abc" and "ABC", "Abc" finds the first, while "abc" fails and the message lists both.
std::optional<std::string> resolveActionName(const std::string& name, std::string* error) {
  const ActionList& catalogue = ActionList::sharedActionList();
  const auto& names = catalogue.nameArray();
  const auto& texts = catalogue.popUpMenuItems();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The two lists are parallel by index, but the texts may be fewer, hence the check of `i`.
    // Entries with an empty name stand for no action and are skipped.
    if (!names[i].empty() && (names[i] == name || (i < texts.size() && texts[i] == name))) {
      return names[i];
    }
  }
  std::vector<std::string> candidates;
  const std::string wanted = folded(name);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) continue;
    if (folded(names[i]) == wanted || (i < texts.size() && folded(texts[i]) == wanted)) {
      candidates.push_back(names[i]);
    }
  }
  if (candidates.size() == 1) return candidates.front();
  if (error != nullptr) {
    if (candidates.empty()) {
      *error = "unknown action \"" + name + "\" (velmora-cli actions lists them)";
    } else {
      *error = "\"" + name + "\" could be any of:";
      for (const std::string& candidate : candidates) *error += " \"" + candidate + "\"";
    }
  }
  return std::nullopt;
}

// Converts `text` to the kind of `defaultValue`; the default's own value plays no part.
std::optional<PlistValue> typedValue(const PlistValue& defaultValue, const std::string& text,
                                     std::string* error) {
  auto fail = [&](const char* expected) -> std::optional<PlistValue> {
    if (error != nullptr) *error = "\"" + text + "\" is not " + expected;
    return std::nullopt;
  };
  switch (defaultValue.kind()) {
    case PlistValue::Kind::Integer: {
      // strtoll reports overflow through errno but does not clear it on success, so an older error
      // would make a good number fail.
      errno = 0;
      char* end = nullptr;
      const long long value = std::strtoll(text.c_str(), &end, 10);
      // Empty text needs its own test, because there `end` already points at the terminating NUL.
      // "12x" stops at the x, and " 12" is refused although strtoll would skip the space. The
      // limits are those of 32 bits, as getters such as getParamInt() return int: 3000000000 is
      // refused.
      if (text.empty() || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX ||
          text.find_first_of(" \t") != std::string::npos) {
        return fail("a whole number");
      }
      return PlistValue(static_cast<std::int64_t>(value));
    }
    case PlistValue::Kind::Boolean: {
      // Folding lets "YES" and "True" pass; other words, such as "on", are refused.
      const std::string lower = folded(text);
      if (lower == "1" || lower == "true" || lower == "yes") return PlistValue(true);
      if (lower == "0" || lower == "false" || lower == "no") return PlistValue(false);
      return fail("a Boolean (0, 1, true, false, yes or no)");
    }
    case PlistValue::Kind::Real: {
      char* end = nullptr;
      const double value = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != '\0') return fail("a number");
      return PlistValue(value);
    }
    default:
      return PlistValue(text);
  }
}

std::optional<ParameterList> flatParameterListForSteps(const std::vector<StepOption>& steps,
                                                       std::string* error) {
  PlistValue::Array array;
  for (const StepOption& step : steps) {
    const std::optional<std::string> name = resolveActionName(step.name, error);
    if (!name) return std::nullopt;
    std::unique_ptr<BaseAction> action = createActionNamed(*name);
    if (action == nullptr) {
      if (error != nullptr) *error = "unknown action \"" + step.name + "\"";
      return std::nullopt;
    }
    // Starts from the complete list of the new action, so parameters that are not set keep their
    // defaults and unknown keys can be detected.
    ParameterList parameters = action->parameterList();
    for (const auto& [key, text] : step.settings) {
      auto it = parameters.find(key);
      if (it == parameters.end()) {
        if (error != nullptr) {
          *error = "\"" + *name + "\" has no parameter \"" + key + "\"; its parameters are " +
                   keysOf(parameters);
        }
        return std::nullopt;
      }
      std::string problem;
      std::optional<PlistValue> value = typedValue(it->second, text, &problem);
      if (!value) {
        if (error != nullptr) *error = key + ": " + problem;
        return std::nullopt;
      }
      // The new value has the kind of the old one, so a key given twice is checked the same way
      // again and the last value stays.
      it->second = *value;
    }
    array.push_back(PlistValue(PlistValue::Dictionary{
        {"action name", PlistValue(*name)}, {"action parameter list", PlistValue(parameters)}}));
  }
  // Taken before the array is moved from below. The last step becomes the current one: three steps
  // give 2, and no steps give -1.
  const int current = static_cast<int>(array.size()) - 1;
  return ParameterList{{"composite actions array", PlistValue(std::move(array))},
                       {"currentActionIndex", PlistValue(current)}};
}

// Applies the pairs one at a time and stops at the first error. Pairs before it remain set:
// "processFiles=0" followed by an unknown key returns false with processFiles already 0.
bool applyGlobalSettings(VLMRGlobalPreferencesPseudoAction& settings,
                         const std::vector<std::pair<std::string, std::string>>& globals,
                         std::string* error) {
  const ParameterList defaults = settings.defaultParameters();
  for (const auto& [key, text] : globals) {
    auto it = defaults.find(key);
    PlistValue kind = it != defaults.end() ? it->second : PlistValue();
    // This setting has no entry in the defaults, since absence counts as off, so its kind has to
    // be supplied here or it would be refused as unknown.
    if (key == "conflictResolutionDontChangeFirst") kind = PlistValue(false);
    if (kind.isNone() || key == "active") {
      if (error != nullptr) {
        *error = "unknown global setting \"" + key + "\"; the settings are " + keysOf(defaults) +
                 ", conflictResolutionDontChangeFirst";
      }
      return false;
    }
    std::string problem;
    std::optional<PlistValue> value = typedValue(kind, text, &problem);
    if (!value) {
      if (error != nullptr) *error = key + ": " + problem;
      return false;
    }
    settings.setValue(*value, key);
  }
  return true;
}

void printActions(std::ostream& out) {
  const ActionList& catalogue = ActionList::sharedActionList();
  const auto& categories = catalogue.categoryPopUpMenuItems();
  for (int i = 0; i < catalogue.count(); ++i) {
    const std::string name = catalogue.nameForPopUpIndex(i);
    if (name.empty()) continue;
    // A category index outside the list gives an empty first column, which keeps three
    // tab-separated fields on each line.
    const int category = catalogue.translateActionIndexToCategoryIndex(i);
    const std::string categoryName =
        category >= 0 && category < static_cast<int>(categories.size()) ? categories[category] : "";
    out << categoryName << '\t' << catalogue.popUpMenuItemStringForName(name) << '\t' << name
        << '\n';
  }
}

// Writes one line per parameter with five tab-separated fields. The list comes from a newly
// created action, so the third field is the default. A parameter that no control of the view
// describes still gets its line, with empty label and choices unless they are filled in below.
bool describeAction(const std::string& requested, std::ostream& out, std::string* error) {
  const std::optional<std::string> name = resolveActionName(requested, error);
  if (!name) return false;
  std::unique_ptr<BaseAction> action = createActionNamed(*name);
  if (action == nullptr) {
    if (error != nullptr) *error = "unknown action \"" + requested + "\"";
    return false;
  }
  const std::optional<PlistValue> view = ActionList::sharedActionList().parameterViewForName(*name);
  for (const auto& [key, value] : action->parameterList()) {
    std::string label, choices;
    if (view) {
      if (const PlistValue::Array* controls = (*view)["controls"].arrayValue()) {
        for (const PlistValue& control : *controls) {
          if (control["key"].stringValue() != key) continue;
          label = control["label"].stringValue();
          if (const PlistValue::Array* list = control["choices"].arrayValue()) {
            for (const PlistValue& choice : *list) {
              // Builds value=title pairs joined by "|", for example "0=First|1=Second"; the part
              // before "=" is what --set expects.
              choices += (choices.empty() ? "" : "|") + choice["value"].description() + "=" +
                         choice["title"].stringValue();
            }
          }
        }
      }
    }
    // These two keys get fixed texts, which replace what the view gave for them.
    if (key == "active") label = "the step is on (1) or off (0)";
    if (key == "fragmentSelection") {
      label = "the part of the name";
      choices = "0=whole name|1=name without extension|2=extension only|3=extension with dot";
    }
    out << key << '\t' << typeName(value) << '\t' << value.description() << '\t' << label << '\t'
        << choices << '\n';
  }
  return true;
}

}  // namespace velmora::cli
