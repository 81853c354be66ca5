/*
 * Supplies the starting values of two separate stores. defaultParameters() lays its table over the
 * defaults of BaseAction to give the action's parameter list, while registerUserDefaults() fills
 * the fallback layer of UserDefaults with other keys. The setters defined here write the list
 * `dic` directly, whereas store() in the header goes through setValue().
 */
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

#include "platform/Paths.h"
#include "platform/UserDefaults.h"

namespace velmora {

using platform::PlistValue;

ParameterList VLMRGlobalPreferencesPseudoAction::defaultParameters() const {
  ParameterList defaults = BaseAction::defaultParameters();
  // The kind of each value counts as well as the value, because the command line converts the text
  // of --global to it. processFiles is an integer here, so "processFiles=true" is refused, while
  // quickLookThumbnail accepts "true", "yes" or "1".
  const std::pair<const char*, PlistValue> kDefaults[] = {
      {"retrieveEXIFInformation", PlistValue(true)},
      {"quickLookThumbnail", PlistValue(true)},
      {"preventAccidentalITunesLibraryDamage", PlistValue(true)},
      {"preventAccidentalIPhotoLibraryDamage", PlistValue(true)},
      {"previewConflictResolution", PlistValue(true)},
      {"automaticSorting", PlistValue(true)},
      {"lastAddDirectory", PlistValue(platform::homeFolder())},
      {"quitAfterRename", PlistValue(0)},
      {"processFiles", PlistValue(1)},
      {"processFolders", PlistValue(1)},
      {"processSubfolders", PlistValue(0)},
      {"previewPaneWidth", PlistValue(450)},
      {"previewMode", PlistValue(0)},
      {"discloseAdvancedOptions", PlistValue(0)},
      // Renames here always go through the program's own checks first.
      {"renameMode", PlistValue(0)},
      {"showCurrentName", PlistValue(1)},
      {"showPath", PlistValue(0)},
      {"interactiveMode", PlistValue(1)},
      {"multistep", PlistValue(0)},
      {"silentDroplet", PlistValue(0)},
      {"lockedDroplet", PlistValue(false)},
      {"conflictResolutionScheme", PlistValue(9)},
      {"conflictResolutionOrder1", PlistValue(8)},
      {"conflictResolutionOrder2", PlistValue(2)},
      {"conflictResolutionOrder3", PlistValue(10)},
      {"showSummary", PlistValue(1)},
      {"copyFileComments", PlistValue(1)},
      {"accurateFolderSize", PlistValue(0)},
      {"continueAfterRename", PlistValue(true)},
  };
  // Assigning by key replaces a value that BaseAction gave under the same key and keeps its other
  // keys.
  for (const auto& [key, value] : kDefaults) defaults[key] = value;
  return defaults;
}

void VLMRGlobalPreferencesPseudoAction::setParameterList(const ParameterList& list) {
  BaseAction::setParameterList(list);
  // Has to follow the merge, or a list that carries automaticSorting = false would win. Sorting
  // can be switched off only after the load, for example with setAutomaticSorting(false).
  dic["automaticSorting"] = PlistValue(true);
}

void VLMRGlobalPreferencesPseudoAction::setLastAddDirectory(const std::string& path) {
  dic["lastAddDirectory"] = PlistValue(path);
}

void VLMRGlobalPreferencesPseudoAction::setShouldContinueAfterRename(bool value) {
  dic["continueAfterRename"] = PlistValue(value);
}

void VLMRGlobalPreferencesPseudoAction::setAutomaticSorting(bool value) {
  dic["automaticSorting"] = PlistValue(value);
}

void VLMRGlobalPreferencesPseudoAction::registerUserDefaults() {
  // Has to run before these keys are read: until then mp3TagLibraryTabIndex gives none, not 5,
  // unless the user has set it.
  platform::UserDefaults::standard().registerDefaults({
      {"version", PlistValue(0)},
      {"updateCheckInterval", PlistValue(86400)},
      {"store", PlistValue(0)},
      {"loggerIsOn", PlistValue(true)},
      {"showManualSortingSortBasedActionAlert", PlistValue(true)},
      {"showManualSortingAlert", PlistValue(true)},
      {"tagLibraryTabIndex", PlistValue(0)},
      {"mp3TagLibraryTabIndex", PlistValue(5)},
      {"showTagNotPresentDialog", PlistValue(true)},
      {"actionListSeparatorPosition", PlistValue(150)},
      {"remind me of final", PlistValue(true)},
  });
}

}  // namespace velmora
