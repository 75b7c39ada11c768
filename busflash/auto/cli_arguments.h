#pragma once
// busflash-cli's own options around the updater's eight arguments.
#include <span>
#include <string>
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

struct Cli_Arguments {
  enum class Action { kRun, kHelp, kListPorts };
  Action action = Action::kRun;
  // The updater's arguments, in order; missing ones are read as empty.
  std::vector<std::string> updater_arguments;
  int max_tries = kDefaultMaxTries;
  double time_scale = 1.0;
};

// Options are recognised by their exact names anywhere before "--"; every
// other argument, "-1" included, is one of the updater's arguments. The
// error is a usage error's text.
common::Result<Cli_Arguments> Parse_Cli_Arguments(std::span<const std::string> arguments);

}  // namespace busflash
