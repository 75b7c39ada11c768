/*
 * Turns requests into hexadecimal text and that text into eight-byte CAN frames, and looks up
 * memory areas and bit rates. A request text is cut into eights for Frame_Data_Of_Text, and
 * End_Frame_Text gives its length; Frame_Text_Of_Data undoes the byte order for replies. No
 * function keeps state, so calls may come in any order.
 */
#include "busflash/boot/boot_protocol.h"

#include <array>

#include "busflash/channel/hex_text.h"
#include "common/updater_contract.h"

namespace busflash {

std::uint32_t Bit_Rate_Of_Index(std::int32_t index) {
  const auto& choices = common::updater::kBitRateChoices;
  // The sign test must come before the cast to size_t, which would turn -1 into a huge index.
  if (index < 0 || index >= static_cast<std::int32_t>(choices.size())) return common::updater::kOtherIndexBitRate;
  return choices[static_cast<std::size_t>(index)].bus_rate;
}

std::uint32_t Area_Address(Area area) { return area == Area::kFirmware ? kFirmwareAddress : kProjectAddress; }

std::uint32_t Area_End(Area area) { return area == Area::kFirmware ? kFirmwareAreaEnd : kProjectAreaEnd; }

// The project area has 0x10800 = 67584 bytes, or 1056 blocks. A file of 67583 bytes takes 67583 /
// 64 + 1 = 1056 blocks; one byte more would take 1057.
std::uint32_t Largest_File(Area area) {
  // (size / 64 + 1) blocks of 64 bytes must fit the area, whose size is a
  // multiple of 64.
  return Area_End(area) - Area_Address(area) - 1;
}

const char* Area_Name(Area area) { return area == Area::kFirmware ? "firmware" : "project"; }

std::string Hex_Address(std::uint32_t address) { return "0x" + Hex_Text(address, 5); }

// Indexes 1 and 2 are left out, so 250000 gives 8 although index 1 has that rate too.
std::optional<std::int32_t> Search_Index_Of(std::uint32_t bit_rate) {
  for (std::int32_t i = kFirstSearchIndex; i <= kLastSearchIndex; ++i) {
    if (Bit_Rate_Of_Index(i) == bit_rate) return i;
  }
  return std::nullopt;
}

std::string Read_Request(std::uint32_t header, std::uint32_t address, std::uint32_t count) {
  return Hex_Text(header, 2) + Hex_Text(address, 6) + Hex_Text(kReadCommand, 2) + Hex_Text(count, 4);
}

std::string Write_Request(std::uint32_t header, std::uint32_t address, std::uint8_t command,
                          std::span<const std::uint8_t> data) {
  std::string text = Hex_Text(header, 2) + Hex_Text(address, 6) + Hex_Text(command, 2) +
                     Hex_Text(static_cast<std::uint32_t>(data.size()), 4);
  // Covers the data bytes alone, not header, address or count; without data it stays 0.
  std::uint8_t check = 0;
  for (std::uint8_t byte : data) {
    text += Hex_Text(byte, 2);
    check ^= byte;
  }
  return text + Hex_Text(check, 2);
}

std::string Command_Request(std::uint32_t header, std::uint8_t command) {
  return Hex_Text(header, 2) + Hex_Text(0, 6) + Hex_Text(command, 2) + Hex_Text(0, 4);
}

Frame_Data Frame_Data_Of_Text(std::string_view text) {
  std::array<char, 8> t{};
  t.fill('0');
  for (std::size_t i = 0; i < t.size() && i < text.size(); ++i) t[i] = text[i];
  auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(t[i]); };
  // Each half is reversed, so "12345678" travels as "43218765".
  return {b(3), b(2), b(1), b(0), b(7), b(6), b(5), b(4)};
}

std::string Frame_Text_Of_Data(const Frame_Data& d) {
  auto c = [&](std::size_t i) { return static_cast<char>(d[i]); };
  return {c(3), c(2), c(1), c(0), c(7), c(6), c(5), c(4)};
}

std::string End_Frame_Text(int message_length) {
  // Keeps the hundreds to one digit: 14 gives "014", 144 gives "144".
  const int n = message_length % 1000;
  return {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10),
          '0', '0', '0', '0', '0'};
}

bool Converter_Answered(const std::vector<Can_Frame>& answer) {
  // The size test guards answer[1]; what the first frame holds does not matter.
  return answer.size() >= 2 && Comes_From(answer[1], kBootIdentifier);
}

}  // namespace busflash
