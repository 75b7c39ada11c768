#include "busflash/boot/boot_protocol.h"

#include <array>

namespace busflash {
namespace {

constexpr std::array<std::uint32_t, 12> kBitRates = {250000, 250000, 250000, 20000,  50000,  62500,
                                                      100000, 125000, 250000, 500000, 800000, 1000000};
constexpr std::uint32_t kOtherIndexBitRate = 250000;

int Hex_Value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Cut_After_Record_Start(std::string_view text) {
  const auto at = text.find("PR=");
  if (at != std::string_view::npos) return std::string(text.substr(at + 3));
  return text.size() > 2 ? std::string(text.substr(2)) : std::string();
}

}  // namespace

std::uint32_t Bit_Rate_Of_Index(std::int32_t index) {
  if (index < 0 || index >= static_cast<std::int32_t>(kBitRates.size())) return kOtherIndexBitRate;
  return kBitRates[static_cast<std::size_t>(index)];
}

std::string Read_Request(std::uint32_t header, std::uint32_t address, std::uint32_t count) {
  return Hex_Text(header, 2) + Hex_Text(address, 6) + Hex_Text(kReadCommand, 2) + Hex_Text(count, 4);
}

std::string Write_Request(std::uint32_t header, std::uint32_t address, std::uint8_t command,
                          std::span<const std::uint8_t> data) {
  std::string text = Hex_Text(header, 2) + Hex_Text(address, 6) + Hex_Text(command, 2) +
                     Hex_Text(static_cast<std::uint32_t>(data.size()), 4);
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
  return {b(3), b(2), b(1), b(0), b(7), b(6), b(5), b(4)};
}

std::string Frame_Text_Of_Data(const Frame_Data& d) {
  auto c = [&](std::size_t i) { return static_cast<char>(d[i]); };
  return {c(3), c(2), c(1), c(0), c(7), c(6), c(5), c(4)};
}

std::string End_Frame_Text(int message_length) {
  const int n = message_length % 1000;
  return {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10),
          '0', '0', '0', '0', '0'};
}

std::optional<Frame_Data> Decode_Data_Field(std::string_view data) {
  if (data.size() != 16) return std::nullopt;
  Frame_Data bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = Hex_Value(data[2 * i]);
    const int low = Hex_Value(data[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return bytes;
}

bool Converter_Answered(std::string_view settled) {
  if (settled.find("PR=") == std::string_view::npos) return false;
  const std::string once = Cut_After_Record_Start(settled);
  const std::string twice = Cut_After_Record_Start(once);
  return std::string_view(twice).starts_with(kReplyIdentifier);
}

}  // namespace busflash
