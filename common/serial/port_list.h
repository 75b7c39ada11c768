#pragma once
// The serial ports present on this computer, for the port lists of both
// programs.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace common::serial {

struct Port_Info {
  std::string device_path;  // "/dev/ttyUSB0"
  std::string name;         // "ttyUSB0"
  std::string description;  // USB manufacturer and product, or empty
};

// What the scan looks at; tests point it at a made-up sysfs tree.
struct Port_Scan {
  std::filesystem::path tty_class = "/sys/class/tty";
  std::filesystem::path device_folder = "/dev";
  // True when the device counts as present: it opens, or opening it is
  // refused as busy or access denied.
  std::function<bool(const std::string& device_path)> probe;
};

// ttyUSB*, ttyACM* and ttyS* with a real driver behind them, in natural
// order (ttyUSB2 before ttyUSB10).
std::vector<Port_Info> Get_COM_Ports();
std::vector<Port_Info> Get_COM_Ports(const Port_Scan& scan);

// Name order with digit runs compared as numbers.
bool Natural_Less(const std::string& a, const std::string& b);

}  // namespace common::serial
