#pragma once
// The USB-CAN adapter's ASCII command set. Hexadecimal digits are upper case
// and zero-filled to their width; every line ends with CR LF on the wire.
#include <cstdint>
#include <string>
#include <string_view>

#include "busflash/channel/can_frame.h"
#include "busflash/channel/hex_text.h"

namespace busflash {

inline constexpr std::string_view kBinModeOff = "DISABLE BIN MODE";
inline constexpr std::string_view kInfoMessagesOff = "DISABLE INFO MESSAGE";
inline constexpr std::string_view kCanOn = "ENABLE CAN RXTX";
inline constexpr std::string_view kLineEnd = "\r\n";
// A frame line with its CR LF.
inline constexpr std::size_t kFrameLineLength = 40;

// "BAUDRATE_CAN=" and the bit rate in 8 digits.
std::string Bit_Rate_Line(std::uint32_t bit_rate);
// "MAPPA29=01000000" and 252 times "FF".
std::string Map_29_Line();
// "MAPPA11=" and 256 times "00".
std::string Map_11_Line();
// "SEND_PACKET=" + identifier field (8 digits) + data (byte 0 first) + the
// length in 2 digits ("08") + CR LF.
std::string Frame_Line(std::uint32_t identifier, const Frame_Data& data, std::uint8_t length = 8);

}  // namespace busflash
