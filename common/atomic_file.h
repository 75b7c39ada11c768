#pragma once
// Every file the programs write is replaced atomically: the bytes go to a
// temporary file in the same folder, which is flushed and then renamed over
// the target. A crash or a full disk leaves the old file intact.
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace common {

Status Write_File_Atomically(const std::filesystem::path& target, std::string_view bytes);

// The system's own wording of an errno value, e.g. "Permission denied".
std::string System_Error_Text(int error_number);

}  // namespace common
