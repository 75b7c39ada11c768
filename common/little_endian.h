#pragma once
// The converter's 32-bit words travel and are stored least significant byte
// first: in the configuration image, in the boot-loader's blocks of firmware
// information and in the project header. Both programs read and write them
// here, from any byte sequence (an array of bytes, or a file read as text).
#include <cstddef>
#include <cstdint>

namespace common {

template <typename Bytes>
constexpr std::uint32_t Get_Little_Endian_32(const Bytes& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  }
  return value;
}

template <typename Bytes>
constexpr void Put_Little_Endian_32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace common
