#pragma once
// The updater's command line: port, bit-rate index, the four operation codes
// and the two files, as the configurator's update dialog sends them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace busflash {

// What the command line asks for. A read-back is only set together with its
// write.
struct Command_Line {
  std::int32_t Param_Count = 0;
  bool Do_Firmware_Write = false;
  bool Do_Firmware_Read_Back = false;
  bool Do_Project_Write = false;
  bool Do_Project_Read_Back = false;
  std::string Firmware_File;
  std::string Project_File;
  std::string Port_Name;
  // -1 when argument 2 is no integer.
  std::int32_t Baud_Index = -1;
  // Started with arguments: the automatic sequence's status panel.
  bool Auto_Mode = false;

  // The automatic sequence runs only when a write is requested.
  bool Anything_Requested() const { return Do_Firmware_Write || Do_Project_Write; }
};

// `arguments` are those after the program name, already split and unquoted
// by the system; missing ones count as empty texts, surplus ones are ignored.
Command_Line Read_Command_Line(std::span<const std::string> arguments);

// The eight arguments and the forms of the port argument, as both programs'
// help shows them.
inline constexpr std::string_view kArgumentsHelp =
    "  PORT           the CAN interface:\n"
    "                   DEVICE              the USB-CAN adapter on a serial device:\n"
    "                                       a path, or a name in /dev (ttyUSB0)\n"
    "                   slcan:DEVICE[@BPS]  an slcan (Lawicel) adapter on a serial\n"
    "                                       device; BPS is the serial speed\n"
    "                                       (default 115200; USB CDC adapters\n"
    "                                       ignore it)\n"
    "                   can:IFNAME          a SocketCAN interface (can0, vcan0,\n"
    "                                       slcan0 from slcand); changing its bit\n"
    "                                       rate needs CAP_NET_ADMIN (root, or\n"
    "                                       setcap cap_net_admin+ep on the\n"
    "                                       program); vcan keeps its own rate\n"
    "  BAUD_INDEX     CAN bit rate of the converter: 0 searches; 1 to 11 are 5000,\n"
    "                 10000, 20000, 50000, 62500, 100000, 125000, 250000, 500000,\n"
    "                 800000, 1000000 bit/s (1 and 2 use 250000); not a number: one\n"
    "                 try at 250000. slcan has no 62500: index 5 is refused there,\n"
    "                 and a search passes it over\n"
    "  C1 C2 C3 C4    FW: write the firmware; FR: read it back and compare;\n"
    "                 PW: write the project; PR: read it back and compare;\n"
    "                 anything else (NO) skips the step; case does not matter\n"
    "  FIRMWARE_FILE  firmware image file\n"
    "  PROJECT_FILE   configuration image (bin/bank1.bin of a configuration)\n";

}  // namespace busflash
