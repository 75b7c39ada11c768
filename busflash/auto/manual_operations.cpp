#include "busflash/auto/manual_operations.h"

#include <algorithm>

#include "busflash/auto/read_back_names.h"
#include "busflash/auto/transfers.h"
#include "busflash/boot/protection.h"
#include "busflash/channel/hex_text.h"
#include "common/text_to_int.h"
#include "common/updater_contract.h"

namespace busflash {
namespace {

void Store_Little_Endian(std::uint8_t* to, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) to[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t Little_Endian(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::optional<std::uint32_t> Typed_Integer(std::string_view text) {
  const std::optional<std::int32_t> value = common::Parse_Int32(text);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// One of the entries "5000" to "1000000" of the bit-rate lists.
bool Listed_Bit_Rate(std::uint32_t bit_rate) {
  const auto& choices = common::updater::kBitRateChoices;
  return std::any_of(choices.begin() + 1, choices.end(),
                     [bit_rate](const auto& choice) { return choice.list_text == std::to_string(bit_rate); });
}

Write_Outcome Write_Memory(TUSB_CAN& worker, Memory_Kind kind, std::span<const std::uint8_t> data) {
  if (worker.Start_Memory_Write(kind, data) != Start_Result::kStarted) return Write_Outcome::kNotStarted;
  worker.Wait_Idle(kWaitForever);
  return worker.Last_Operation().Succeeded() ? Write_Outcome::kWritten : Write_Outcome::kNotAcknowledged;
}

}  // namespace

Protection_Reading Read_Protection(TUSB_CAN& worker) {
  if (worker.Start_Protection_Read() != Start_Result::kStarted) return {};
  worker.Wait_Idle(kWaitForever);
  if (!worker.Last_Operation().Succeeded()) return {};
  const auto word = static_cast<std::uint32_t>(worker.Protection_Word());
  return {Protection_Accepted(word) ? Protection_Reading::Verdict::kAccepted : Protection_Reading::Verdict::kRejected,
          word};
}

std::optional<std::string> Protection_Text(const Protection_Reading& reading) {
  switch (reading.verdict) {
    case Protection_Reading::Verdict::kAccepted:
      return "OK " + Hex_Text(reading.word, 8);
    case Protection_Reading::Verdict::kRejected:
      return "NO";
    case Protection_Reading::Verdict::kNotRead:
      break;
  }
  return std::nullopt;
}

std::optional<std::array<std::uint8_t, 4>> Encode_Protection_Word(std::string_view text) {
  const std::optional<std::uint32_t> word = Typed_Integer(text);
  if (!word) return std::nullopt;
  // The protection word travels most significant byte first.
  return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(*word >> 24), static_cast<std::uint8_t>(*word >> 16),
                                     static_cast<std::uint8_t>(*word >> 8), static_cast<std::uint8_t>(*word)};
}

Write_Outcome Write_Protection(TUSB_CAN& worker, std::string_view text) {
  const std::optional<std::array<std::uint8_t, 4>> bytes = Encode_Protection_Word(text);
  if (!bytes) return Write_Outcome::kNotANumber;
  return Write_Memory(worker, Memory_Kind::kProtectionWord, *bytes);
}

std::optional<std::array<std::uint8_t, 16>> Pack_Project_Header(std::string_view can0_bit_rate,
                                                                std::string_view can1_bit_rate,
                                                                std::string_view board) {
  const std::optional<std::uint32_t> values[] = {Typed_Integer(can0_bit_rate), Typed_Integer(can1_bit_rate),
                                                 Typed_Integer(board)};
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!values[i]) return std::nullopt;
    Store_Little_Endian(&bytes[4 * i], *values[i]);
  }
  return bytes;
}

Project_Header Unpack_Project_Header(const std::array<std::uint8_t, 16>& bytes) {
  return {Little_Endian(&bytes[0]), Little_Endian(&bytes[4]), Little_Endian(&bytes[8])};
}

Write_Outcome Write_Project_Header(TUSB_CAN& worker, std::string_view can0_bit_rate, std::string_view can1_bit_rate,
                                   std::string_view board) {
  const std::optional<std::array<std::uint8_t, 16>> bytes = Pack_Project_Header(can0_bit_rate, can1_bit_rate, board);
  if (!bytes) return Write_Outcome::kNotANumber;
  return Write_Memory(worker, Memory_Kind::kProjectHeader, *bytes);
}

Header_Reading Read_Project_Header(TUSB_CAN& worker) {
  Header_Reading reading;
  if (worker.Start_Header_Read() != Start_Result::kStarted) return reading;
  worker.Wait_Idle(kWaitForever);
  if (!worker.Last_Operation().Succeeded()) return reading;
  reading.read = true;
  reading.header = Unpack_Project_Header(worker.Project_Header());
  reading.can0_listed = Listed_Bit_Rate(reading.header.can0_bit_rate);
  reading.can1_listed = Listed_Bit_Rate(reading.header.can1_bit_rate);
  return reading;
}

std::string Header_Status_Text(const Header_Reading& reading) {
  if (!reading.read) return "Error on Read Project data";
  std::string errors;
  if (!reading.can0_listed) errors += "Error Baud CAN 0 ";
  if (!reading.can1_listed) errors += "Error Baud CAN 1 ";
  return errors.empty() ? "Project readed correctly" : "Project error - " + errors;
}

std::string Board_Text(std::uint32_t board) {
  std::string digits = Hex_Text(board, 8);
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 2));
  return "0x" + digits;
}

Firmware_Outcome Write_Firmware(TUSB_CAN& worker, const std::filesystem::path& firmware, bool read_back,
                                std::chrono::microseconds information_pause, const Firmware_Watch& watch) {
  auto announce = [&watch](Firmware_Step step) {
    return Transfer_Watch{[&watch, step] {
                            if (watch.step) watch.step(step);
                          },
                          {}};
  };
  std::uint32_t size = 0;
  if (!Write_File_To_Area(worker, Area::kFirmware, firmware, size, announce(Firmware_Step::kWriting)).done) {
    return Firmware_Outcome::kWriteError;
  }
  if (!Write_Firmware_Information(worker, information_pause).done) return Firmware_Outcome::kWriteError;
  if (!read_back) return Firmware_Outcome::kDone;
  std::string message;
  switch (Read_Back_And_Compare(worker, Area::kFirmware, firmware, size, Manual_Read_Back_Name(firmware, Time_Stamp()),
                                announce(Firmware_Step::kReading), message)) {
    case Read_Back_Result::kEqual:
      return Firmware_Outcome::kDone;
    case Read_Back_Result::kDifferent:
      return Firmware_Outcome::kReadBackDiffers;
    case Read_Back_Result::kFailed:
      break;
  }
  return Firmware_Outcome::kReadError;
}

std::string_view Firmware_Step_Text(Firmware_Step step) {
  return step == Firmware_Step::kWriting ? "Write Firmware" : "Read Firmware";
}

std::string_view Firmware_Outcome_Text(Firmware_Outcome outcome) {
  switch (outcome) {
    case Firmware_Outcome::kDone:
      return "Update Done";
    case Firmware_Outcome::kWriteError:
      return "Error in Write Firmware";
    case Firmware_Outcome::kReadError:
      return "Error in Read Firmware";
    case Firmware_Outcome::kReadBackDiffers:
      break;
  }
  return "Error after read";
}

std::filesystem::path Manual_Read_Back_Name(const std::filesystem::path& firmware, const std::string& stamp) {
  return firmware.parent_path() / (firmware.stem().string() + stamp + std::string(kReadBackExtension));
}

}  // namespace busflash
