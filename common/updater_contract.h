#pragma once
// What the configurator and the updater agree on: the updater's eight
// arguments (port, bit-rate index, four operation codes, firmware file,
// configuration image), the kinds of CAN interface a port argument names,
// the bit-rate list by selection index, the firmware and image file names,
// the configuration image's size, the environment variable that passes the
// configured bit rate, and busflash-cli's exit codes. Both programs build on
// this one header, so neither can drift from the other.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace common::updater {

inline constexpr std::string_view kProgram = "busflash";

// The kinds of CAN interface the updater reaches the converter through.
enum class Interface_Kind { kUsbCanAdapter, kSlcan, kSocketCan };

// One kind as the port argument names it, the port lists show it and the
// help describes it.
struct Interface_Kind_Info {
  Interface_Kind kind;
  // What messages call it.
  std::string_view name;
  // Before the device in the port argument; the kind without one takes
  // every argument that starts with no other kind's prefix.
  std::string_view prefix;
  // The device is a serial port (listed from the serial ports); otherwise a
  // network interface.
  bool serial_device;
  // The serial line's speed when the argument gives none after "@"; 0: the
  // argument takes no speed.
  int default_serial_rate;
  // The argument's form and what it means, for the help.
  std::string_view form;
  std::string_view help;
};

// In the order the port lists show them.
inline constexpr std::array<Interface_Kind_Info, 3> kInterfaceKinds = {{
    {Interface_Kind::kUsbCanAdapter, "USB-CAN adapter", "", true, 0, "DEVICE",
     "the USB-CAN adapter on a serial device: a path, or a name in /dev (ttyUSB0)"},
    {Interface_Kind::kSlcan, "slcan", "slcan:", true, 115200, "slcan:DEVICE[@BPS]",
     "an slcan (Lawicel) adapter on a serial device; BPS is the serial speed, which USB CDC adapters ignore"},
    {Interface_Kind::kSocketCan, "SocketCAN", "can:", false, 0, "can:IFNAME",
     "a SocketCAN interface (can0, vcan0, slcan0 from slcand); changing its bit rate needs CAP_NET_ADMIN "
     "(root, or setcap cap_net_admin+ep on the program); vcan keeps its own rate"},
}};

constexpr const Interface_Kind_Info& Interface_Info(Interface_Kind kind) {
  for (const Interface_Kind_Info& info : kInterfaceKinds) {
    if (info.kind == kind) return info;
  }
  return kInterfaceKinds[0];
}

// The prefixes by name, as the table has them.
inline constexpr std::string_view kSlcanPrefix = Interface_Info(Interface_Kind::kSlcan).prefix;
inline constexpr std::string_view kSocketCanPrefix = Interface_Info(Interface_Kind::kSocketCan).prefix;
inline constexpr std::string_view kCliProgram = "busflash-cli";
inline constexpr std::size_t kArgumentCount = 8;

// One entry of the bit-rate lists; its position is the selection index that
// travels as argument 2.
struct Bit_Rate_Choice {
  std::string_view list_text;   // the entry in the windows' lists
  std::uint32_t bus_rate;       // the CAN bit rate the updater sets for it
  std::string_view found_text;  // how the updater names it once found
};

// Index 0 searches; its rate serves only the first bit-rate line of a
// search. Indexes 1 and 2 stand for 5000 and 10000 bit/s in the lists, but
// the converter is driven at 250000 for them and a search never tries them.
inline constexpr std::array<Bit_Rate_Choice, 12> kBitRateChoices = {{
    {"Search Baudrate", 250000, ""},
    {"5000", 250000, "5 Kbit/s"},
    {"10000", 250000, "10 Kbit/s"},
    {"20000", 20000, "20 Kbit/s"},
    {"50000", 50000, "50 Kbit/s"},
    {"62500", 62500, "62.5 Kbit/s"},
    {"100000", 100000, "100 Kbit/s"},
    {"125000", 125000, "125 Kbit/s"},
    {"250000", 250000, "250 Kbit/s"},
    {"500000", 500000, "500 Kbit/s"},
    {"800000", 800000, "800 Kbit/s"},
    {"1000000", 1000000, "1 Mbit/s"},
}};
inline constexpr std::int32_t kSearchIndex = 0;
// The rate of an index outside the list (argument 2 that is no number).
inline constexpr std::uint32_t kOtherIndexBitRate = 250000;

// Arguments 3 to 6; any other text, the configurator sends kNotRequested,
// leaves the step out. Read without regard to case.
inline constexpr std::string_view kFirmwareWrite = "FW";
inline constexpr std::string_view kFirmwareReadBack = "FR";
inline constexpr std::string_view kProjectWrite = "PW";
inline constexpr std::string_view kProjectReadBack = "PR";
inline constexpr std::string_view kNotRequested = "NO";

// The workspace folder that holds the converter's firmware image.
inline constexpr std::string_view kMasterFolder = "MASTER";
// The firmware image the configurator's update sends (argument 7).
inline constexpr std::string_view kFirmwareImageName = "sim52830.sim";
// The firmware image the updater's manual Write Firmware sends.
inline constexpr std::string_view kManualFirmwareName = "Sim52xxx.sim";
// The configuration image, relative to the configuration folder (argument 8).
inline constexpr std::string_view kImageRelativePath = "bin/bank1.bin";
// The configuration image's size in bytes: what the configurator compiles
// and what the updater reads back from the converter's project area.
inline constexpr std::size_t kImageSize = 4096;

// Set by the configurator in the updater's environment: the CAN bit rate of
// the configuration being updated, in bit/s as decimal digits ("250000").
// A search tries it early; an updater started without it searches as ever.
inline constexpr std::string_view kConfiguredBitRateVariable = "BUSFLASH_CONFIGURED_BIT_RATE";

// The exit codes of busflash-cli, one per failure class. The updater's
// window, started with the eight arguments, ends with the same code for
// the outcome of its automatic sequence, so the configurator can tell the
// user how the update went.
namespace exit_code {
inline constexpr int kOk = 0;
inline constexpr int kUsage = 2;
inline constexpr int kPort = 3;
inline constexpr int kNotFound = 4;
inline constexpr int kProtection = 5;
inline constexpr int kFileMissing = 6;
inline constexpr int kTransfer = 7;
inline constexpr int kReadBack = 8;
inline constexpr int kInterrupted = 130;
}  // namespace exit_code

}  // namespace common::updater
