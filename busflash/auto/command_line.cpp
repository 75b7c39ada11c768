/*
 * Maps the updater's arguments by position onto a Command_Line: texts are copied, the index is
 * parsed with -1 as fallback, and an operation code becomes a flag only if it matches its own
 * position's code.
 */
#include "busflash/auto/command_line.h"

#include <algorithm>
#include <cctype>

#include "common/text_to_int.h"
#include "common/updater_contract.h"

namespace busflash {
namespace {

bool Same_Code(std::string_view argument, std::string_view code) {
  return std::ranges::equal(argument, code, [](char a, char b) {
    // std::toupper is undefined for negative values other than EOF, so a char goes through
    // unsigned char first.
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  });
}

}  // namespace

Command_Line Read_Command_Line(std::span<const std::string> arguments) {
  auto argument = [&arguments](std::size_t position) -> std::string_view {
    // Positions count from 1: with three arguments, position 3 reads element 2 and position 4
    // gives an empty view.
    return position <= arguments.size() ? std::string_view(arguments[position - 1]) : std::string_view();
  };
  Command_Line line;
  // Clamped so the narrowing cannot overflow.
  line.Param_Count = static_cast<std::int32_t>(std::min<std::size_t>(arguments.size(), INT32_MAX));
  line.Port_Name = argument(1);
  line.Baud_Index = common::Text_To_Int(argument(2), -1);
  // The operation codes are compared without regard to case; any other text
  // (the configurator sends "NO") leaves the step out.
  line.Do_Firmware_Write = Same_Code(argument(3), common::updater::kFirmwareWrite);
  line.Do_Firmware_Read_Back = Same_Code(argument(4), common::updater::kFirmwareReadBack);
  line.Do_Project_Write = Same_Code(argument(5), common::updater::kProjectWrite);
  line.Do_Project_Read_Back = Same_Code(argument(6), common::updater::kProjectReadBack);
  line.Firmware_File = argument(7);
  line.Project_File = argument(8);
  if (!line.Do_Firmware_Write) line.Do_Firmware_Read_Back = false;
  if (!line.Do_Project_Write) line.Do_Project_Read_Back = false;
  line.Auto_Mode = !arguments.empty();
  return line;
}

}  // namespace busflash
