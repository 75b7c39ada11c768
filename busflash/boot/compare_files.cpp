#include "busflash/boot/compare_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

namespace busflash {
namespace {

constexpr std::streamsize kChunk = 200;

bool Same_Bytes(const std::filesystem::path& source, const std::filesystem::path& copy) {
  std::ifstream a(source, std::ios::binary);
  std::ifstream b(copy, std::ios::binary);
  std::error_code ec;
  const auto length = std::filesystem::file_size(source, ec);
  if (!a || !b || ec) return false;
  std::array<char, kChunk> from_source{};
  std::array<char, kChunk> from_copy{};
  auto remaining = static_cast<std::streamsize>(length);
  while (remaining > 0) {
    a.read(from_source.data(), kChunk);
    b.read(from_copy.data(), kChunk);
    const std::streamsize n = a.gcount();
    if (b.gcount() < n) return false;
    if (!std::equal(from_source.begin(), from_source.begin() + n, from_copy.begin())) return false;
    if (n == 0) break;
    remaining -= kChunk;
  }
  return true;
}

}  // namespace

bool Compare_Files(const std::filesystem::path& source, const std::filesystem::path& copy) {
  const bool same = Same_Bytes(source, copy);
  std::error_code ignored;
  std::filesystem::remove(copy, ignored);
  return same;
}

}  // namespace busflash
