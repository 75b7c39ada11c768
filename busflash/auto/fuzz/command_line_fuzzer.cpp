// The updater's command line and busflash-cli's options from arbitrary
// argument lists: the bytes split at NUL into arguments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "busflash/auto/cli_arguments.h"
#include "busflash/auto/command_line.h"

// Each broken rule ends in abort, which the fuzzer records as a crash; returning 0 means the input
// was handled.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One empty argument is there from the start, so back() is valid for the first byte. The bytes
  // "a", NUL, "b" give two arguments, and a NUL at the end gives an empty last one.
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back().push_back(static_cast<char>(data[i]));
    }
  }
  // An empty input stands for no arguments at all, not for one empty argument.
  if (size == 0) arguments.clear();

  const busflash::Command_Line line = busflash::Read_Command_Line(arguments);
  if (line.Do_Firmware_Read_Back && !line.Do_Firmware_Write) std::abort();
  if (line.Do_Project_Read_Back && !line.Do_Project_Write) std::abort();
  // Auto mode must be on exactly when there is at least one argument.
  if (line.Auto_Mode != !arguments.empty()) std::abort();

  const auto parsed = busflash::Parse_Cli_Arguments(arguments);
  if (parsed.ok()) {
    if (parsed->time_scale <= 0 || parsed->max_tries < 0) std::abort();
    const bool run = parsed->action == busflash::Cli_Action::kRun;
    if (run && (parsed->updater_arguments.empty() ||
                parsed->updater_arguments.size() > busflash::kUpdaterArgumentCount)) {
      std::abort();
    }
    (void)busflash::Read_Command_Line(parsed->updater_arguments);
    const bool single =
        !run && parsed->action != busflash::Cli_Action::kHelp && parsed->action != busflash::Cli_Action::kListPorts;
    // A single operation carries its own index, 0 to 11, and must leave the updater's argument
    // list empty.
    if (single && (parsed->index < 0 || parsed->index > 11 || !parsed->updater_arguments.empty())) std::abort();
  }
  return 0;
}
