/*
 * Carries out one command against a converter session and renders what identify read as text or
 * JSON. Run_Single_Operation reaches the converter, checks its protection word, reads what the
 * action asks for and then sends the converter to its application. Failures collect in one
 * Single_Result, where an earlier failure is never replaced by a failed return to the application.
 * The two formatters work on the finished Identity alone, whose empty optionals stand for areas
 * that were not read.
 */
#include "busflash/auto/single_operations.h"

#include <filesystem>
#include <system_error>

#include "busflash/auto/manual_operations.h"
#include "busflash/channel/hex_text.h"

namespace busflash {
namespace {

// Why `file` cannot take what is read: a folder that does not exist, or a
// folder in its place. Asked before the converter is touched.
std::optional<std::string> Unwritable(const std::string& file) {
  const std::filesystem::path path(file);
  // With an error code these queries return false instead of throwing, so a path that cannot be
  // examined counts as no folder.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return file + ": is a folder";
  // A bare name such as "dump.b79" has an empty parent path, which is no folder; "." stands in for
  // it so that such names are accepted.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  if (!std::filesystem::is_directory(folder, ec)) return file + ": the folder " + folder.string() + " does not exist";
  return std::nullopt;
}

// For the other actions `file` is not looked at, so it may be empty.
bool Reads_Into_File(Cli_Action action) {
  return action == Cli_Action::kReadProject || action == Cli_Action::kReadFirmware;
}

}  // namespace

// The converter is left without a Go_To_Application when it was not reached, for kBoot, on a stop,
// and when the protection check ends in a port failure. Other paths fall through to the end, even
// with a failure already noted.
Single_Result Run_Single_Operation(Converter_Session& session, Cli_Action action, const std::string& port,
                                   std::int32_t index, const std::string& file, const Single_Watch& watch) {
  Single_Result result;
  const auto file_refused = [action, &file]() -> std::optional<Failure> {
    if (!Reads_Into_File(action)) return std::nullopt;
    if (std::optional<std::string> problem = Unwritable(file)) return Failure{Failure_Kind::kFileUnwritable, *problem};
    return std::nullopt;
  };
  const Update_Result<Found_Converter> found = Reach_Converter(session, port, index, file_refused, watch.search);
  if (!found) {
    result.failure = found.error();
    return result;
  }
  if (action == Cli_Action::kBoot) return result;

  // Sending the converter to its application needs no accepted word, so a converter with a refused
  // one can still be sent back.
  if (action != Cli_Action::kGoToApplication) {
    if (std::optional<Failure> refused = Check_Protection(session)) {
      result.failure = refused;
      // A refused word still lets identify say what it read, and the
      // converter goes back to its application.
      if (refused->kind == Failure_Kind::kStopped || refused->kind == Failure_Kind::kPort) return result;
    }
    const Protection_Reading& protection = session.Protection();
    if (action == Cli_Action::kIdentify && protection.verdict != Protection_Reading::Verdict::kNotRead) {
      // Filled before the verdict is acted on, so a refused word yields both a failure and an
      // identity holding the bit rate and the word.
      result.identity = Identity{found->bit_rate, protection, {}, {}};
    }
    if (session.Protection_Accepted()) {
      // Stays a success unless a branch below assigns an error.
      Update_Status read;
      if (action == Cli_Action::kIdentify) {
        const Update_Result<Project_Header> header = session.Read_Project_Header();
        if (!header) {
          read = header.error();
        } else {
          // The dereference relies on the identity filled above: an accepted word must never go
          // with the verdict kNotRead.
          result.identity->project_header = *header;
          const Update_Result<Firmware_Figures> information = session.Read_Firmware_Information();
          if (!information) {
            read = information.error();
          } else {
            result.identity->firmware = *information;
          }
        }
      } else if (action == Cli_Action::kReadProject) {
        read = session.Read_Project(file, watch.progress);
      } else {
        read = session.Read_Firmware(file, watch.progress);
      }
      // Asked before the read's own result, so a stop is reported as kStopped whatever error it
      // caused in the read.
      if (session.Stopping()) {
        result.failure = Failure{Failure_Kind::kStopped, kStoppedMessage};
        return result;
      }
      if (!read) {
        // What identify could not finish reading is no identity.
        result.identity.reset();
        result.failure = read.error();
      }
    }
  }

  // Each of them leaves the converter as it found it: in its application.
  if (Update_Status sent = session.Go_To_Application(); sent) {
    result.went_to_application = true;
  } else if (!result.failure) {
    // The earlier failure is the cause worth reporting, so it is kept when the return fails too.
    result.failure = sent.error();
  }
  return result;
}

std::string Identity_Text(const Identity& identity) {
  const bool accepted = identity.protection.verdict == Protection_Reading::Verdict::kAccepted;
  std::string text = "bit rate: " + std::to_string(identity.bit_rate) + " bit/s\n";
  text += "protection word: " + Protection_Verdict_Text(identity.protection) + "\n";
  // Even with an accepted word an area can be empty, when a stop came before it was read; the
  // reason is then left out.
  const std::string not_read = accepted ? "not read\n" : "not read: the protection word is not accepted\n";
  text += "project header: ";
  if (const auto& header = identity.project_header) {
    text += "CAN0 " + std::to_string(header->can0_bit_rate) + " bit/s, CAN1 " + std::to_string(header->can1_bit_rate) +
            " bit/s, board " + Board_Text(header->board) + "\n";
  } else {
    text += not_read;
  }
  text += "firmware: ";
  if (const auto& firmware = identity.firmware) {
    text += "start " + Hex_Word(firmware->start) + ", end " + Hex_Word(firmware->end) + ", checksum " +
            Hex_Word(firmware->byte_sum) + "\n";
  } else {
    text += not_read;
  }
  return text;
}

// The keys are the same in each case, with null for an area not read. Numbers are decimal, so a
// protection word of 0x48 appears as 72.
std::string Identity_Json(const Identity& identity) {
  auto number = [](std::uint32_t value) { return std::to_string(value); };
  std::string json = "{\"bit_rate\":" + number(identity.bit_rate) +
                     ",\"protection_word\":" + number(identity.protection.word) + ",\"protection_accepted\":" +
                     (identity.protection.verdict == Protection_Reading::Verdict::kAccepted ? "true" : "false") +
                     ",\"project_header\":";
  if (const auto& header = identity.project_header) {
    json += "{\"can0_bit_rate\":" + number(header->can0_bit_rate) +
            ",\"can1_bit_rate\":" + number(header->can1_bit_rate) + ",\"board\":" + number(header->board) + "}";
  } else {
    json += "null";
  }
  json += ",\"firmware\":";
  if (const auto& firmware = identity.firmware) {
    json += "{\"start\":" + number(firmware->start) + ",\"end\":" + number(firmware->end) +
            ",\"checksum\":" + number(firmware->byte_sum) + "}";
  } else {
    json += "null";
  }
  return json + "}";
}

}  // namespace busflash
