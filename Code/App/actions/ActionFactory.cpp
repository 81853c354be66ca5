#include "actions/ActionFactory.h"

#include "actions/BaseAction.h"
#include "actions/text/CharacterActions.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {
namespace {

template <typename T>
std::unique_ptr<BaseAction> create() {
  return BaseAction::make<T>();
}

}  // namespace

const std::map<std::string, ActionCreator, std::less<>>& actionFactoryTable() {
  static const std::map<std::string, ActionCreator, std::less<>> kTable{
      // ---- action name -> class (one line per action; keep in name order) ----
      {"Fold String", &create<FoldStringAction>},
      {"Keep only specific characters", &create<KeepOnlySpecificCharactersAction>},
      {"Remove characters", &create<RemoveCharactersAction>},
      {"Remove trailing spaces", &create<RemoveTrailingSpacesAction>},
      {"Remove vowels", &create<RemoveVowelsAction>},
      {"Replace characters", &create<ReplaceCharactersAction>},
      {"VLMR global settings", &create<VLMRGlobalPreferencesPseudoAction>},
      // ---- end of table ----
  };
  return kTable;
}

std::unique_ptr<BaseAction> createActionNamed(std::string_view name) {
  const auto& table = actionFactoryTable();
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second();
}

}  // namespace velmora
