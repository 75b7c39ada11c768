#pragma once
// The configurator's start-up, the steps that need no window: workspace
// folders, settings, identity texts, language, remembered configuration.
#include <filesystem>
#include <string>
#include <vector>

#include "marlith/texts/text_table.h"
#include "marlith/workspace/workspace_state.h"

namespace marlith {

struct Startup_Result {
  // The main window's version-check timer runs only when the user allows both
  // going online and the periodic check.
  bool update_timer_enabled = false;
};

// One file the program carries for an empty LANGUAGE folder: a language file
// or a flag picture, by its file name.
struct Language_Seed_File {
  std::string name;
  std::string bytes;
};

// Runs the start-up steps in order. The workspace root comes from
// common::Locate_Workspace(executable_folder). A LANGUAGE folder that holds
// nothing is filled: an installed program copies the installed
// share/marlith/LANGUAGE, any other (or one whose share folder is empty) writes
// `carried_language_files`. A folder that holds anything is left alone, so
// the user's files are never overwritten. Folders and files that cannot be
// created are not reported: later operations fail in their place.
Startup_Result Run_Startup(Workspace_State& state, Text_Table& table,
                           const std::filesystem::path& executable_folder,
                           const std::vector<Language_Seed_File>& carried_language_files = {});

// Start-up with an explicit workspace root, for a portable folder or a test.
// `shared_language` (may be empty) and then `carried_language_files` fill an
// empty LANGUAGE folder.
Startup_Result Run_Startup_In(Workspace_State& state, Text_Table& table,
                              const std::filesystem::path& root,
                              const std::filesystem::path& executable_folder,
                              const std::filesystem::path& shared_language,
                              const std::vector<Language_Seed_File>& carried_language_files = {});

}  // namespace marlith
