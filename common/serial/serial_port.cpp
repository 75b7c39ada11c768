/*
 * Builds the fixed error texts and device paths; only a leading slash marks a path as absolute, so
 * an empty name yields "/dev/".
 */
#include "common/serial/serial_port.h"

namespace common::serial {

std::string Write_Error_Text(int error_number) {
  return "Write error (Error: " + std::to_string(error_number) + ") ";
}

std::string Read_Error_Text(int error_number) {
  return "Read error (Error: " + std::to_string(error_number) + ") ";
}

std::string Device_Path(const std::string& port_name) {
  if (!port_name.empty() && port_name.front() == '/') return port_name;
  return "/dev/" + port_name;
}

}  // namespace common::serial
