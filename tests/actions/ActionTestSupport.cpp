/*
 * Builds actions by name, runs them on a single name and turns the results into text or yes/no
 * answers that tests can compare. makeAction configures a rename action and execute feeds it
 * through the engine's entry point; the table runner and the awkward-name runner are loops over
 * these two. The change scripts are compared through scriptText, and the surrogate checks guard
 * against results that cut a character in half.
 */
#include "ActionTestSupport.h"

#include <gtest/gtest.h>
#include <unicode/utf16.h>

#include <set>

#include "actions/ActionFactory.h"
#include "platform/TextEncoding.h"

namespace velmora::testing {

using platform::PlistValue;

void expectParameterViewFits(const char* actionName) {
  SCOPED_TRACE(actionName);
  // The catalogue's mapping names the file of each action's view.
  const std::optional<PlistValue> mapping = platform::readPlistFile(
      std::string(VELMORA_SOURCE_RESOURCES) + "/actionNameToNibFileMapping.plist");
  // The fatal checks return from this function only; the calling test carries on after a failure.
  ASSERT_TRUE(mapping);
  const std::optional<PlistValue> view =
      platform::readPlistFile(std::string(VELMORA_SOURCE_RESOURCES) + "/ParameterViews/" +
                              (*mapping)[actionName].stringValue());
  ASSERT_TRUE(view);
  EXPECT_EQ(actionName, (*view)["action"].stringValue());
  // Nothing has been set on this new action yet, so its parameter list is its defaults.
  const ParameterList defaults = createActionNamed(actionName)->parameterList();
  const PlistValue::Array* controls = (*view)["controls"].arrayValue();
  ASSERT_NE(nullptr, controls);
  for (const PlistValue& control : *controls) {
    const std::string& key = control["key"].stringValue();
    EXPECT_TRUE(defaults.contains(key)) << key;
  }
}

std::string scriptText(const std::optional<ChangeScript>& script) {
  // An absent script and an empty one differ: the first gives "-", the second an empty string.
  if (!script) return "-";
  std::string text;
  for (const ChangeScriptEntry& entry : *script) {
    if (entry.kind == ChangeScriptEntry::Kind::Position) {
      text += "@" + std::to_string(entry.location);
    } else {
      // Entries are joined without a separator, so ranges at 1 and 2 of length 1 give
      // "(1,1)(2,1)".
      text += "(" + std::to_string(entry.location) + "," + std::to_string(entry.length) + ")";
    }
  }
  return text;
}

std::unique_ptr<BaseRenameAction> makeAction(const char* actionName, const Parameters& params) {
  std::unique_ptr<BaseAction> made = createActionNamed(actionName);
  // The cast also gives null when no action was made. On that return, made still owns whatever it
  // holds and deletes it.
  auto* action = dynamic_cast<BaseRenameAction*>(made.get());
  if (action == nullptr) return nullptr;
  // Ownership moves from the base pointer to the derived one; without the release both would
  // delete the same action.
  made.release();
  std::unique_ptr<BaseRenameAction> renaming(action);
  // Set before the parameters, so that a "fragmentSelection" among them wins over the whole-name
  // setting.
  renaming->setValue(PlistValue(0), "fragmentSelection");
  for (const auto& [key, value] : params) renaming->setValue(value, key);
  return renaming;
}

// The output is taken by value and handed back, so a caller can pass one already filled in and
// keep its own copy unchanged. The action is not reset, so whatever state it holds carries over to
// the next call.
OutputContext execute(BaseAction& action, const icu::UnicodeString& name, OutputContext output) {
  InputContext input;
  input.inputPath = "/tmp/folder/" + platform::toFileSystemBytes(name);
  input.currentName = name;
  action.executeWithInputContext(input, output);
  return output;
}

OutputContext run(const char* actionName, const icu::UnicodeString& name, const Parameters& params,
                  int fragmentSelection) {
  std::unique_ptr<BaseAction> action = createActionNamed(actionName);
  // Fatal assertions need a void function, so this one only records the failure. An action of
  // another kind is still run afterwards; a null one returns an empty output below.
  EXPECT_NE(nullptr, dynamic_cast<BaseRenameAction*>(action.get())) << actionName;
  if (!action) return {};
  action->setValue(PlistValue(fragmentSelection), "fragmentSelection");
  // Applied last, so a "fragmentSelection" in params overrides the argument of that name.
  for (const auto& [key, value] : params) action->setValue(value, key);
  return execute(*action, name);
}

NameWithScripts describeOutput(const OutputContext& output) {
  return {output.newName ? toUtf8(*output.newName) : "(none)", scriptText(output.nameChangeScript),
          scriptText(output.finalNameChangeScript)};
}

bool entriesLieInside(const std::optional<ChangeScript>& script, std::int32_t length) {
  if (!script) return true;
  for (const ChangeScriptEntry& entry : *script) {
    // The end may equal the length: in a text of 5 units, (3,2) and (5,0) pass while (4,2) fails.
    if (entry.location < 0 || entry.length < 0 || entry.location + entry.length > length) {
      return false;
    }
  }
  return true;
}

bool surrogatesComeOnlyFromTheName(const icu::UnicodeString& result,
                                   const icu::UnicodeString& name) {
  // True for a lead unit with no trail right after it, or a trail unit with no lead right before
  // it. The bounds are tested first, so neither end of the text is read past.
  auto loneAt = [](const icu::UnicodeString& text, std::int32_t i) {
    const char16_t unit = text.charAt(i);
    if (U16_IS_LEAD(unit)) return i + 1 >= text.length() || !U16_IS_TRAIL(text.charAt(i + 1));
    if (U16_IS_TRAIL(unit)) return i == 0 || !U16_IS_LEAD(text.charAt(i - 1));
    return false;
  };
  // Lone units are remembered by value, not by place or number, so an action may move or repeat
  // one the name already had. Half of a pair that was whole in the name is not in the set and
  // fails.
  std::set<char16_t> alone;
  for (std::int32_t i = 0; i < name.length(); ++i) {
    if (loneAt(name, i)) alone.insert(name.charAt(i));
  }
  for (std::int32_t i = 0; i < result.length(); ++i) {
    if (loneAt(result, i) && !alone.contains(result.charAt(i))) return false;
  }
  return true;
}

bool noNewLoneSurrogates(const icu::UnicodeString& before, const icu::UnicodeString& after) {
  // Stepping by code point passes over a pair as one character, so char32At yields a surrogate
  // only where it stands alone; the cast then loses nothing.
  for (std::int32_t i = 0; i < after.length(); i = after.moveIndex32(i, 1)) {
    const UChar32 c = after.char32At(i);
    if (U_IS_SURROGATE(c) && before.indexOf(static_cast<char16_t>(c)) < 0) return false;
  }
  return true;
}

void runOverAwkwardNames(std::initializer_list<const char*> actionNames) {
  // Covers empty and dots-only names, stacked combining marks, joined emoji, right-to-left text,
  // control characters, special case mappings, bytes that are not valid UTF-8, and long names. The
  // last one has 300 emoji but 600 code units, so unit and character counts differ.
  std::vector<icu::UnicodeString> names = {
      fromUtf8(""),
      fromUtf8("."),
      fromUtf8("..."),
      fromUtf8("   "),
      fromUtf8("e\xCC\x81\xCC\x81 a\xCC\x8A"),
      fromUtf8("😀😀x😀"),
      fromUtf8("👩‍👩‍👧 family"),
      fromUtf8("שלום עולם.txt"),
      fromUtf8("ctl\x01\t\n\x7F.x"),
      fromUtf8("Straße İstanbul ǅ"),
      platform::fromFileSystemBytes("\xFF\xFE\x80 ab\xED\xA0\x80"),
      icu::UnicodeString(255, U'a', 255),
      icu::UnicodeString(300, U'😀', 300),
  };
  // The empty first set leaves the defaults, apart from the whole-name selection makeAction
  // applies. The sets are shared by all actions, so a set can hold keys a given action does not
  // use.
  const Parameters extremes[] = {
      {},
      {{"searchTerm", "a"},
       {"replacementTerm", "😀"},
       {"replace", "a"},
       {"with", "😀"},
       {"text", "a"},
       {"string", "😀"},
       {"newName", "😀"},
       {"position", 2147483647},
       {"mode", 99},
       {"replacementMode", 7}},
      {{"searchTerm", "😀"},
       {"replace", "😀"},
       {"text", "😀"},
       {"position", -1},
       {"mode", 1},
       {"replacementMode", -5},
       {"ignoreCase", 0}},
      {{"searchTerm", "."},
       {"text", "."},
       {"replace", "."},
       {"position", -2147483647 - 1},
       {"mode", -1},
       {"separator", "😀😀"},
       {"matchingMode", 99},
       {"forceToLowercase", 0}},
      {{"searchTerm", "SS"},
       {"text", "ss"},
       {"replace", "ss"},
       {"position", 1},
       {"mode", 1},
       {"replacementMode", 12},
       {"matchingMode", 2}},
  };
  for (const char* actionName : actionNames) {
    for (const Parameters& params : extremes) {
      // One action serves all the names of a parameter set, so state left over from one name would
      // show up in the next.
      std::unique_ptr<BaseRenameAction> action = makeAction(actionName, params);
      ASSERT_NE(nullptr, action) << actionName;
      for (const icu::UnicodeString& name : names) {
        SCOPED_TRACE(std::string(actionName) + " on \"" + toUtf8(name) + "\"");
        const OutputContext output = execute(*action, name);
        ASSERT_TRUE(output.newName);
        // The two scripts are measured against different texts: the first marks the old name, the
        // second the new one. After "ab" becomes "abc", the range (2,1) fits only the second.
        EXPECT_TRUE(entriesLieInside(output.nameChangeScript, name.length()));
        EXPECT_TRUE(entriesLieInside(output.finalNameChangeScript, output.newName->length()));
        EXPECT_TRUE(surrogatesComeOnlyFromTheName(*output.newName, name));
      }
    }
  }
}

void runCases(std::initializer_list<ScriptCase> cases) {
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " on \"" + c.name + "\"");
    std::unique_ptr<BaseRenameAction> action = makeAction(c.action, c.params);
    ASSERT_NE(nullptr, action);
    const OutputContext output = execute(*action, fromUtf8(c.name));
    // Fatal, because the next line dereferences the new name; the rows after it are then not run.
    ASSERT_TRUE(output.newName);
    EXPECT_EQ(c.expected, toUtf8(*output.newName));
    // A row with "-" demands that the action wrote no script, while "" demands one without
    // entries.
    EXPECT_EQ(c.nameScript, scriptText(output.nameChangeScript));
    EXPECT_EQ(c.finalScript, scriptText(output.finalNameChangeScript));
  }
}

}  // namespace velmora::testing
