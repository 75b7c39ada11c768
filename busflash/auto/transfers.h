#pragma once
// The steps of a transfer that the automatic sequence and the manual window
// both take: a file written into its area, the firmware information after
// a firmware write, and a read-back compared with its file. Each step starts
// the worker's operation, waits for its end and says how it went; a step
// that did not happen or did not complete never counts as done.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "busflash/boot/usb_can.h"

namespace busflash {

// How a step's operation is watched while it runs.
struct Transfer_Watch {
  // The operation is under way (a row or a label says so, a progress bar
  // starts).
  std::function<void()> started;
  // Waits until the worker is idle again; empty: waits without limit.
  std::function<void(TUSB_CAN& worker)> wait;
};

struct Step_Result {
  bool done = false;
  // Why it is not done, in words for the user.
  std::string message;
};

// Writes `file` into `area`; `size` gets the file's length.
Step_Result Write_File_To_Area(TUSB_CAN& worker, Area area, const std::filesystem::path& file, std::uint32_t& size,
                               const Transfer_Watch& watch);

// Writes the firmware information of the last file write, gives the
// converter `pause` to store it, and waits for the acknowledgement.
Step_Result Write_Firmware_Information(TUSB_CAN& worker, std::chrono::microseconds pause);

enum class Read_Back_Result { kEqual, kDifferent, kFailed };

// Reads `size` bytes of the area back into `copy` and compares them with
// `file`; the copy is deleted in every case. `message` says why on kFailed.
Read_Back_Result Read_Back_And_Compare(TUSB_CAN& worker, Area area, const std::filesystem::path& file,
                                       std::uint32_t size, const std::filesystem::path& copy,
                                       const Transfer_Watch& watch, std::string& message);

// "firmware" or "project".
const char* Area_Name(Area area);

}  // namespace busflash
