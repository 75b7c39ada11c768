#pragma once
#include <filesystem>

namespace busflash {

// True when `copy` holds the bytes of `source` over the source's length (a
// shorter copy or a file that does not open is a difference). The copy is
// deleted in every case: it is a temporary read-back file.
bool Compare_Files(const std::filesystem::path& source, const std::filesystem::path& copy);

}  // namespace busflash
