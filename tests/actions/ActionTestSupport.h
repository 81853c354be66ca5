#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/ActionContexts.h"
#include "actions/BaseAction.h"
#include "actions/UnicodeText.h"
#include "platform/PlistValue.h"

// Helpers the action tests share: building an action by name, running it through the engine's
// entry point on one name, and writing its change scripts as short text for comparison.
namespace velmora::testing {

using Parameters = std::vector<std::pair<std::string, platform::PlistValue>>;

// The parameter view shipped for the action names it and edits only keys of its defaults.
void expectParameterViewFits(const char* actionName);

// "(1,1)(2,1)" for ranges, "@3" for positions, "-" for a script the action did not write.
std::string scriptText(const std::optional<ChangeScript>& script);

// The named rename action on the whole name (fragment selection 0) unless params say otherwise;
// null when the name is not a rename action's.
std::unique_ptr<BaseRenameAction> makeAction(const char* actionName, const Parameters& params);

// Runs the action on a name in /tmp/folder through the engine's entry point.
OutputContext execute(BaseAction& action, const icu::UnicodeString& name,
                      OutputContext output = {});

// Runs the named action through the engine's entry point (on the whole name unless told).
OutputContext run(const char* actionName, const icu::UnicodeString& name, const Parameters& params,
                  int fragmentSelection = 0);

// The new name ("(none)" when the action gave none) and both change scripts as scriptText.
struct NameWithScripts {
  std::string newName;
  std::string nameChangeScript;
  std::string finalNameChangeScript;
};
NameWithScripts describeOutput(const OutputContext& output);

// Every change mark of the script starts and ends inside a text of the given length.
bool entriesLieInside(const std::optional<ChangeScript>& script, std::int32_t length);

// Every surrogate of the result is paired, or a lone one that the name already held.
bool surrogatesComeOnlyFromTheName(const icu::UnicodeString& result,
                                   const icu::UnicodeString& name);

// Every surrogate code unit the result holds outside a pair also stands somewhere in before.
bool noNewLoneSurrogates(const icu::UnicodeString& before, const icu::UnicodeString& after);

// Runs each action over awkward names with its defaults and with extreme parameters: none may
// crash, every change mark lies inside its text, and no half of a surrogate pair appears.
void runOverAwkwardNames(std::initializer_list<const char*> actionNames);

// One row of an action table: the action, a UTF-8 name, parameters, and the expected new name
// and change scripts (as scriptText).
struct ScriptCase {
  const char* action;
  const char* name;
  Parameters params;
  const char* expected;
  const char* nameScript;
  const char* finalScript;
};

// Runs each row on the whole name with makeAction and execute.
void runCases(std::initializer_list<ScriptCase> cases);

}  // namespace velmora::testing
