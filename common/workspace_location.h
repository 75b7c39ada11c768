#pragma once
// Where the configurator's workspace (MASTER, PROJECTS, LANGUAGE and the
// settings file) lives. Both programs ask this one place, so the updater's
// manual firmware write finds the same MASTER folder as the configurator.
#include <filesystem>

namespace common {

struct Workspace_Location {
  std::filesystem::path root;         // holds MASTER, PROJECTS, LANGUAGE, Marlith.xml
  bool installed = false;             // running from the install prefix's bin folder
  std::filesystem::path shared_data;  // installed read-only data (share/marlith), when installed
};

// Folder of the running executable, without a trailing separator.
std::filesystem::path Executable_Folder();

// A program in the build tree or a copied (portable) folder keeps its
// workspace beside itself. A program run from the installed bin folder uses
// $XDG_DATA_HOME/marlith (default ~/.local/share/marlith) instead, because
// the install prefix is not writable for the user.
Workspace_Location Locate_Workspace(const std::filesystem::path& executable_folder);

}  // namespace common
