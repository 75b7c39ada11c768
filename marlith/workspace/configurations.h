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

// Deletes the configuration `name` with all it holds. Only Dir_Projects is
// touched: a name that is no plain folder name is refused, and a symbolic
// link is removed itself, never what it points at. The active
// configuration deleted, none is active. The message, in the language of
// `texts`, names the configuration and the reason.
[[nodiscard]] std::optional<std::string> Delete_Configuration(Workspace_State& state, const std::string& name,
                                                              const Text_Table& texts);

// Gives the configuration `from` the name `to`, checked as New checks it;
// the active configuration stays active under its new name.
[[nodiscard]] std::optional<std::string> Rename_Configuration(Workspace_State& state, const std::string& from,
                                                              const std::string& to, const Text_Table& texts);

// Makes the configuration `to`, checked as New checks it, as a copy of
// `from`: its files, but not the outcome of its last update. Written as a
// whole or not at all; the active configuration stays as it is.
[[nodiscard]] std::optional<std::string> Copy_Configuration(const Workspace_State& state, const std::string& from,
                                                            const std::string& to, const Text_Table& texts);

// The folder names inside dir_projects, sorted without regard to letter case;
// empty when the folder cannot be listed.
std::vector<std::string> Load_Existing_Configuration(const std::filesystem::path& dir_projects);

// Index of `name` in `list`: an exact match first, else the first entry equal
// with the letters a-z folded; -1 when none.
int Search_Open_Conf(const std::vector<std::string>& list, std::string_view name);

// The entry the Open dialog selects: `name` (the active configuration when
// shown, the one just renamed or copied), else the first entry; -1 for an
// empty list (the choice keeps its value).
int Open_Preselection(const std::vector<std::string>& list, std::string_view name);

// The Open dialog was confirmed with `choice`: Name_Project := choice; a
// non-empty choice becomes active (its folder is not tested again), an empty
// one leaves no configuration active. Set_Files follows.
void Apply_Open_Choice(Workspace_State& state, const std::string& choice);

}  // namespace marlith
