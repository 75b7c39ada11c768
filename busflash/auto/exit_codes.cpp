/*
 * Reduces how an automatic run ended to one process exit code, with several outcomes sharing a
 * code.
 */
#include "busflash/auto/exit_codes.h"

namespace busflash {

int Exit_Code_Of(Auto_Outcome outcome) {
  namespace exit_code = common::updater::exit_code;
  switch (outcome) {
    case Auto_Outcome::kSuccess:
      return exit_code::kOk;
    case Auto_Outcome::kNothingRequested:
    case Auto_Outcome::kBitRateRefused:
      return exit_code::kUsage;
    case Auto_Outcome::kPortError:
      return exit_code::kPort;
    case Auto_Outcome::kNotFound:
      return exit_code::kNotFound;
    case Auto_Outcome::kProtectionRejected:
      return exit_code::kProtection;
    case Auto_Outcome::kFileMissing:
    case Auto_Outcome::kFileError:
      return exit_code::kFileMissing;
    case Auto_Outcome::kTransferError:
      return exit_code::kTransfer;
    case Auto_Outcome::kReadBackMismatch:
      return exit_code::kReadBack;
    case Auto_Outcome::kStopped:
      return exit_code::kInterrupted;
  }
  // With no default label above, this is reached only by a value that is none of the handled
  // enumerators. It counts as a transfer error, so it cannot pass for success.
  return exit_code::kTransfer;
}

}  // namespace busflash
