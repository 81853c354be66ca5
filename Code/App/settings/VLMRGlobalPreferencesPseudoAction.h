#pragma once

#include <string>

#include "actions/BaseAction.h"

namespace velmora {

// The global settings: every setting that is not a parameter of a renaming action, kept in an
// action's parameter list so that it is observed, saved and carried in droplets like one. It
// renames nothing. The application controller owns the one instance (`globalSettings`).
class VLMRGlobalPreferencesPseudoAction final : public BaseAction {
 public:
  std::string actionName() const override { return "VLMR global settings"; }
  ParameterList defaultParameters() const override;
  // Merges, then switches automatic sorting on (every load does).
  void setParameterList(const ParameterList& list) override;

  int getPreviewPaneWidthAsInt() const { return getParamInt("previewPaneWidth", 450); }
  void setPreviewPaneWidthAsInt(int width) { store(width, "previewPaneWidth"); }
  int getPreviewModeAsInt() const { return getParamInt("previewMode", 0); }
  void setPreviewModeAsInt(int mode) { store(mode, "previewMode"); }
  bool getPreviewActive() const { return true; }
  int shouldCreateSilentDroplets() const { return getParamInt("silentDroplet", 0); }
  std::string lastAddDirectory() const { return getParamUtf8("lastAddDirectory"); }
  void setLastAddDirectory(const std::string& path);  // notifies no observer
  bool shouldPreviewConflictResolution() const { return flag("previewConflictResolution"); }
  bool shouldPreventDropletEditing() const { return flag("lockedDroplet"); }
  bool shouldContinueAfterRename() const { return flag("continueAfterRename"); }
  void setShouldContinueAfterRename(bool value);  // notifies no observer
  bool shouldShowQuickLookThumbnail() const { return flag("quickLookThumbnail"); }
  bool shouldRetrieveEXIFInformation() const { return flag("retrieveEXIFInformation"); }
  bool automaticSorting() const { return flag("automaticSorting"); }
  void setAutomaticSorting(bool value);  // notifies no observer
  bool shouldPreventAccidentalITunesLibraryDamage() const {
    return flag("preventAccidentalITunesLibraryDamage");
  }
  bool shouldPreventAccidentalIPhotoLibraryDamage() const {
    return flag("preventAccidentalIPhotoLibraryDamage");
  }
  bool shouldInteract() const { return getParamInt("interactiveMode", 1) == 1; }
  int shouldQuitAfterRename() const { return getParamInt("quitAfterRename", 0); }
  bool shouldShowSummary() const { return getParamInt("showSummary", 1) == 1; }
  int getRenameMode() const { return getParamInt("renameMode", 0); }
  void setLionMode() { store(0, "renameMode"); }
  int shouldShowPath() const { return getParamInt("showPath", 0); }
  int shouldShowCurrentName() const { return getParamInt("showCurrentName", 1); }
  int shouldProcessFiles() const { return getParamInt("processFiles", 1); }
  void setShouldProcessFiles(int value) { store(value, "processFiles"); }
  int shouldProcessFolders() const { return getParamInt("processFolders", 1); }
  void setShouldProcessFolders(int value) { store(value, "processFolders"); }
  int shouldProcessSubfolders() const { return getParamInt("processSubfolders", 0); }
  void setShouldProcessSubfolders(int value) { store(value, "processSubfolders"); }
  int shouldCopyFileComments() const { return getParamInt("copyFileComments", 1); }
  int shouldCalculateAccurateFolderSize() const { return getParamInt("accurateFolderSize", 0); }
  int shouldShowMultistepDrawer() const { return getParamInt("multistep", 0); }
  void setShowMultistepDrawer(int value) { store(value, "multistep"); }

  // Absent counts as NO.
  bool conflictResolutionDontChangeFirst() const {
    return getParamInt("conflictResolutionDontChangeFirst", 0) != 0;
  }

  bool shouldRegisterWithActionList() const override { return false; }

  // The user defaults the application registers at start.
  static void registerUserDefaults();

 private:
  void store(int value, const std::string& key) { setValue(platform::PlistValue(value), key); }
  bool flag(std::string_view key) const { return valueForUndefinedKey(key).boolValue(); }
};

}  // namespace velmora
