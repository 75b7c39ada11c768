#pragma once
// A copy of a file kept beside it before the file is replaced: a file the
// programs cannot read is written over only once the user chose so, and
// only with what it held still at hand.
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace common {

// The first free name among `file` + `suffix`, then the same with "-2",
// "-3" and on; the error says why none is free.
[[nodiscard]] Result<std::filesystem::path> Free_Copy_Name(const std::filesystem::path& file, std::string_view suffix);

// Copies `file` to Free_Copy_Name, so an earlier copy is never replaced; the
// copy is written atomically. Returns the copy's path; the error names the
// file and says why.
[[nodiscard]] Result<std::filesystem::path> Keep_Copy_Beside(const std::filesystem::path& file,
                                                             std::string_view suffix);

}  // namespace common
