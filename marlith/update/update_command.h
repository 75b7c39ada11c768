#pragma once
// The update dialog's choices and the command line of the updater built from
// them. The updater is started with an argument list; the single-line form
// exists only to be shown.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "marlith/workspace/workspace_state.h"

namespace marlith {

// Entries of the bit-rate list; the entry's index is what the updater gets.
inline constexpr std::array<std::string_view, 12> kUpdateBaudRates = {
    "Search Baudrate", "5000",   "10000",  "20000",  "50000",  "62500",
    "100000",          "125000", "250000", "500000", "800000", "1000000",
};

// Entries of the update option list.
inline constexpr int kOptionFirmwareAndConfiguration = 0;
inline constexpr int kOptionFirmware = 1;
inline constexpr int kOptionConfiguration = 2;
inline constexpr int kUpdateOptionCount = 3;
// Text index of each option's entry, in option order.
inline constexpr std::array<int, kUpdateOptionCount> kUpdateOptionTexts = {1615, 1616, 1617};

inline constexpr std::string_view kUpdaterProgram = "busflash";
inline constexpr std::string_view kFirmwareImageName = "sim52830.sim";
// The configuration image, relative to the configuration folder.
inline constexpr std::string_view kImageRelativePath = "bin/bank1.bin";

// The four operation codes in their fixed order (firmware write, firmware
// read-back, configuration write, configuration read-back), each two letters
// and a blank; "NO " for an operation not requested. An option outside 0..2
// gives no codes at all.
std::array<std::string_view, 4> Update_Option_Codes(int option, bool read_back);

// `line` with the four codes appended; unchanged for an option outside 0..2.
std::string Update_Options(std::string line, int option, bool read_back);

struct Updater_Command {
  std::filesystem::path program;
  // Always eight: port, bit-rate index, four codes without blanks, firmware
  // file, configuration image. An empty port stays an empty argument, so the
  // others never shift.
  std::vector<std::string> arguments;
  // The single-line form with quoted paths, for showing only.
  std::string display_line;
};

Updater_Command Build_Updater_Command(const Workspace_State& state, const std::string& port,
                                      int baud_index, int option, bool read_back);

}  // namespace marlith
