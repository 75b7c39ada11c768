/*
 * Runs single transfer steps on the worker and turns their end into a result with words for the
 * user. A step starts an operation, waits until the worker is idle and then reads the worker's
 * last operation, in that order, since the last result belongs to this step only once it has
 * ended. A start that fails returns at once with its own text. The worker holds the state the
 * steps share: progress, port error and last result.
 */
#include "busflash/auto/transfers.h"

#include <cstdio>
#include <system_error>

#include "busflash/boot/boot_protocol.h"
#include "busflash/boot/compare_files.h"

namespace busflash {
namespace {

// Bytes a file may fill from the area's start: its blocks, the extra one
// included, must end inside the area.
std::uint32_t Largest_File(Area area) {
  const std::uint32_t room =
      area == Area::kFirmware ? kFirmwareAreaEnd - kFirmwareAddress : kProjectAreaEnd - kProjectAddress;
  // A file exactly as long as the room is already one byte too many.
  return room - 1;
}

std::string Hex_Address(std::uint32_t address) {
  char text[16];
  // Pads to five digits, so 0x8000 prints as 0x08000; a full 32-bit address still fits the buffer.
  std::snprintf(text, sizeof text, "0x%05X", static_cast<unsigned>(address));
  return text;
}

// Why a start operation did not start.
std::string Start_Failure_Text(Start_Result started, const std::filesystem::path& file, std::uint32_t size,
                               Area area, bool reading) {
  const std::string name = file.string();
  switch (started) {
    case Start_Result::kFileError:
      return name + (reading ? ": the read-back file cannot be created" : ": the file cannot be opened");
    case Start_Result::kRefused:
      // An empty file and one that is too long give the same start result; the size tells them
      // apart.
      if (size == 0) return name + ": the file is empty; nothing was sent";
      return name + ": " + std::to_string(size) + " bytes do not fit the " + Area_Name(area) + " area (at most " +
             std::to_string(Largest_File(area)) + " bytes); nothing was sent";
    // Callers ask for this text only when the start failed, so kStarted is listed just to complete
    // the switch.
    case Start_Result::kBusy:
    case Start_Result::kStarted:
      break;
  }
  return std::string("the ") + Area_Name(area) + (reading ? " read-back" : " write") +
         " did not start: the worker was busy";
}

// How the operation that just ended went.
Step_Result Outcome(const TUSB_CAN& worker, const std::string& what) {
  const Operation_Result last = worker.Last_Operation();
  if (last.Succeeded()) return {true, {}};
  switch (last.end) {
    case Operation_End::kTriesExhausted:
      // Progress still holds the address where the operation gave up, so this must be read before
      // another one starts.
      return {false, "the " + what + " stopped: the block at " + Hex_Address(worker.Progress().address) +
                         " failed " + std::to_string(worker.Max_Tries()) + " times in a row"};
    case Operation_End::kPortFailure:
      return {false, "the " + what + " stopped, the port failed: " + worker.Port_Error()};
    case Operation_End::kStopped:
      return {false, "the " + what + " was stopped"};
    // Reached when the operation ran to its end and still did not succeed; the general text below
    // then applies.
    case Operation_End::kCompleted:
      break;
  }
  return {false, "the " + what + " did not complete"};
}

// Call it only after a successful start. A wait function supplied by the caller must not return
// before the worker is idle, because Outcome reads the result straight afterwards.
void Watch(TUSB_CAN& worker, const Transfer_Watch& watch) {
  if (watch.started) watch.started();
  if (watch.wait) {
    watch.wait(worker);
  } else {
    worker.Wait_Idle(kWaitForever);
  }
}

}  // namespace

const char* Area_Name(Area area) { return area == Area::kFirmware ? "firmware" : "project"; }

Step_Result Write_File_To_Area(TUSB_CAN& worker, Area area, const std::filesystem::path& file, std::uint32_t& size,
                               const Transfer_Watch& watch) {
  // Cleared first, so a start that fails before the length is known does not leave the caller an
  // old value.
  size = 0;
  const Start_Result started = worker.Start_File_Write(area, file, size);
  if (started != Start_Result::kStarted) return {false, Start_Failure_Text(started, file, size, area, false)};
  Watch(worker, watch);
  return Outcome(worker, std::string(Area_Name(area)) + " write");
}

Step_Result Write_Firmware_Information(TUSB_CAN& worker, std::chrono::microseconds pause) {
  if (worker.Start_Memory_Write(Memory_Kind::kFirmwareInformation, {}) != Start_Result::kStarted) {
    return {false, "the firmware information was not sent"};
  }
  worker.Clock().Sleep(pause);
  // The pause is meant to cover the write; a converter that answers late
  // must not make the next step find the worker busy.
  worker.Wait_Idle(kWaitForever);
  const Operation_Result last = worker.Last_Operation();
  if (last.Succeeded()) return {true, {}};
  // Checked before the port, so a stop is reported as a stop even if the port has failed as well.
  if (last.end == Operation_End::kStopped) return {false, "the firmware information was not sent: stopped"};
  if (worker.Port_Failed()) return {false, worker.Port_Error()};
  return {false, "the converter did not acknowledge the firmware information"};
}

// The message is written only on kFailed; for kEqual and kDifferent it keeps whatever the caller
// had in it.
Read_Back_Result Read_Back_And_Compare(TUSB_CAN& worker, Area area, const std::filesystem::path& file,
                                       std::uint32_t size, const std::filesystem::path& copy,
                                       const Transfer_Watch& watch, std::string& message) {
  const Start_Result started = worker.Start_File_Read(area, size, copy);
  if (started != Start_Result::kStarted) {
    message = Start_Failure_Text(started, copy, size, area, true);
    return Read_Back_Result::kFailed;
  }
  Watch(worker, watch);
  const Step_Result read = Outcome(worker, std::string(Area_Name(area)) + " read-back");
  if (!read.done) {
    // An incomplete copy compares with nothing; it is a temporary file all
    // the same.
    std::error_code ignored;
    // With the error code this overload does not throw when the copy cannot be removed, and the
    // read's own failure stays the one reported.
    std::filesystem::remove(copy, ignored);
    message = read.message;
    return Read_Back_Result::kFailed;
  }
  // A difference is a result of its own and not a failure: the read-back completed, but the
  // contents do not match.
  return Compare_Files(file, copy) ? Read_Back_Result::kEqual : Read_Back_Result::kDifferent;
}

}  // namespace busflash
