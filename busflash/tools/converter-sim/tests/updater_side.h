#pragma once
// What an updater puts on the line, written out plainly for the tests, and
// the reading of the records that come back.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace updater_side {

inline std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

inline std::string Line(std::string_view text) { return std::string(text) + "\r\n"; }

// A frame line with its 16 data digits given as they go on the wire.
inline std::string Data_Line(std::uint32_t id, std::string_view data_digits) {
  return Line("SEND_PACKET=" + Hex(id, 8) + std::string(data_digits) + "08");
}

// A frame line carrying 8 characters of message text in the swapped order.
inline std::string Text_Line(std::uint32_t id, std::string_view text) {
  static constexpr int kOrder[] = {3, 2, 1, 0, 7, 6, 5, 4};
  std::string digits;
  for (const int i : kOrder) digits += Hex(static_cast<unsigned char>(text[static_cast<std::size_t>(i)]), 2);
  return Data_Line(id, digits);
}

inline std::string Message_Lines(std::string_view message) {
  std::string padded(message);
  padded.resize((message.size() + 7) / 8 * 8, '0');
  std::string lines;
  for (std::size_t k = 0; k < padded.size() / 8; ++k) {
    lines += Text_Line(0x22055000 + 8 * static_cast<std::uint32_t>(k), std::string_view(padded).substr(8 * k, 8));
  }
  char length[4];
  std::snprintf(length, sizeof length, "%03zu", message.size());
  return lines + Text_Line(0x220559FE, std::string(length) + "00000");
}

inline std::string Set_Up_Lines(std::uint32_t rate) {
  return Line("DISABLE BIN MODE") + Line("DISABLE INFO MESSAGE") + Line("BAUDRATE_CAN=" + Hex(rate, 8)) +
         Line("ENABLE CAN RXTX") + Line("MAPPA29=01000000" + std::string(504, 'F')) +
         Line("MAPPA11=" + std::string(512, '0'));
}

inline std::string Boot_Lines() {
  std::string lines;
  for (int i = 0; i < 3; ++i) lines += Data_Line(0x2FFFFFFF, "0000000000000000");
  return lines + Data_Line(0x220559FF, "424F4F54424F4F54");
}

// The set-up at `rate`, the BOOT sequence and the switch to 1000000 bit/s.
inline std::string Boot_Entry(std::uint32_t rate) {
  return Set_Up_Lines(rate) + Boot_Lines() + Line("BAUDRATE_CAN=000F4240");
}

inline std::string Identify() { return Message_Lines("00000000500000"); }

inline std::string Go_To_Application() { return Message_Lines("00000000410000"); }

inline std::string Read(std::uint32_t address, std::uint32_t count) {
  return Message_Lines("00" + Hex(address, 6) + "03" + Hex(count, 4));
}

inline std::string Write_Text(std::uint32_t address, std::string_view command, const std::vector<std::uint8_t>& data) {
  std::string text = "00" + Hex(address, 6) + std::string(command) + Hex(static_cast<std::uint32_t>(data.size()), 4);
  std::uint8_t check = 0;
  for (const std::uint8_t byte : data) {
    text += Hex(byte, 2);
    check ^= byte;
  }
  return text + Hex(check, 2);
}

inline std::string Write(std::uint32_t address, std::string_view command, const std::vector<std::uint8_t>& data) {
  return Message_Lines(Write_Text(address, command, data));
}

struct Record {
  std::string id;
  std::string text;  // the 8 characters of frame text, swapped back
};

// The records of the adapter's output, in order; a record whose data field is
// not 16 digits gives an empty text.
inline std::vector<Record> Records(std::string_view output) {
  std::vector<Record> records;
  for (std::size_t at = output.find("PR="); at != std::string_view::npos; at = output.find("PR=", at + 3)) {
    const std::string_view rest = output.substr(at + 3);
    Record record;
    record.id = std::string(rest.substr(0, 8));
    if (rest.size() >= 25 && rest[8] == ' ') {
      static constexpr int kOrder[] = {3, 2, 1, 0, 7, 6, 5, 4};
      for (const int i : kOrder) {
        const std::string digits(rest.substr(9 + 2 * static_cast<std::size_t>(i), 2));
        record.text += static_cast<char>(std::stoi(digits, nullptr, 16));
      }
    }
    records.push_back(record);
  }
  return records;
}

// The bytes of a read answer: each frame text is 8 hexadecimal digits.
inline std::vector<std::uint8_t> Read_Bytes(std::string_view output) {
  std::vector<std::uint8_t> bytes;
  for (const Record& record : Records(output)) {
    for (std::size_t i = 0; i + 2 <= record.text.size(); i += 2) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(record.text.substr(i, 2), nullptr, 16)));
    }
  }
  return bytes;
}

}  // namespace updater_side
