/*
 * Finds the running program's folder through /proc and decides from it where the workspace lives.
 * The folder is compared with the compiled-in install bin folder: on a match the root moves to the
 * user's data folder, otherwise it stays beside the program.
 */
#include "common/workspace_location.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace common {

std::filesystem::path Executable_Folder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // The working directory stands in when the link cannot be read.
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

namespace {

bool Same_Folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  // equivalent reports an error for a missing folder; the normalized text still compares then.
  return a.lexically_normal() == b.lexically_normal();
}

std::filesystem::path User_Data_Folder() {
  // A relative XDG_DATA_HOME counts as unset.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share";
  }
  return std::filesystem::temp_directory_path();
}

}  // namespace

Workspace_Location Locate_Workspace(const std::filesystem::path& executable_folder) {
  Workspace_Location location;
  location.root = executable_folder;
  if (Same_Folder(executable_folder, SUITE_INSTALL_BINDIR)) {
    location.installed = true;
    location.root = User_Data_Folder() / "marlith";
    location.shared_data = std::filesystem::path(SUITE_INSTALL_DATADIR) / "marlith";
  }
  return location;
}

}  // namespace common
