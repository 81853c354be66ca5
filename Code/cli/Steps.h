#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/BaseAction.h"
#include "cli/CommandLine.h"

namespace velmora {
class VLMRGlobalPreferencesPseudoAction;
}

namespace velmora::cli {

// The action name for an action name or a menu text: exact first, then case-insensitive when
// that is unique. Otherwise none, with a message that lists the candidates.
std::optional<std::string> resolveActionName(const std::string& name, std::string* error);

// A value written on the command line, given the type of the parameter's default: integers
// (decimal, optional sign, 32 bits), Booleans (0/1/true/false/yes/no), text as written.
std::optional<platform::PlistValue> typedValue(const platform::PlistValue& defaultValue,
                                               const std::string& text, std::string* error);

// The flat parameter list of the steps: each from its action's defaults (never the user's
// saved parameters), with the --set values; the last step is the current one.
std::optional<ParameterList> flatParameterListForSteps(const std::vector<StepOption>& steps,
                                                       std::string* error);

bool applyGlobalSettings(VLMRGlobalPreferencesPseudoAction& settings,
                         const std::vector<std::pair<std::string, std::string>>& globals,
                         std::string* error);

void printActions(std::ostream& out);
bool describeAction(const std::string& name, std::ostream& out, std::string* error);

}  // namespace velmora::cli
