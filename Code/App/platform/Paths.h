#pragma once

#include <string>

namespace velmora::platform {

// Folders of the user's data, following the XDG base-directory rules: the variable when it is
// set to an absolute path, else the fallback under $HOME.
std::string homeFolder();                // $HOME, else the password database's entry
std::string xdgConfigHome();             // $XDG_CONFIG_HOME or ~/.config
std::string xdgDataHome();               // $XDG_DATA_HOME or ~/.local/share
std::string applicationSupportFolder();  // xdgDataHome() + "/Velmora 9"
std::string userConfigFolder();          // xdgConfigHome() + "/Velmora 9"

// Creates the folder and its missing parents; true when it exists afterwards.
bool createFolderWithParents(const std::string& path, std::string* error = nullptr);

// The application's resources: $VELMORA_RESOURCES, else the source tree's Resources folder.
std::string resourcesFolder();

}  // namespace velmora::platform
