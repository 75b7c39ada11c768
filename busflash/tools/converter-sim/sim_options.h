#pragma once
// The command line of converter-sim.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "converter_sim.h"

namespace busflash::sim {

struct Area_Dump {
  const Memory_Area* area = nullptr;
  std::filesystem::path file;
};

struct Sim_Options {
  Sim_Settings settings;
  // The converter on this SocketCAN interface instead of behind an adapter
  // on a pseudo-terminal.
  std::optional<std::string> can_interface;
  // Files whose bytes the converter holds from the start (Load_Presets
  // reads them into settings).
  std::optional<std::filesystem::path> preset_firmware;
  std::optional<std::filesystem::path> preset_project;
  std::optional<std::filesystem::path> memory_out;
  std::vector<Area_Dump> dumps;
  int reply_delay_ms = 2;
  bool quiet = false;
  bool strict = false;
  bool help = false;
};

// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitViolations = 3;

common::Result<Sim_Options> Parse_Sim_Options(const std::vector<std::string>& arguments);

// Reads the preset files into the converter's settings; the error names the
// file.
common::Status Load_Presets(Sim_Options& options);

std::string Usage_Text();

}  // namespace busflash::sim
