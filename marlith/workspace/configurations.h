#pragma once
// Configurations are folders directly inside Dir_Projects: creating one,
// listing them and finding a name in the list, for the New and Open dialogs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marlith/texts/text_table.h"
#include "marlith/workspace/workspace_state.h"

namespace marlith {

// Why `name` cannot be given to a configuration (New, Copy, Rename): what
// Folder_Name_Problem refuses, or a folder of that name that exists already
// (text::kNameExists).
std::optional<Name_Refusal> Configuration_Name_Problem(const Workspace_State& state, std::string_view name);

// A refusal in the language of `texts`: its text, then on a line of its own
// the reason, or the system's reason (`value` without a reason text).
std::string Refusal_Message(const Name_Refusal& refusal, const Text_Table& texts);

// Creates Dir_Projects / name with its "bin" folder and makes it the active
// configuration. On failure returns why and changes nothing: a name that
// Configuration_Name_Problem refuses, or a folder that cannot be created
// (text::kNameInvalid with the system's reason).
[[nodiscard]] std::optional<Name_Refusal> Create_Configuration(Workspace_State& state, const std::string& name);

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
