#pragma once
// Every file the programs write is replaced atomically: the bytes go to a
// temporary file in the same folder, which is flushed and then renamed over
// the target. A crash or a full disk leaves the old file intact.
//
// As users of editors expect: the new file keeps the permission bits (and,
// where allowed, owner and group) of the file it replaces, a new file gets
// 0666 less the umask; a symbolic link stays a link and its target is
// replaced; the folder is synced after the rename; and temporary files of
// the same file that a crash left behind more than a day ago are removed.
#include <filesystem>
#include <functional>
#include <string_view>

#include "common/result.h"

namespace common {

Status Write_File_Atomically(const std::filesystem::path& target, std::string_view bytes);

// Replaces the folder `target` as a whole. `fill` gets a fresh folder beside
// it (same parent, so the renames stay on one file system) holding a copy of
// what `target` holds, or nothing when it does not exist yet, and changes it;
// only when that succeeds does the result take target's place by rename, and
// the old folder is removed. On any failure `target` is wholly as it was (or
// still missing) and the fresh folder is gone. Messages of `fill` that name
// the fresh folder name `target` instead. A symbolic link to a folder stays a
// link and the folder it points at is replaced.
[[nodiscard]] Status Replace_Folder_Atomically(const std::filesystem::path& target,
                                               const std::function<Status(const std::filesystem::path& fresh)>& fill);

// Whether a file or folder name is one of the temporaries above, which a
// crash may leave behind: no file or folder of the user's.
bool Is_Temporary_Name(std::string_view name);

// The system's own wording of an errno value, e.g. "Permission denied".
std::string System_Error_Text(int error_number);

}  // namespace common
