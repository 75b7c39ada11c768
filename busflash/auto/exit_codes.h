/*
 * Declares the mapping from a run's outcome to its exit code and holds the table that puts each
 * code into words. The mapping and the table are separate, so a code newly returned by the
 * function also needs a row here before the help can explain it.
 */
#pragma once
// The exit code of busflash-cli, and of the updater's window started with
// the eight arguments, for how a run ended, and what each code means.
#include <array>
#include <string_view>

#include "busflash/auto/auto_sequence.h"
#include "common/updater_contract.h"

namespace busflash {

int Exit_Code_Of(Auto_Outcome outcome);

// The text is only a view, so it must point at storage that outlives the table, as string literals
// do.
struct Exit_Code_Meaning {
  int code;
  std::string_view meaning;
};

// The help prints the rows in this order. The row count is part of the type, so it has to change
// along with the rows.
inline constexpr std::array<Exit_Code_Meaning, 9> kExitCodeMeanings = {{
    {common::updater::exit_code::kOk, "converter found, protection accepted, every requested step OK"},
    {common::updater::exit_code::kUsage,
     "usage error, neither FW nor PW requested, or a bit rate the interface cannot set"},
    {common::updater::exit_code::kPort,
     "no port chosen, the port did not open, no adapter answers on it, or it failed outside a transfer"},
    {common::updater::exit_code::kNotFound, "converter not found"},
    {common::updater::exit_code::kProtection, "protection word not accepted"},
    {common::updater::exit_code::kFileMissing,
     "firmware or project file missing, a file that cannot be read for the comparison, or FILE that cannot be "
     "written"},
    {common::updater::exit_code::kTransfer,
     "write or read error (file refused: no regular file, empty or too large; block failed too often; port lost; "
     "firmware information that describes no firmware)"},
    {common::updater::exit_code::kReadBack, "read-back differs from the file"},
    {common::updater::exit_code::kInterrupted, "interrupted"},
}};

}  // namespace busflash
