#pragma once
// The updater's command line: port, bit-rate index, the four operation codes
// and the two files, as the configurator's update dialog sends them.
#include <cstdint>
#include <span>
#include <string>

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

}  // namespace busflash
