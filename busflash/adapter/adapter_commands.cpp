/*
 * Builds the adapter's command lines as plain text; Frame_Line appends CR LF itself, the other
 * lines leave it to Send_Line.
 */
#include "busflash/adapter/adapter_commands.h"

namespace busflash {

std::string Bit_Rate_Line(std::uint32_t bit_rate) { return "BAUDRATE_CAN=" + Hex_Text(bit_rate, 8); }

std::string Map_29_Line() {
  std::string line = "MAPPA29=01000000";
  for (int i = 0; i < 252; ++i) line += "FF";
  return line;
}

std::string Map_11_Line() { return "MAPPA11=" + std::string(512, '0'); }

// 12 + 8 + 16 + 2 + 2 characters make kFrameLineLength, 40.
std::string Frame_Line(std::uint32_t identifier, const Frame_Data& data, std::uint8_t length) {
  std::string line = "SEND_PACKET=" + Hex_Text(identifier, 8);
  for (std::uint8_t byte : data) line += Hex_Text(byte, 2);
  line += Hex_Text(length, 2);
  line += kLineEnd;
  return line;
}

}  // namespace busflash
