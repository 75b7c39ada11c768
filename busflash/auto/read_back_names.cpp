/*
 * Makes the names for files that hold data read back from the converter. A point in time is split
 * into local calendar fields, these are joined into a stamp, and the stamp goes into a firmware or
 * project file name.
 */
#include "busflash/auto/read_back_names.h"

#include <ctime>
#include <filesystem>

namespace busflash {

Local_Time Local_Time_Of(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
#if defined(_WIN32)
  localtime_s(&parts, &seconds);
#else
  localtime_r(&seconds, &parts);
#endif
  const auto since_epoch = time.time_since_epoch();
  auto millisecond = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count() % 1000;
  // The remainder is negative for times before 1970: -1 becomes 999.
  if (millisecond < 0) millisecond += 1000;
  // tm counts years from 1900 and months from 0.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,          parts.tm_hour,
          parts.tm_min,         parts.tm_sec,     static_cast<int>(millisecond)};
}

std::string Time_Stamp(const Local_Time& time) {
  std::string stamp;
  for (const int field : {time.year, time.month, time.day, time.hour, time.minute, time.second, time.millisecond}) {
    // Fields are not padded: 2 January 2024, 03:04:05.006 gives "2024123456".
    stamp += std::to_string(field);
  }
  return stamp;
}

std::string Time_Stamp() { return Time_Stamp(Local_Time_Of(std::chrono::system_clock::now())); }

std::string Firmware_Read_Back_Name(const std::string& firmware_file, const std::string& stamp) {
  const std::string name = "USB" + stamp + std::string(kReadBackExtension);
  const std::filesystem::path folder = std::filesystem::path(firmware_file).parent_path();
  // A bare file name has no parent folder, so the result is a bare name too.
  return folder.empty() ? name : (folder / name).string();
}

std::string Project_Read_Back_Name(const std::string& project_file, const std::string& stamp) {
  // Appended to the whole path, extension included: "a.bin" becomes "a.binParGen_" and so on.
  return project_file + "ParGen_" + stamp + std::string(kReadBackExtension);
}

}  // namespace busflash
