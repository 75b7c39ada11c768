#pragma once
// The update dialog's choices and the command line of the updater built from
// them. The updater is started with an argument list; the single-line form
// exists only to be shown.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/updater_contract.h"
#include "marlith/workspace/workspace_state.h"

namespace marlith {

// The bit-rate list and the files of the update are the updater's contract.
using common::updater::kFirmwareImageName;

// Entries of the bit-rate list; the entry's index is what the updater gets.
inline constexpr std::array<std::string_view, common::updater::kBitRateChoices.size()> kUpdateBaudRates = [] {
  std::array<std::string_view, common::updater::kBitRateChoices.size()> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = common::updater::kBitRateChoices[i].list_text;
  return texts;
}();

// Entries of the update option list.
inline constexpr int kOptionFirmwareAndConfiguration = 0;
inline constexpr int kOptionFirmware = 1;
inline constexpr int kOptionConfiguration = 2;
inline constexpr int kUpdateOptionCount = 3;
// Text index of each option's entry, in option order.
inline constexpr std::array<int, kUpdateOptionCount> kUpdateOptionTexts = {1615, 1616, 1617};


// The four operation codes in their fixed order (firmware write, firmware
// read-back, configuration write, configuration read-back), each two letters
// and a blank; "NO " for an operation not requested. An option outside 0..2
// gives no codes at all.
std::array<std::string_view, 4> Update_Option_Codes(int option, bool read_back);

// Whether `option` writes firmware.
bool Writes_Firmware(int option);

// `line` with the four codes appended; unchanged for an option outside 0..2.
std::string Update_Options(std::string line, int option, bool read_back);

struct Updater_Command {
  std::filesystem::path program;
  // Set in the updater's environment on top of ours, each "NAME=value".
  std::vector<std::string> environment;
  // Always eight: port, bit-rate index, four codes without blanks, firmware
  // file, configuration image. An empty port stays an empty argument, so the
  // others never shift.
  std::vector<std::string> arguments;
  // The single-line form with quoted paths, for showing only.
  std::string display_line;
  // Only the configuration is written, no firmware.
  bool configuration_only = false;
};

// The firmware image the update sends unless the user chose another: the
// workspace's MASTER folder's.
std::filesystem::path Firmware_File(const Workspace_State& state);

// `firmware`, when `option` writes firmware and that image is not there: the
// updater would otherwise search the converter for minutes before saying
// so. Nothing for an option without firmware or an image in place.
std::optional<std::filesystem::path> Missing_Firmware_File(const std::filesystem::path& firmware, int option);

// The option that does what `option` does without the firmware: the
// configuration alone for firmware and configuration; nothing for an option
// that writes firmware only, or none.
std::optional<int> Without_Firmware(int option);

// `configured_bit_rate`: the CAN bit rate of the configuration being
// written (bit/s); the updater's search tries it early. `firmware`: the
// image the user chose, argument 7; without one, Firmware_File.
Updater_Command Build_Updater_Command(const Workspace_State& state, const std::string& port, int baud_index, int option,
                                      bool read_back, std::optional<std::uint32_t> configured_bit_rate = std::nullopt,
                                      const std::optional<std::filesystem::path>& firmware = std::nullopt);

}  // namespace marlith
