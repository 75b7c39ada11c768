#include "marlith/workspace/startup.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "common/atomic_file.h"
#include "common/workspace_location.h"

namespace marlith {
namespace {

// One level only, as the workspace layout asks; a failure is left for the
// operation that later needs the folder. True when the folder was created now.
bool Create_Folder(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::create_directory(folder, ec) && !ec;
}

bool Is_Empty_Folder(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec) && std::filesystem::is_empty(folder, ec) && !ec;
}

// The regular files of the installed LANGUAGE folder; none when it is missing
// or unreadable.
std::vector<Language_Seed_File> Read_Shared_Language(const std::filesystem::path& from) {
  std::vector<Language_Seed_File> files;
  std::error_code ec;
  std::filesystem::directory_iterator it(from, ec);
  if (ec) return files;
  for (const auto& entry : it) {
    std::error_code entry_ec;
    if (!entry.is_regular_file(entry_ec)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    if (!in) continue;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) continue;
    files.push_back({entry.path().filename().string(), std::move(bytes)});
  }
  return files;
}

// Fills a LANGUAGE folder that holds nothing, byte for byte; one that holds
// anything is the user's and stays as it is.
void Fill_Language_Folder(const std::filesystem::path& folder, const std::filesystem::path& shared_language,
                          const std::vector<Language_Seed_File>& carried) {
  if (!Is_Empty_Folder(folder)) return;
  std::vector<Language_Seed_File> shared;
  if (!shared_language.empty()) shared = Read_Shared_Language(shared_language);
  for (const Language_Seed_File& file : shared.empty() ? carried : shared) {
    // Only plain names: a file never lands outside the folder.
    const std::filesystem::path name(file.name);
    if (file.name.empty() || name.has_parent_path() || name == "." || name == "..") continue;
    static_cast<void>(common::Write_File_Atomically(folder / name, file.bytes));
  }
}

}  // namespace

Startup_Result Run_Startup_In(Workspace_State& state, Text_Table& table, const std::filesystem::path& root,
                              const std::filesystem::path& executable_folder,
                              const std::filesystem::path& shared_language,
                              const std::vector<Language_Seed_File>& carried_language_files) {
  table = Text_Table();

  Set_Workspace_Folders(state, root);
  state.executable_folder = executable_folder;
  std::error_code ec;
  // The user's data folder may not exist yet; the workspace folders inside it
  // are still created one level each.
  if (!std::filesystem::exists(root, ec)) std::filesystem::create_directories(root, ec);
  Create_Folder(state.Dir_Master);
  Create_Folder(state.Dir_Projects);
  Create_Folder(state.Dir_Language);
  Fill_Language_Folder(state.Dir_Language, shared_language, carried_language_files);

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

Startup_Result Run_Startup(Workspace_State& state, Text_Table& table, const std::filesystem::path& executable_folder,
                           const std::vector<Language_Seed_File>& carried_language_files) {
  const common::Workspace_Location location = common::Locate_Workspace(executable_folder);
  std::filesystem::path shared_language;
  if (location.installed) shared_language = location.shared_data / "LANGUAGE";
  return Run_Startup_In(state, table, location.root, executable_folder, shared_language, carried_language_files);
}

}  // namespace marlith
