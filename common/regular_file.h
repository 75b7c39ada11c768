#pragma once
// Reading a file the user named as the source of a transfer. Only a regular
// file is read: a FIFO would block the reader for ever, and a device or a
// folder is never what was meant. The open never blocks.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"

namespace common {

// Why `file` is no file to read from: "… is a folder", "… is a FIFO", "… is
// a device". Nothing for a regular file and for a missing one (its absence
// is a case of its own for the callers).
std::optional<std::string> Not_A_Regular_File(const std::filesystem::path& file);

struct Regular_File {
  std::string bytes;
  // The file's size; bytes stays empty when it is above the limit.
  std::uintmax_t size = 0;
};

// The whole file, when it is a regular file of at most `max_bytes`; a larger
// one gives its size only. The error names the file and says why.
Result<Regular_File> Read_Regular_File(const std::filesystem::path& file, std::uintmax_t max_bytes);

}  // namespace common
