#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

class BaseAction;

// Which class stands behind each action name: the catalogue creates actions through this
// table (every action the menus list, the multi-step action's steps and the global settings).
using ActionCreator = std::unique_ptr<BaseAction> (*)();
const std::map<std::string, ActionCreator, std::less<>>& actionFactoryTable();

// A new action of that name with its default parameters, or null for an unknown name.
std::unique_ptr<BaseAction> createActionNamed(std::string_view name);

}  // namespace velmora
