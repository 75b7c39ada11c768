/*
 * Creates, deletes, renames, copies and lists the configuration folders, and keeps the active
 * configuration in the workspace state in step with the disk. Each change checks its names first,
 * then works on the disk, and touches the state last, so a failure that is returned leaves the
 * active configuration as it was. An empty optional means success; otherwise it holds the refusal
 * or the finished message. Listing, searching and preselecting serve the choice that
 * Apply_Open_Choice then puts into the state.
 */
#include "marlith/workspace/configurations.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "common/atomic_file.h"
#include "marlith/texts/file_names.h"
#include "marlith/texts/text_ids.h"

namespace marlith {
std::optional<Name_Refusal> Configuration_Name_Problem(const Workspace_State& state, std::string_view name) {
  // The name's form comes before the disk: ".." joined to Dir_Projects is a folder that exists,
  // and would be reported as a name already taken.
  if (std::optional<Name_Refusal> refused = Folder_Name_Problem(name)) return refused;
  std::error_code ec;
  // A link to a folder counts as a folder here. A plain file of that name passes and is caught by
  // Create_Configuration when it makes the folder.
  if (std::filesystem::is_directory(state.Dir_Projects / name, ec)) return Name_Refusal{text::kNameExists, 0, {}};
  return std::nullopt;
}

std::string Refusal_Message(const Name_Refusal& refusal, const Text_Table& texts) {
  std::string message = texts[refusal.text];
  // The reason text takes `value` into its placeholder: for "Line4/B" the second line names the
  // character "/". With no reason text, `value` is itself the second line, and with neither the
  // message stays one line.
  if (refusal.reason != 0) {
    message += "\n" + Fill_Text(texts[refusal.reason], {refusal.value});
  } else if (!refusal.value.empty()) {
    message += "\n" + refusal.value;
  }
  return message;
}

std::optional<Name_Refusal> Create_Configuration(Workspace_State& state, const std::string& name) {
  if (std::optional<Name_Refusal> refused = Configuration_Name_Problem(state, name)) return refused;
  const std::filesystem::path folder = state.Dir_Projects / name;
  std::error_code ec;
  const bool created = std::filesystem::create_directory(folder, ec);
  // A file of that name: the folder was not created, with no error.
  if (ec || !created) {
    return Name_Refusal{text::kNameInvalid, 0,
                        ec ? ec.message() : std::error_code(EEXIST, std::generic_category()).message()};
  }
  // A missing "bin" folder is not reported: writing the image fails later
  // with its own message.
  std::filesystem::create_directories(Image_Folder_In(folder), ec);
  // Comes after the folder is made, so a refused name never replaces the active configuration.
  Make_Active(state, name);
  return std::nullopt;
}

namespace {

// The message of a failed change to the configuration `name`.
std::string Change_Failed(int text, const std::string& name, const std::string& reason, const Text_Table& texts) {
  return Fill_Text(texts[text], {name, reason});
}

// The configuration a change starts from must be one folder directly
// inside Dir_Projects.
std::optional<std::string> Not_A_Configuration(int text, const std::string& name, const Text_Table& texts) {
  // Checks the form of the name only. Without it, ".." would lead the change out of Dir_Projects;
  // whether the folder exists is left to the operation itself.
  if (const std::optional<Name_Refusal> refused = Folder_Name_Problem(name)) {
    return Change_Failed(text, name, Refusal_Message(*refused, texts), texts);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Delete_Configuration(Workspace_State& state, const std::string& name,
                                                const Text_Table& texts) {
  if (auto refused = Not_A_Configuration(text::kDeleteFailed, name, texts)) return refused;
  std::error_code ec;
  // remove_all takes a symbolic link away without following it.
  std::filesystem::remove_all(state.Dir_Projects / name, ec);
  // A folder that is already gone is no error for remove_all, so deleting it again succeeds.
  if (ec) return Change_Failed(text::kDeleteFailed, name, ec.message(), texts);
  // The empty choice clears the remembered name together with the active configuration.
  if (Is_Active(state) && Active_Folder_Name(state) == name) Apply_Open_Choice(state, {});
  return std::nullopt;
}

std::optional<std::string> Rename_Configuration(Workspace_State& state, const std::string& from, const std::string& to,
                                                const Text_Table& texts) {
  if (auto refused = Not_A_Configuration(text::kRenameFailed, from, texts)) return refused;
  if (const std::optional<Name_Refusal> refused = Configuration_Name_Problem(state, to)) {
    return Refusal_Message(*refused, texts);
  }
  std::error_code ec;
  std::filesystem::rename(state.Dir_Projects / from, state.Dir_Projects / to, ec);
  if (ec) return Change_Failed(text::kRenameFailed, from, ec.message(), texts);
  // Runs after the move, so the paths in the state point at the folder under its new name.
  if (Is_Active(state) && Active_Folder_Name(state) == from) Make_Active(state, to);
  return std::nullopt;
}

std::optional<std::string> Copy_Configuration(const Workspace_State& state, const std::string& from,
                                              const std::string& to, const Text_Table& texts) {
  if (auto refused = Not_A_Configuration(text::kCopyFailed, from, texts)) return refused;
  if (const std::optional<Name_Refusal> refused = Configuration_Name_Problem(state, to)) {
    return Refusal_Message(*refused, texts);
  }
  const std::filesystem::path source = state.Dir_Projects / from;
  const common::Status copied = common::Replace_Folder_Atomically(
      state.Dir_Projects / to, [&](const std::filesystem::path& fresh) -> common::Status {
        std::error_code ec;
        // Entry by entry: the source may be a link to a folder, whose
        // contents are what is copied; links inside stay links.
        for (std::filesystem::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
          // Skips the record at the top level only; the recursive copy below takes subfolders with
          // all they hold.
          if (it->path().filename() == kUpdateRecordFileName) continue;
          std::filesystem::copy(it->path(), fresh / it->path().filename(),
                                std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                                ec);
        }
        if (ec) return common::Error{ec.message()};
        return common::Status::Ok();
      });
  if (!copied) return Change_Failed(text::kCopyFailed, from, copied.error().message, texts);
  return std::nullopt;
}

std::vector<std::string> Load_Existing_Configuration(const std::filesystem::path& dir_projects) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir_projects, ec);
  if (ec) return names;
  for (const auto& entry : it) {
    std::error_code entry_ec;
    // A configuration folder being replaced when a crash came is no
    // configuration of its own.
    std::string name = entry.path().filename().string();
    // Links to folders are listed as well, because is_directory follows them. An entry whose type
    // cannot be read is left out, and the rest are still listed.
    if (entry.is_directory(entry_ec) && !common::Is_Temporary_Name(name)) names.push_back(std::move(name));
  }
  Sort_Folded(names);
  return names;
}

int Search_Open_Conf(const std::vector<std::string>& list, std::string_view name) {
  // Needs a pass of its own: with "ALPHA" before "Alpha", a single folded pass would give index 0
  // for "Alpha" instead of 1.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == name) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (Equal_Folded(list[i], name)) return static_cast<int>(i);
  }
  return -1;
}

int Open_Preselection(const std::vector<std::string>& list, std::string_view name) {
  const int found = Search_Open_Conf(list, name);
  if (found != -1) return found;
  // A name that is not in the list falls back to the first entry, so -1 can only mean an empty
  // list.
  return list.empty() ? -1 : 0;
}

void Apply_Open_Choice(Workspace_State& state, const std::string& choice) {
  if (choice.empty()) {
    state.Name_Project.clear();
    Make_None_Active(state);
  } else {
    Make_Active(state, choice);
  }
}

}  // namespace marlith
