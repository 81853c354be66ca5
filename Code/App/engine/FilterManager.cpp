/*
 * Turns the global settings into a store predicate in two steps: first the kinds of item wanted,
 * then, unless subfolders are processed, a restriction to root records. The forms without an
 * argument look up the settings and pass them to the forms that take them, so both build the same
 * filter.
 */
#include "engine/FilterManager.h"

#include <memory>

#include "engine/EngineController.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {

using store::Predicate;

namespace {

// Settings come from the current controller; without one, or when it has none, a default action is
// made for this call alone.
template <typename Build>
Predicate withControllerSettings(Build build) {
  EngineController* controller = EngineController::current();
  if (controller != nullptr && controller->globalSettings() != nullptr) {
    return build(*controller->globalSettings());
  }
  const auto defaults = BaseAction::make<VLMRGlobalPreferencesPseudoAction>();
  return build(*defaults);
}

Predicate rootsOnlyUnlessSubfolders(const VLMRGlobalPreferencesPseudoAction& settings,
                                    Predicate predicate) {
  if (settings.shouldProcessSubfolders() == 1) return predicate;
  return std::move(predicate) && Predicate::equal("root", true);
}

}  // namespace

Predicate FilterManager::currentFilterPredicate(const VLMRGlobalPreferencesPseudoAction& settings) {
  const bool files = settings.shouldProcessFiles() == 1;
  const bool folders = settings.shouldProcessFolders() == 1;
  // With both kinds wanted this stays true for every record; with neither, the filter matches
  // nothing, whatever the subfolder setting says.
  Predicate kinds = Predicate::alwaysTrue();
  if (!files && !folders) {
    kinds = Predicate::alwaysFalse();
  } else if (files && !folders) {
    kinds = Predicate::equal("treatAsFolder", false);
  } else if (!files && folders) {
    kinds = Predicate::equal("treatAsFolder", true);
  }
  return rootsOnlyUnlessSubfolders(settings, std::move(kinds));
}

Predicate FilterManager::currentFilterPredicateIncludingAllFilesAndFolders(
    const VLMRGlobalPreferencesPseudoAction& settings) {
  return rootsOnlyUnlessSubfolders(settings, Predicate::alwaysTrue());
}

Predicate FilterManager::currentFilterPredicate() {
  return withControllerSettings(
      [](const VLMRGlobalPreferencesPseudoAction& s) { return currentFilterPredicate(s); });
}

Predicate FilterManager::currentFilterPredicateIncludingAllFilesAndFolders() {
  return withControllerSettings([](const VLMRGlobalPreferencesPseudoAction& s) {
    return currentFilterPredicateIncludingAllFilesAndFolders(s);
  });
}

}  // namespace velmora
