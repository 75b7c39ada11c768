/*
 * Compares a read-back copy with its source chunk by chunk and then deletes the copy, whatever the
 * verdict. The source's length sets how far the comparison goes, so extra bytes at the end of the
 * copy do not count, and an empty source equals any copy that opens. A file that fails to open or
 * read gives a message instead of a difference.
 */
#include "busflash/boot/compare_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "common/atomic_file.h"

namespace busflash {
namespace {

constexpr std::streamsize kChunk = 200;

Comparison Unreadable(const std::filesystem::path& file, int error_number) {
  return {Comparison::Verdict::kUnreadable,
          file.string() + ": cannot be read for the comparison (" + common::System_Error_Text(error_number) + ")"};
}

Comparison Compare_Bytes(const std::filesystem::path& source, const std::filesystem::path& copy) {
  std::ifstream a(source, std::ios::binary);
  if (!a) return Unreadable(source, errno);
  std::ifstream b(copy, std::ios::binary);
  if (!b) return Unreadable(copy, errno);
  std::error_code ec;
  const auto length = std::filesystem::file_size(source, ec);
  if (ec) return Unreadable(source, ec.value());
  std::array<char, kChunk> from_source{};
  std::array<char, kChunk> from_copy{};
  auto remaining = static_cast<std::streamsize>(length);
  while (remaining > 0) {
    a.read(from_source.data(), kChunk);
    b.read(from_copy.data(), kChunk);
    if (a.bad()) return Unreadable(source, EIO);
    if (b.bad()) return Unreadable(copy, EIO);
    // The last chunk is usually short: with 250 bytes the second read gives n = 50, and only those
    // 50 are compared.
    const std::streamsize n = a.gcount();
    if (b.gcount() < n) return {Comparison::Verdict::kDifferent, {}};
    if (!std::equal(from_source.begin(), from_source.begin() + n, from_copy.begin())) {
      return {Comparison::Verdict::kDifferent, {}};
    }
    if (n == 0) break;
    remaining -= kChunk;
  }
  return {Comparison::Verdict::kEqual, {}};
}

}  // namespace

Comparison Compare_Files(const std::filesystem::path& source, const std::filesystem::path& copy) {
  // The streams are local to Compare_Bytes, so both files are closed again before the copy is
  // removed.
  Comparison comparison = Compare_Bytes(source, copy);
  std::error_code ignored;
  std::filesystem::remove(copy, ignored);
  return comparison;
}

}  // namespace busflash
