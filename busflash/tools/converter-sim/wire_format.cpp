/*
 * Converts between values and their wire text: strict upper-case hexadecimal both ways, the
 * swapped character order of frame text, and the record and log forms built on them. The functions
 * keep no state between calls.
 */
#include "wire_format.h"

#include <cstdio>

namespace busflash::sim {

namespace {

int Upper_Hex_Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Swaps 0 with 3, 1 with 2, and likewise in the second half, so the table is its own inverse and
// serves both directions.
constexpr std::array<int, 8> kFrameOrder = {3, 2, 1, 0, 7, 6, 5, 4};

}  // namespace

// An empty text passes, so callers check the length themselves.
bool Is_Upper_Hex(std::string_view text) {
  for (const char c : text) {
    if (Upper_Hex_Digit(c) < 0) return false;
  }
  return true;
}

std::optional<std::uint32_t> Upper_Hex_Value(std::string_view text) {
  // Eight digits of 4 bits fill the 32-bit value exactly; a ninth would shift the first one out.
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    const int digit = Upper_Hex_Digit(c);
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::string Hex_Text(std::uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(digits), '0');
  // Fills from the right, so higher digits that do not fit are dropped: 0x1AB with 2 digits gives
  // "AB".
  for (int i = digits - 1; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return text;
}

std::array<std::uint8_t, 8> Frame_Text_To_Data(std::string_view text) {
  std::array<std::uint8_t, 8> data{};
  for (std::size_t i = 0; i < 8; ++i) {
    const auto from = static_cast<std::size_t>(kFrameOrder[i]);
    // A short text is filled up with the character '0', not a zero byte: "AB" becomes the bytes of
    // "00BA0000".
    data[i] = from < text.size() ? static_cast<std::uint8_t>(text[from]) : std::uint8_t{'0'};
  }
  return data;
}

std::string Data_To_Frame_Text(const std::array<std::uint8_t, 8>& data) {
  std::string text(8, '\0');
  for (std::size_t i = 0; i < 8; ++i) {
    text[i] = static_cast<char>(data[static_cast<std::size_t>(kFrameOrder[i])]);
  }
  return text;
}

std::string Reception_Record(const Can_Frame& frame) {
  std::string record = "PR=" + Hex_Text(frame.id, 8) + " ";
  for (const std::uint8_t byte : frame.data) record += Hex_Text(byte, 2);
  record += "\r\n";
  return record;
}

std::string Printable(std::string_view bytes, std::size_t limit) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == limit) {
      text += "...(" + std::to_string(bytes.size()) + " bytes)";
      break;
    }
    const auto c = static_cast<unsigned char>(bytes[i]);
    // The backslash is escaped as well, so a literal \x0A in the input cannot be mistaken for an
    // escaped byte.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text;
}

}  // namespace busflash::sim
