#include "marlith/workspace/startup.h"

#include <system_error>

#include "common/workspace_location.h"

namespace marlith {
namespace {

// One level only, as the workspace layout asks; a failure is left for the
// operation that later needs the folder. True when the folder was created now.
bool Create_Folder(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::create_directory(folder, ec) && !ec;
}

// Copies the installed language files that the user's folder lacks; the
// user's own files are never replaced.
void Fill_Language_Folder(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::directory_iterator it(from, ec);
  if (ec) return;
  for (const auto& entry : it) {
    std::error_code entry_ec;
    if (!entry.is_regular_file(entry_ec)) continue;
    std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                               std::filesystem::copy_options::skip_existing, entry_ec);
  }
}

}  // namespace

Startup_Result Run_Startup_In(Workspace_State& state, Text_Table& table, const std::filesystem::path& root,
                              const std::filesystem::path& executable_folder,
                              const std::filesystem::path& shared_language) {
  table = Text_Table();

  Set_Workspace_Folders(state, root);
  state.executable_folder = executable_folder;
  std::error_code ec;
  // The user's data folder may not exist yet; the workspace folders inside it
  // are still created one level each.
  if (!std::filesystem::exists(root, ec)) std::filesystem::create_directories(root, ec);
  Create_Folder(state.Dir_Master);
  Create_Folder(state.Dir_Projects);
  const bool new_language_folder = Create_Folder(state.Dir_Language);
  if (new_language_folder && !shared_language.empty()) Fill_Language_Folder(shared_language, state.Dir_Language);

  state.Name_Project.clear();
  state.Last_Read_Back = true;
  Read_Settings(state);

  Startup_Result result;
  result.update_timer_enabled = state.Enable_Internet && state.Enable_Update;

  state.Title = kTitle;
  state.SW_Code = kSwCode;
  state.SW_Desc = kSwDesc;

  Load_Language(table, state.Dir_Language, state.Selected_Language);

  // The remembered name stays even when its folder is gone, so the next save
  // writes it back unchanged.
  state.Path_Project.clear();
  if (!state.Name_Project.empty() && std::filesystem::is_directory(state.Dir_Projects / state.Name_Project, ec)) {
    state.Path_Project = state.Dir_Projects / state.Name_Project;
  }
  Set_Files(state);
  return result;
}

Startup_Result Run_Startup(Workspace_State& state, Text_Table& table, const std::filesystem::path& executable_folder) {
  const common::Workspace_Location location = common::Locate_Workspace(executable_folder);
  std::filesystem::path shared_language;
  if (location.installed) shared_language = location.shared_data / "LANGUAGE";
  return Run_Startup_In(state, table, location.root, executable_folder, shared_language);
}

}  // namespace marlith
