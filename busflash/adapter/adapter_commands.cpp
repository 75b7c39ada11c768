#include "busflash/adapter/adapter_commands.h"

namespace busflash {

std::string Hex_Text(std::uint32_t value, int width) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0 && value != 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return text;
}

std::string Bit_Rate_Line(std::uint32_t bit_rate) { return "BAUDRATE_CAN=" + Hex_Text(bit_rate, 8); }

std::string Map_29_Line() {
  std::string line = "MAPPA29=01000000";
  for (int i = 0; i < 252; ++i) line += "FF";
  return line;
}

std::string Map_11_Line() { return "MAPPA11=" + std::string(512, '0'); }

std::string Frame_Line(std::uint32_t identifier, const Frame_Data& data) {
  std::string line = "SEND_PACKET=" + Hex_Text(identifier, 8);
  for (std::uint8_t byte : data) line += Hex_Text(byte, 2);
  line += "08";
  line += kLineEnd;
  return line;
}

}  // namespace busflash
