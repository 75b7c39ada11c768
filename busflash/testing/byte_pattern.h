#pragma once
// File and memory contents for the updater's tests.
#include <cstddef>
#include <cstdint>
#include <string>

namespace busflash::testing {

// `size` bytes that differ from block to block and from seed to seed, so a
// block written to or read from the wrong place, or a file mixed up with
// another, shows.
inline std::string Pattern(std::size_t size, std::uint8_t seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
  return bytes;
}

}  // namespace busflash::testing
