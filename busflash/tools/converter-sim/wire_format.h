#pragma once
// The texts on the simulated wire: upper-case hexadecimal fields, CAN frames,
// the swapped character order of frame text, and the adapter's "PR=" records.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace busflash::sim {

// The identifier as the dialogue writes it: bit 29 marks an extended frame.
struct Can_Frame {
  std::uint32_t id = 0;
  std::array<std::uint8_t, 8> data{};
  // The dialogue's frames carry 8 bytes; other nodes' frames (bus traffic)
  // may carry fewer, or be remote frames that carry none.
  std::uint8_t length = 8;
  bool remote = false;
};

inline constexpr std::uint32_t kExtendedMark = 0x20000000;

// Identifiers of the boot dialogue.
inline constexpr std::uint32_t kPreambleId = 0x2FFFFFFF;
inline constexpr std::uint32_t kBootId = 0x220559FF;
inline constexpr std::uint32_t kMessageFirstId = 0x22055000;
inline constexpr std::uint32_t kEndFrameId = 0x220559FE;

// True when every character is one of 0-9 A-F; lower case does not count,
// because the updater is bound to send upper case only.
bool Is_Upper_Hex(std::string_view text);

// Value of a run of upper-case hexadecimal digits (at most 8); nullopt when a
// character is not one.
std::optional<std::uint32_t> Upper_Hex_Value(std::string_view text);

std::string Hex_Text(std::uint32_t value, int digits);

// Eight characters of message text t0..t7 travel as the data bytes
// t3 t2 t1 t0 t7 t6 t5 t4; the same swap maps data bytes back to text.
std::array<std::uint8_t, 8> Frame_Text_To_Data(std::string_view text);
std::string Data_To_Frame_Text(const std::array<std::uint8_t, 8>& data);

// "PR=" + 8 identifier digits + blank + 16 data digits + CR LF.
std::string Reception_Record(const Can_Frame& frame);

// A line as it can be shown in one log line: control and non-ASCII bytes as
// \xNN, cut after `limit` characters.
std::string Printable(std::string_view bytes, std::size_t limit = 80);

}  // namespace busflash::sim
