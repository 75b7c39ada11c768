#pragma once
// The manual tool's texts and its firmware write: what the user types
// turned into values for the session, the converter's answers turned into
// what the window shows, and the firmware write with its read-back. The
// window only collects the texts, runs the session's operations off its
// own thread and shows what they return.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "busflash/auto/converter_session.h"

namespace busflash {

// --- Protection word ---------------------------------------------------

// What the window shows for a reading: "OK " and the word in 8 upper-case
// digits, or "NO"; nothing for a word that was not read (the label keeps
// its text).
std::optional<std::string> Protection_Text(const Protection_Reading& reading);

// The word and whether it is accepted, as the search shows it at once:
// "0x00000048 (accepted)", "0x00001234 (not accepted)", "not read".
std::string Protection_Verdict_Text(const Protection_Reading& reading);

// The typed word; nothing when the text is no integer (decimal, or
// hexadecimal after "$", "0x" or "x").
std::optional<std::uint32_t> Typed_Protection_Word(std::string_view text);

// --- Project header ----------------------------------------------------

// The three typed values; nothing when one of the texts is no integer.
std::optional<Project_Header> Typed_Project_Header(std::string_view can0_bit_rate, std::string_view can1_bit_rate,
                                                   std::string_view board);

// One of the entries "5000" to "1000000" of the bit-rate lists.
bool Listed_Bit_Rate(std::uint32_t bit_rate);

// "Project readed correctly", "Project error - Error Baud CAN 1 ", or
// "Error on Read Project data" and why.
std::string Header_Status_Text(const Update_Result<Project_Header>& read);
// "Project header written", or "Error on Write Project header" and why.
std::string Header_Write_Text(const Update_Status& written);
// The board identifier as the window shows it: "0x" and at least two
// upper-case digits.
std::string Board_Text(std::uint32_t board);

inline constexpr std::string_view kReadingProjectText = "Reading project...";

// --- Firmware ----------------------------------------------------------

// The firmware file the manual write sends from `master_folder`; nothing
// when it is not there, and the user is to pick one.
std::optional<std::filesystem::path> Expected_Manual_Firmware(const std::filesystem::path& master_folder);

struct Firmware_Result {
  // Nothing when the firmware went through (and read back equal).
  std::optional<Failure> failure;
  // The failure came once the read-back had started.
  bool reading = false;
  // The converter is left in its boot-loader with the firmware incomplete
  // (Converter_Session::Left_In_Boot_Loader).
  std::optional<std::string> left_in_boot_loader;
};

struct Firmware_Watch {
  // A step has started: the window shows its text and starts its progress.
  std::function<void(Area_Update::Step step)> step;
  std::function<void(int position)> progress;
};

// Writes `firmware` into the firmware area, then the firmware information,
// then, with `read_back`, reads it back and compares. A step that did not
// complete ends the operation there: the information of a firmware that
// did not arrive is never written, and "Update Done" means what it says.
Firmware_Result Write_Firmware(Converter_Session& session, const std::filesystem::path& firmware, bool read_back,
                               const Firmware_Watch& watch = {});

// "Write Firmware", "Read Firmware".
std::string_view Firmware_Step_Text(Area_Update::Step step);
// "Update Done", or "Error in Write Firmware", "Error in Read Firmware" or
// "Error after read", why, and the state the converter is left in.
std::string Firmware_Result_Text(const Firmware_Result& result);

}  // namespace busflash
