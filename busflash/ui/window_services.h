#pragma once
// What the updater's window takes from outside (message boxes, the port
// list, the workspace's MASTER folder, the session's pauses and ports) and
// the fixed English texts of its boxes, shared by the manual tool and the
// automatic panel.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "busflash/auto/converter_session.h"
#include "common/serial/port_list.h"
#include "common/ui/message_service.h"

namespace busflash::ui {

// Not 0: the PROTECTION group is hidden and a successful Search Device reads
// the protection word by itself.
inline constexpr int Hide_Protection = 1;

inline constexpr const char* kNotConnectedText = "Error! Connect ComPort and Search the device before";
inline constexpr const char* kProtectionText = "Error! Protection isn't correct";
inline constexpr const char* kFirmwareQuestion = "Do you really want to update the firmware?";
inline constexpr const char* kStopQuestion =
    "An operation with the converter is still running. Stop it and close the window?";
// Closing while a firmware or configuration is being written.
inline constexpr const char* kUpdateRunningQuestion =
    "An update is running. Stop it? The converter stays in its boot-loader with its firmware or configuration "
    "incomplete until the update is run again or the converter is sent back to its application.";
inline constexpr const char* kProjectHeaderQuestion =
    "Write Project writes these three values over the first 16 bytes of the configuration on the converter (the "
    "start of its first receive frame). Write them?";
inline constexpr const char* kBootLoaderQuestion =
    "The converter is still in its boot-loader. Send it back to its application before the window closes?";
inline constexpr const char* kSentToApplicationText = "Go to Application sent";

using Port_Lister = std::function<std::vector<common::serial::Port_Choice>()>;
// Asks for a firmware file, starting in `folder`; nothing when the user
// cancels.
using File_Chooser = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& folder)>;

struct Window_Services {
  common::ui::Message_Service* messages = nullptr;
  // Empty: common::serial::Port_Choices.
  Port_Lister list_ports;
  // The workspace's MASTER folder, where the manual firmware write finds its
  // file.
  std::filesystem::path master_folder;
  // Pauses of the link and the sequence; tests scale them down.
  Session_Timing timing;
  // Empty: the system's ports.
  Channel_Factories factories;
  // Where the bit rate found on a port is kept (null: nowhere), and the
  // configuration's bit rate; a search starts with them.
  std::shared_ptr<const Bit_Rate_Memory> memory;
  std::optional<std::uint32_t> configured_bit_rate;
  // For a manual firmware write whose file is missing. Empty: the file
  // dialog.
  File_Chooser choose_firmware;
};

// The session both parts of the window make: a failing block or request is
// tried again until it goes through or the user stops it.
Session_Setup Session_Setup_Of(const Window_Services& services);

// How a part of the window answers the wish to close it.
enum class Close_Step {
  kClose,
  // Something ends first; the part emits Closable once it has.
  kWait,
  // The user chose to keep the window.
  kStay,
};

}  // namespace busflash::ui
