#pragma once
// busflash-cli's command line: the updater's eight arguments with its own
// options around them, or one of the single operations.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/updater_contract.h"

namespace busflash {

inline constexpr int kDefaultMaxTries = 50;
// The updater's command line has eight arguments.
inline constexpr std::size_t kUpdaterArgumentCount = common::updater::kArgumentCount;
// --time-scale: beyond these the pauses are either no pauses at all or
// hours long; neither is a test of anything.
inline constexpr double kMinTimeScale = 0.001;
inline constexpr double kMaxTimeScale = 1000;
// listen --seconds: its default, and at most a day.
inline constexpr int kDefaultListenSeconds = 5;
inline constexpr int kMaxListenSeconds = 86400;

enum class Cli_Action {
  // The eight arguments: the update.
  kRun,
  kHelp,
  kListPorts,
  // The single operations.
  kIdentify,
  kReadProject,
  kReadFirmware,
  kGoToApplication,
  kBoot,
  // Listening to the bus; no converter operation.
  kListen,
};

// A single operation as its first argument names it.
struct Subcommand {
  Cli_Action action;
  std::string_view name;
  // It takes FILE after PORT INDEX.
  bool takes_file;
  // Its one line in the help, after the name.
  std::string_view summary;
  // The options of its own, for its usage line.
  std::string_view options = {};
};

inline constexpr std::array<Subcommand, 6> kSubcommands = {{
    {Cli_Action::kIdentify, "identify", false, "bit rate, protection word, project header, firmware info", "[--json]"},
    {Cli_Action::kReadProject, "read-project", true, "the 4096-byte configuration image into FILE"},
    {Cli_Action::kReadFirmware, "read-firmware", true, "the firmware its firmware information describes into FILE"},
    {Cli_Action::kGoToApplication, "go-to-application", false, "send the converter to its application"},
    {Cli_Action::kBoot, "boot", false, "leave the converter in its boot-loader"},
    {Cli_Action::kListen, "listen", false, "what the other nodes send, per identifier; sends nothing",
     "[--seconds S] [--json]"},
}};

struct Cli_Arguments {
  Cli_Action action = Cli_Action::kRun;
  // kRun: the updater's arguments, in order; missing ones are read as empty.
  std::vector<std::string> updater_arguments;
  // The single operations: the port argument, the bit-rate index (0
  // searches) and FILE of those that take one.
  std::string port;
  std::int32_t index = 0;
  std::string file;
  // identify, listen: one JSON object on stdout.
  bool json = false;
  // listen: how long.
  int listen_seconds = kDefaultListenSeconds;
  // Neither read nor keep the bit rate last found on the port.
  bool no_memory = false;
  int max_tries = kDefaultMaxTries;
  double time_scale = 1.0;
};

// Options are recognised by their exact names anywhere before "--"; every
// other argument, "-1" included, is an argument. A first argument that is a
// subcommand's name makes the line that single operation. The error is a
// usage error's text.
common::Result<Cli_Arguments> Parse_Cli_Arguments(std::span<const std::string> arguments);

}  // namespace busflash
