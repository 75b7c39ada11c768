#pragma once
// Configurations are folders directly inside Dir_Projects: creating one,
// listing them and finding a name in the list, for the New and Open dialogs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marlith/workspace/workspace_state.h"

namespace marlith {

// Creates Dir_Projects / name with its "bin" folder and makes it the active
// configuration. On failure returns the index of the text to show and
// changes nothing: text::kNameEmpty for an empty name; text::kNameInvalid
// for a path separator, a control character or a folder that cannot be
// created; text::kNameExists when the folder exists ("." and ".." included).
[[nodiscard]] std::optional<int> Create_Configuration(Workspace_State& state, const std::string& name);

// The folder names inside dir_projects, sorted without regard to letter case;
// empty when the folder cannot be listed.
std::vector<std::string> Load_Existing_Configuration(const std::filesystem::path& dir_projects);

// Index of `name` in `list`: an exact match first, else the first entry equal
// with the letters a-z folded; -1 when none.
int Search_Open_Conf(const std::vector<std::string>& list, std::string_view name);

// The entry the Open dialog selects when shown: the active configuration,
// else the first entry; -1 for an empty list (the choice keeps its value).
int Open_Preselection(const std::vector<std::string>& list, const Workspace_State& state);

// The Open dialog was confirmed with `choice`: Name_Project := choice; a
// non-empty choice becomes active (its folder is not tested again), an empty
// one leaves no configuration active. Set_Files follows.
void Apply_Open_Choice(Workspace_State& state, const std::string& choice);

}  // namespace marlith
