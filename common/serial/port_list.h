#pragma once
// The CAN interfaces present on this computer, for the port lists of both
// programs and busflash-cli --list-ports: serial ports (for the USB-CAN
// adapter and for slcan adapters) and SocketCAN interfaces. Everything is
// read from sysfs; no device is opened, since opening a tty pulses its
// modem lines at whatever is attached.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace common::serial {

struct Port_Info {
  std::string device_path;  // "/dev/ttyUSB0"
  std::string name;         // "ttyUSB0"
  std::string description;  // USB manufacturer and product, or empty
  // Why the present user may not open it (permission bits and groups);
  // empty when nothing speaks against it.
  std::string note;
};

// What the scan looks at; tests point it at a made-up sysfs tree.
struct Port_Scan {
  std::filesystem::path tty_class = "/sys/class/tty";
  std::filesystem::path device_folder = "/dev";
  // Why the user may not open the device node; empty: the system's answer
  // from the node's permission bits and the user's groups.
  std::function<std::string(const std::string& device_path)> access_note;
};

// ttyUSB*, ttyACM* and ttyS* with a driver bound and a device node present,
// in natural order (ttyUSB2 before ttyUSB10). A ttyS* placeholder with no
// UART behind it (type 0) is left out.
std::vector<Port_Info> Get_COM_Ports();
std::vector<Port_Info> Get_COM_Ports(const Port_Scan& scan);

struct Can_Interface_Info {
  std::string name;         // "can0"
  std::string description;  // USB manufacturer and product, the driver, or "virtual"
};

struct Net_Scan {
  std::filesystem::path net_class = "/sys/class/net";
};

// The network interfaces of type 280 (CAN), in natural order.
std::vector<Can_Interface_Info> Get_Can_Interfaces();
std::vector<Can_Interface_Info> Get_Can_Interfaces(const Net_Scan& scan);

// One entry of a port list.
struct Port_Choice {
  // What the updater gets as its port argument: "ttyUSB0" (a name in
  // /dev), "slcan:ttyACM0", "can:can0".
  std::string argument;
  // What the list shows: "ttyUSB0  (FTDI USB-CAN)", "can:can0  (PEAK-System
  // PCAN-USB)", with the access note at the end.
  std::string label;
};

// The serial ports as the USB-CAN adapter's (first, as always), then as
// slcan adapters, then the SocketCAN interfaces.
std::vector<Port_Choice> Port_Choices(const std::vector<Port_Info>& ports,
                                      const std::vector<Can_Interface_Info>& interfaces);
std::vector<Port_Choice> Port_Choices();

// Name order with digit runs compared as numbers.
bool Natural_Less(const std::string& a, const std::string& b);

}  // namespace common::serial
