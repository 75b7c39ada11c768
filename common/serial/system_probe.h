#pragma once
#include <string>

namespace common::serial {

// True when the device opens, or opening it is refused as busy or access
// denied (it exists and another program holds it).
bool Probe_System_Port(const std::string& device_path);

// False for a serial8250 placeholder with no UART behind it.
bool Has_Real_Uart(const std::string& device_path);

}  // namespace common::serial
