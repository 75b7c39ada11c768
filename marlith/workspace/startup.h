#pragma once
// The configurator's start-up, the steps that need no window: workspace
// folders, settings, identity texts, language, remembered configuration.
#include <filesystem>

#include "marlith/texts/text_table.h"
#include "marlith/workspace/workspace_state.h"

namespace marlith {

struct Startup_Result {
  // The main window's version-check timer runs only when the user allows both
  // going online and the periodic check.
  bool update_timer_enabled = false;
};

// Runs the start-up steps in order. The workspace root comes from
// common::Locate_Workspace(executable_folder); an installed program's LANGUAGE
// folder is filled from the installed share/marlith/LANGUAGE on first start
// (missing files only, the user's files are never overwritten). Folders that
// cannot be created are not reported: later operations fail in their place.
Startup_Result Run_Startup(Workspace_State& state, Text_Table& table,
                           const std::filesystem::path& executable_folder);

// Start-up with an explicit workspace root, for a portable folder or a test.
// `shared_language` (may be empty) fills a newly created LANGUAGE folder.
Startup_Result Run_Startup_In(Workspace_State& state, Text_Table& table,
                              const std::filesystem::path& root,
                              const std::filesystem::path& executable_folder,
                              const std::filesystem::path& shared_language);

}  // namespace marlith
