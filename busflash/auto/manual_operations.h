#pragma once
// The manual tool's operations with a connected converter: the protection
// word, the project header and the firmware write with its read-back. The
// window only collects the texts the user typed, runs these off its own
// thread and shows what they return.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "busflash/boot/usb_can.h"

namespace busflash {

// --- Protection word ---------------------------------------------------

struct Protection_Reading {
  enum class Verdict { kAccepted, kRejected, kNotRead };
  Verdict verdict = Verdict::kNotRead;
  std::uint32_t word = 0;
};

// Reads the protection word and judges it with Protection_Accepted.
Protection_Reading Read_Protection(TUSB_CAN& worker);
// What the window shows for a reading: "OK " and the word in 8 upper-case
// digits, or "NO"; nothing for a word that was not read (the label keeps
// its text).
std::optional<std::string> Protection_Text(const Protection_Reading& reading);

// The typed word as it is written, most significant byte first; nothing
// when the text is no integer (decimal, or hexadecimal after "$", "0x" or
// "x").
std::optional<std::array<std::uint8_t, 4>> Encode_Protection_Word(std::string_view text);

enum class Write_Outcome {
  kWritten,
  // A typed text is no integer; nothing was sent.
  kNotANumber,
  // The worker was busy or the write was refused; nothing was sent.
  kNotStarted,
  // Sent, but not acknowledged (or the port failed, or it was stopped).
  kNotAcknowledged,
};

Write_Outcome Write_Protection(TUSB_CAN& worker, std::string_view text);

// --- Project header ----------------------------------------------------

struct Project_Header {
  std::uint32_t can0_bit_rate = 0;
  std::uint32_t can1_bit_rate = 0;
  std::uint32_t board = 0;
};

// The 16 header bytes: the three values least significant byte first, then
// four zero bytes; nothing when one of the texts is no integer.
std::optional<std::array<std::uint8_t, 16>> Pack_Project_Header(std::string_view can0_bit_rate,
                                                                std::string_view can1_bit_rate,
                                                                std::string_view board);
Project_Header Unpack_Project_Header(const std::array<std::uint8_t, 16>& bytes);

Write_Outcome Write_Project_Header(TUSB_CAN& worker, std::string_view can0_bit_rate, std::string_view can1_bit_rate,
                                   std::string_view board);

struct Header_Reading {
  bool read = false;
  Project_Header header;
  // The bit rate is an entry of the bit-rate lists ("5000" to "1000000").
  bool can0_listed = false;
  bool can1_listed = false;
};

Header_Reading Read_Project_Header(TUSB_CAN& worker);
// "Project readed correctly", "Project error - Error Baud CAN 1 ", or
// "Error on Read Project data".
std::string Header_Status_Text(const Header_Reading& reading);
// The board identifier as the window shows it: "0x" and at least two
// upper-case digits.
std::string Board_Text(std::uint32_t board);

inline constexpr std::string_view kReadingProjectText = "Reading project...";

// --- Firmware ----------------------------------------------------------

enum class Firmware_Step { kWriting, kReading };
enum class Firmware_Outcome { kDone, kWriteError, kReadError, kReadBackDiffers };

struct Firmware_Watch {
  // A step has started: the window shows its text and starts its progress.
  std::function<void(Firmware_Step step)> step;
};

// Writes `firmware` into the firmware area, then the firmware information
// (waiting `information_pause` for the converter to store it), then, with
// `read_back`, reads it back beside the file and compares. A step that did
// not start or did not complete ends the operation there: the information
// of a firmware that did not arrive is never written, and "Update Done"
// means what it says.
Firmware_Outcome Write_Firmware(TUSB_CAN& worker, const std::filesystem::path& firmware, bool read_back,
                                std::chrono::microseconds information_pause, const Firmware_Watch& watch);

// "Write Firmware", "Read Firmware".
std::string_view Firmware_Step_Text(Firmware_Step step);
// "Update Done", "Error in Write Firmware", "Error in Read Firmware", "Error
// after read".
std::string_view Firmware_Outcome_Text(Firmware_Outcome outcome);

// The manual read-back copy: the firmware file's name without its
// extension, the time stamp and ".b79", beside the firmware file.
std::filesystem::path Manual_Read_Back_Name(const std::filesystem::path& firmware, const std::string& stamp);

}  // namespace busflash
