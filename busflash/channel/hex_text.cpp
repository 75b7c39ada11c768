/*
 * Converts between numbers and hexadecimal digits.
 */
#include "busflash/channel/hex_text.h"

namespace busflash {

std::string Hex_Text(std::uint32_t value, int width) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(width), '0');
  // Fills from the right and stops at the width: 0x1A2 gives "01A2" at width 4 and "A2" at width
  // 2.
  for (int i = width - 1; i >= 0 && value != 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return text;
}

std::string Hex_Word(std::uint32_t value) { return "0x" + Hex_Text(value, 8); }

int Hex_Digit_Value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace busflash
