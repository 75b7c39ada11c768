#include "common/kept_copy.h"

#include <cstdint>
#include <string>
#include <system_error>

#include "common/atomic_file.h"
#include "common/regular_file.h"

namespace common {

namespace {

// What a copy is kept of: the configuration's own files, a few kilobytes.
constexpr std::uintmax_t kMaxCopyBytes = 64u << 20;
// Names tried before giving up; a folder holding that many copies needs a
// look by hand.
constexpr int kMaxCopies = 1000;

}  // namespace

Result<std::filesystem::path> Free_Copy_Name(const std::filesystem::path& file, std::string_view suffix) {
  for (int number = 1; number <= kMaxCopies; ++number) {
    std::filesystem::path copy = file;
    copy += std::string(suffix) + (number == 1 ? std::string() : "-" + std::to_string(number));
    std::error_code ec;
    // A dangling link is no free name either.
    if (std::filesystem::symlink_status(copy, ec).type() == std::filesystem::file_type::not_found) return copy;
    if (ec) return Error{"Cannot keep a copy as " + copy.string() + ": " + ec.message()};
  }
  return Error{"No free name for a copy of " + file.string() + ": " + std::to_string(kMaxCopies) +
               " copies are there already"};
}

Result<std::filesystem::path> Keep_Copy_Beside(const std::filesystem::path& file, std::string_view suffix) {
  Result<Regular_File> read = Read_Regular_File(file, kMaxCopyBytes);
  if (!read) return read.error();
  if (read->size > kMaxCopyBytes) {
    return Error{file.string() + " holds " + std::to_string(read->size) + " bytes, too many to keep a copy of"};
  }
  Result<std::filesystem::path> copy = Free_Copy_Name(file, suffix);
  if (!copy) return copy;
  if (Status written = Write_File_Atomically(*copy, read->bytes); !written) return written.error();
  return copy;
}

}  // namespace common
