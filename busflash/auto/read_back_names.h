#pragma once
// Names of the temporary read-back copies. Each holds a time stamp, so a
// copy never replaces a file of an earlier run.
#include <chrono>
#include <string>
#include <string_view>

namespace busflash {

inline constexpr std::string_view kReadBackExtension = ".b79";

struct Local_Time {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

Local_Time Local_Time_Of(std::chrono::system_clock::time_point time);

// Year, month, day, hour, minute, second and millisecond in decimal without
// leading zeros, joined: 5 March 2024, 09:07:02.045 gives "20243597245".
std::string Time_Stamp(const Local_Time& time);
// The present local time's stamp.
std::string Time_Stamp();

// The firmware file's folder + "USB" + stamp + ".b79".
std::string Firmware_Read_Back_Name(const std::string& firmware_file, const std::string& stamp);
// The project file's whole path + "ParGen_" + stamp + ".b79": the copy lies
// beside the project file and its name starts with the project file's name.
std::string Project_Read_Back_Name(const std::string& project_file, const std::string& stamp);

}  // namespace busflash
