#pragma once
// How a run of the updater fails, as one table that both programs read. A
// row per kind of failure gives the exit code that busflash-cli (and the
// updater's window started with the eight arguments) ends with, what the
// updater's status rows show, the exit code's line in busflash-cli --help
// and the text with which the configurator's "Last update" line names the
// cause. Several kinds share one exit code, and with it one help line and
// one text: they share one Exit_Class. Adding a kind of failure is adding a
// row.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/updater_contract.h"

namespace common::updater {

// Codes of the updater's three status rows: start, firmware, project.
inline constexpr int kInitWaiting = 0;
inline constexpr int kInitOk = 1;
inline constexpr int kInitNotFound = 2;
inline constexpr int kInitProtection = 3;
inline constexpr int kRowNotUsed = 0;
inline constexpr int kRowWaiting = 1;
inline constexpr int kRowOk = 2;
inline constexpr int kRowWriting = 3;
inline constexpr int kRowReading = 4;
inline constexpr int kRowError = 5;
inline constexpr int kRowReadBackError = 6;
inline constexpr int kRowFileMissing = 7;
inline constexpr int kRowFirmwareProtection = 8;  // firmware row only
inline constexpr int kRowProjectProtection = 9;   // project row only
// A failure leaves the row as it is.
inline constexpr int kRowKept = -1;

enum class Failure_Kind {
  // The command line is not understood.
  kUsage,
  // Neither the firmware nor the project write was requested; nothing ran.
  kNothingRequested,
  // The interface cannot set the bit rate asked for; nothing was sent.
  kBitRateRefused,
  // The port argument names no port, the port did not open, nothing answers
  // on it, or it failed outside a transfer.
  kPort,
  kNotFound,
  // The protection word was not accepted, or could not be read.
  kProtection,
  kFileMissing,
  // A file that a read goes into cannot be written.
  kFileUnwritable,
  // The file to write is no regular file, cannot be read, is empty or too
  // large for its area. Nothing of it was sent.
  kFileRefused,
  // A block or a single request failed as often as it may.
  kTransfer,
  // The port failed during a transfer.
  kPortLost,
  // What the converter holds describes no area it could have come from
  // (firmware information outside the firmware area). Nothing was read.
  kOutOfArea,
  kReadBackDiffers,
  // The user stopped the run (Ctrl-C, the window closed).
  kStopped,
};

// The updater's one failure: its kind, and what failed in words for the
// user (the port, interface, file, address or figures concerned).
struct Failure {
  Failure_Kind kind = Failure_Kind::kTransfer;
  std::string message;
};

// What the kinds of one exit code share.
struct Exit_Class {
  int exit_code;
  // The exit code's line in busflash-cli --help.
  std::string_view help;
  // The configurator's text (its text table's index) that names the cause
  // in the "Last update" line.
  int text_index;
};

inline constexpr std::string_view kOkHelp = "converter found, protection accepted, every requested step OK";

inline constexpr Exit_Class kUsageClass{
    exit_code::kUsage, "usage error, neither FW nor PW requested, or a bit rate the interface cannot set", 1649};
// A port that failed after the converter was found, a transfer that failed
// and a close during the update may leave the converter in its boot-loader:
// their texts say so.
inline constexpr Exit_Class kPortClass{
    exit_code::kPort,
    "no port chosen, the port did not open, no adapter answers on it, or it failed outside a transfer", 1659};
inline constexpr Exit_Class kNotFoundClass{exit_code::kNotFound, "converter not found", 1651};
inline constexpr Exit_Class kProtectionClass{exit_code::kProtection, "protection word not accepted", 1652};
inline constexpr Exit_Class kFileClass{exit_code::kFileMissing,
                                       "firmware or project file missing, a file that cannot be read for the "
                                       "comparison, or FILE that cannot be written",
                                       1653};
inline constexpr Exit_Class kTransferClass{exit_code::kTransfer,
                                           "write or read error (file refused: no regular file, empty or too large; "
                                           "block failed too often; port lost; firmware information that describes "
                                           "no firmware)",
                                           1660};
inline constexpr Exit_Class kReadBackClass{exit_code::kReadBack, "read-back differs from the file", 1655};
inline constexpr Exit_Class kStoppedClass{exit_code::kInterrupted, "interrupted", 1661};

struct Failure_Row {
  Failure_Kind kind;
  Exit_Class exit;
  // What the status rows end with. A failure before either area (a start
  // row code given) sets each requested area row to its code; one within an
  // area sets that area's row only. kRowKept leaves a row as it is.
  int init_row;
  int firmware_row;
  int project_row;
};

// In the order of the exit codes, as the help lists them.
inline constexpr std::array<Failure_Row, 14> kFailures = {{
    {Failure_Kind::kUsage, kUsageClass, kRowKept, kRowKept, kRowKept},
    {Failure_Kind::kNothingRequested, kUsageClass, kRowKept, kRowKept, kRowKept},
    {Failure_Kind::kBitRateRefused, kUsageClass, kRowKept, kRowKept, kRowKept},
    {Failure_Kind::kPort, kPortClass, kRowKept, kRowKept, kRowKept},
    {Failure_Kind::kNotFound, kNotFoundClass, kInitNotFound, kRowFirmwareProtection, kRowProjectProtection},
    {Failure_Kind::kProtection, kProtectionClass, kInitProtection, kRowFirmwareProtection, kRowProjectProtection},
    {Failure_Kind::kFileMissing, kFileClass, kRowKept, kRowFileMissing, kRowFileMissing},
    {Failure_Kind::kFileUnwritable, kFileClass, kRowKept, kRowError, kRowError},
    {Failure_Kind::kFileRefused, kTransferClass, kRowKept, kRowError, kRowError},
    {Failure_Kind::kTransfer, kTransferClass, kRowKept, kRowError, kRowError},
    {Failure_Kind::kPortLost, kTransferClass, kRowKept, kRowError, kRowError},
    {Failure_Kind::kOutOfArea, kTransferClass, kRowKept, kRowError, kRowError},
    {Failure_Kind::kReadBackDiffers, kReadBackClass, kRowKept, kRowReadBackError, kRowReadBackError},
    {Failure_Kind::kStopped, kStoppedClass, kRowKept, kRowKept, kRowKept},
}};

constexpr const Failure_Row& Failure_Info(Failure_Kind kind) {
  for (const Failure_Row& row : kFailures) {
    if (row.kind == kind) return row;
  }
  return kFailures[0];
}

constexpr int Exit_Code_Of(Failure_Kind kind) { return Failure_Info(kind).exit.exit_code; }

// The class of an exit code the updater ended with; nothing for 0 and for a
// code the updater never gives.
constexpr std::optional<Exit_Class> Exit_Class_Of(int exit_code) {
  for (const Failure_Row& row : kFailures) {
    if (row.exit.exit_code == exit_code) return row.exit;
  }
  return std::nullopt;
}

}  // namespace common::updater
