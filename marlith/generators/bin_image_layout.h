#pragma once
// Where each value of the configuration image lies, and the values the
// compiler writes by itself. The compiler and the decoder both read them
// from here, so an image decodes exactly as it was laid out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/little_endian.h"
#include "marlith/generators/bin_image.h"

namespace marlith::image_layout {

// Byte positions inside the parameter block.
inline constexpr std::size_t kCanBitRate = 0x000;
inline constexpr std::size_t kRate2 = 0x004;
inline constexpr std::size_t kRate3 = 0x008;
inline constexpr std::size_t kProfibusAddress = 0x028;
inline constexpr std::size_t kReceiveDataLength = 0x02C;
inline constexpr std::size_t kTransmitDataLength = 0x030;
inline constexpr std::size_t kGsdFromCanMapping = 0x09C;
inline constexpr std::size_t kReceiveTableAddressAt = 0x0C4;
inline constexpr std::size_t kTransmitTableAddressAt = 0x0C8;
inline constexpr std::size_t kReceiveFrameCount = 0x0CC;
inline constexpr std::size_t kTransmitFrameCount = 0x0D0;
inline constexpr std::size_t kChecksum = 0x7FC;
inline constexpr std::size_t kParamBlockSize = 2048;

// The words of the parameter block that hold the same value in every image;
// the words not named here and not holding a configuration value are 0.
inline constexpr std::array<std::pair<std::size_t, std::uint32_t>, 4> kFixedWords = {{
    {kRate2, 125000},
    {kRate3, 9600},
    {kReceiveTableAddressAt, kReceiveTableAddress},
    {kTransmitTableAddressAt, kTransmitTableAddress},
}};

// Byte positions inside a frame entry.
inline constexpr std::size_t kEntryCobId = 0x00;
inline constexpr std::size_t kEntryTime = 0x04;
inline constexpr std::size_t kEntryTimeOut = 0x08;
inline constexpr std::size_t kEntryReserved = 0x0C;
inline constexpr std::size_t kEntryFlags = 0x0D;
inline constexpr std::size_t kEntryDim = 0x0E;
inline constexpr std::size_t kEntrySwap = 0x0F;
inline constexpr std::size_t kEntryDataOffset = 0x10;
// The seven reserved words after the data offset, each 0xFFFF.
inline constexpr std::size_t kEntryReservedWords = 0x12;

inline constexpr std::uint32_t kDefaultBitRate = 125000;
// Bit 31 of an entry's COB_ID word marks a 29-bit frame; the identifier
// lies in the bits below.
inline constexpr std::uint32_t kExtendedFrameBit = 0x80000000u;
inline constexpr std::uint32_t kIdentifierBits = 0x1FFFFFFFu;
inline constexpr std::uint8_t kFlagAlways = 0x01;
inline constexpr std::uint8_t kFlagOnChange = 0x02;
inline constexpr std::uint8_t kFlagOnTimer = 0x04;

// Byte i of an empty entry: sixteen bytes 0x00, then the data offset and the
// seven reserved words as 0xFFFF.
constexpr std::uint8_t Empty_Entry_Byte(std::size_t i) { return i < kEntryDataOffset ? 0x00 : 0xFF; }

// Little-endian words at byte `at` of an image, or of any other byte
// sequence (a file read as text), as the firmware reads them.
template <typename Bytes>
constexpr std::uint16_t Get_U16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                               << 8);
}

template <typename Bytes>
constexpr std::uint32_t Get_U32(const Bytes& bytes, std::size_t at) {
  return common::Get_Little_Endian_32(bytes, at);
}

constexpr void Put_U16(Bin_Image& image, std::size_t at, std::uint16_t value) {
  image[at] = static_cast<std::uint8_t>(value);
  image[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void Put_U32(Bin_Image& image, std::size_t at, std::uint32_t value) {
  common::Put_Little_Endian_32(image, at, value);
}

// A word of the parameter block, by its position inside the block.
constexpr std::uint32_t Get_Param(const Bin_Image& image, std::size_t field) {
  return Get_U32(image, kParamBlockOffset + field);
}

constexpr void Put_Param(Bin_Image& image, std::size_t field, std::uint32_t value) {
  Put_U32(image, kParamBlockOffset + field, value);
}

// What the parameter block's checksum word must hold: the sum of every
// byte of the block before it.
constexpr std::uint32_t Param_Checksum(const Bin_Image& image) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < kChecksum; ++i) sum += image[kParamBlockOffset + i];
  return sum;
}

}  // namespace marlith::image_layout
