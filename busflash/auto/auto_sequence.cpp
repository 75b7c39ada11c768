#include "busflash/auto/auto_sequence.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "busflash/auto/read_back_names.h"
#include "busflash/boot/boot_protocol.h"
#include "busflash/boot/compare_files.h"
#include "busflash/boot/protection.h"

namespace busflash {
namespace {

// Bytes after the area's start that a file may fill: its blocks, the extra
// one included, must end inside the area.
std::uint32_t Largest_File(int area) {
  const std::uint32_t room =
      area == kFirmwareArea ? kFirmwareAreaEnd - kFirmwareAddress : kProjectAreaEnd - kProjectAddress;
  return room - 1;
}

const char* Area_Name(int area) { return area == kFirmwareArea ? "firmware" : "project"; }

std::string Hex_Address(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%05X", static_cast<unsigned>(address));
  return text;
}

// Why a start operation did not start.
std::string Start_Failure_Text(int started, const std::string& file, std::uint32_t size, int area, bool reading) {
  switch (started) {
    case kFileError:
      return file + (reading ? ": the read-back file cannot be created" : ": the file cannot be opened");
    case kRefused:
      if (size == 0) return file + ": the file is empty; nothing was sent";
      return file + ": " + std::to_string(size) + " bytes do not fit the " + Area_Name(area) + " area (at most " +
             std::to_string(Largest_File(area)) + " bytes); nothing was sent";
    default:
      return std::string("the ") + Area_Name(area) + (reading ? " read-back" : " write") +
             " did not start: the worker was busy";
  }
}

Auto_Outcome Outcome_Of(int code) {
  switch (code) {
    case kRowFileMissing:
      return Auto_Outcome::kFileMissing;
    case kRowError:
      return Auto_Outcome::kTransferError;
    case kRowReadBackError:
      return Auto_Outcome::kReadBackMismatch;
    default:
      return Auto_Outcome::kSuccess;
  }
}

void Remove_Quietly(const std::string& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

}  // namespace

Auto_Timing Auto_Timing::Scaled(double factor) const {
  auto scale = [factor](Duration d) {
    return Duration(static_cast<Duration::rep>(static_cast<double>(d.count()) * factor));
  };
  Auto_Timing t = *this;
  t.link = link.Scaled(factor);
  t.step_pause = scale(step_pause);
  t.information_pause = scale(information_pause);
  t.progress_period = scale(progress_period);
  return t;
}

int Progress_Position(std::uint32_t address, std::uint32_t start_address, std::uint32_t end_address) {
  const std::uint32_t passed = address - start_address;
  const std::uint32_t range = end_address - start_address;
  if (passed == 0 || range == 0) return 0;
  // The last block starts at the end address, so the address passes the
  // range's end; a bar shows at most 100.
  return static_cast<int>(std::min<std::uint64_t>(100, std::uint64_t{passed} * 100 / range));
}

Auto_Sequence::Auto_Sequence(Command_Line line, Auto_Setup setup)
    : line_(std::move(line)),
      setup_(std::move(setup)),
      clock_(setup_.clock != nullptr ? setup_.clock : &common::serial::Real_Clock()) {}

Auto_Sequence::~Auto_Sequence() {
  if (worker_) worker_->Stop();
}

void Auto_Sequence::Show_Auto_Status(int init, int firmware, int project) {
  rows_ = {init, firmware, project};
  if (on_status_) on_status_(rows_);
}

void Auto_Sequence::Show_Progress(int position) {
  if (on_progress_) on_progress_(position);
}

void Auto_Sequence::Pause(Auto_Timing::Duration duration) { clock_->Sleep(duration); }

void Auto_Sequence::Wait_Operation() {
  // At least a millisecond, so a tiny time scale cannot turn the wait into a
  // spin.
  const auto period = std::max(std::chrono::milliseconds(1),
                               std::chrono::ceil<std::chrono::milliseconds>(setup_.timing.progress_period));
  auto show = [this] {
    Show_Progress(Progress_Position(worker_->Address, worker_->Start_Address, worker_->End_Address));
  };
  while (!worker_->Wait_Idle(period)) {
    show();
    // The worker ends the running block first; its operation then ends as
    // stopped.
    if (Stopping()) worker_->Stop();
  }
  show();
}

Auto_Sequence::Transfer Auto_Sequence::Transfer_Outcome(const char* what) {
  switch (worker_->Last_End.load()) {
    case Operation_End::kCompleted:
      return {true, {}};
    case Operation_End::kTriesExhausted:
      return {false, std::string("the ") + what + " stopped: the block at " + Hex_Address(worker_->Address) +
                         " failed " + std::to_string(worker_->Max_Tries.load()) + " times in a row"};
    case Operation_End::kPortFailure:
      return {false, std::string("the ") + what + " stopped, the port failed: " + worker_->Port_Error()};
    case Operation_End::kStopped:
      break;
  }
  return {false, std::string("the ") + what + " was stopped"};
}

common::Status Auto_Sequence::Write_Firmware_Information() {
  const int started = worker_->Start_Memory_Write(12, 0, kFirmwareInformation);
  if (started != kStarted) return common::Error{"the firmware information was not sent"};
  Pause(setup_.timing.information_pause);
  // The pause is meant to cover the write; a converter that answers late
  // must not make the read-back find the worker busy.
  worker_->Wait_Idle(kWaitForever);
  if (!worker_->Failed) return common::Status::Ok();
  if (worker_->Port_Failed()) return common::Error{worker_->Port_Error()};
  return common::Error{"the converter did not acknowledge the firmware information"};
}

int Auto_Sequence::Read_Back(int area, const std::string& file, std::uint32_t size, std::string& message) {
  Show_Progress(0);
  const std::string stamp = Time_Stamp();
  const std::string copy =
      area == kFirmwareArea ? Firmware_Read_Back_Name(file, stamp) : Project_Read_Back_Name(file, stamp);
  worker_->File_Name = copy;
  const int started = worker_->Start_File_Read(area, size);
  if (started != kStarted) {
    message = Start_Failure_Text(started, copy, size, area, true);
    return kRowError;
  }
  if (area == kFirmwareArea) {
    Show_Auto_Status(kInitOk, kRowReading, rows_.project);
  } else {
    Show_Auto_Status(kInitOk, rows_.firmware, kRowReading);
  }
  Wait_Operation();
  const Transfer read = Transfer_Outcome(area == kFirmwareArea ? "firmware read-back" : "project read-back");
  if (!read.done) {
    // An incomplete copy compares with nothing; it is a temporary file all
    // the same.
    Remove_Quietly(copy);
    message = read.message;
    return kRowError;
  }
  return Compare_Files(file, copy) ? kRowOk : kRowReadBackError;
}

int Auto_Sequence::Write_Area(int area, const std::string& file, bool read_back, std::uint32_t& size,
                              std::string& message) {
  auto show = [this, area](int code) {
    if (area == kFirmwareArea) {
      Show_Auto_Status(kInitOk, code, rows_.project);
    } else {
      Show_Auto_Status(kInitOk, rows_.firmware, code);
    }
  };
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    show(kRowFileMissing);
    return kRowFileMissing;
  }
  worker_->File_Name = file;
  size = 0;
  const int started = worker_->Start_File_Write(area, size);
  if (started != kStarted) {
    // Nothing was sent: the row must not end "OK".
    message = Start_Failure_Text(started, file, size, area, false);
    show(kRowError);
    return kRowError;
  }
  show(kRowWriting);
  Wait_Operation();
  const Transfer written = Transfer_Outcome(area == kFirmwareArea ? "firmware write" : "project write");
  if (!written.done || worker_->Failed) {
    message = written.message;
    show(kRowError);
    return kRowError;
  }
  if (Stopping()) return kRowError;
  Pause(setup_.timing.step_pause);
  if (area == kFirmwareArea) {
    if (common::Status information = Write_Firmware_Information(); !information) {
      message = information.error().message;
      show(kRowError);
      return kRowError;
    }
  }
  if (Stopping()) return kRowError;
  const int code = read_back ? Read_Back(area, file, size, message) : kRowOk;
  show(code);
  return code;
}

Auto_Result Auto_Sequence::Finish(Auto_Result result) {
  result.rows = rows_;
  return result;
}

Auto_Result Auto_Sequence::Run_Auto_Sequence() {
  Auto_Result result;
  if (!line_.Anything_Requested()) {
    result.outcome = Auto_Outcome::kNothingRequested;
    return Finish(std::move(result));
  }
  auto stopped = [&result]() -> Auto_Result& {
    result.outcome = Auto_Outcome::kStopped;
    result.message = "stopped";
    return result;
  };

  Show_Auto_Status(kInitWaiting, line_.Do_Firmware_Write ? kRowWaiting : kRowNotUsed,
                   line_.Do_Project_Write ? kRowWaiting : kRowNotUsed);

  worker_ = std::make_unique<TUSB_CAN>(line_.Port_Name,
                                       Link_Setup{setup_.port_factory, setup_.clock, setup_.timing.link});
  worker_->Max_Tries = std::max(0, setup_.max_tries);
  worker_->Start();
  worker_->Wait_Port_Opened(kWaitForever);
  if (worker_->Port_Open != 1) {
    result.outcome = Auto_Outcome::kPortError;
    result.message = worker_->Open_Error().message;
    worker_->Stop();
    return Finish(std::move(result));
  }
  if (Stopping()) return Finish(stopped());

  const common::Result<std::int32_t> found = worker_->Enter_Boot(line_.Baud_Index);
  if (!found) {
    // The rows keep their texts; the port's error text says what happened.
    result.outcome = Auto_Outcome::kPortError;
    result.message = found.error().message;
    return Finish(std::move(result));
  }
  result.found_index = *found;
  if (*found <= 0) {
    Show_Auto_Status(kInitNotFound, kRowFirmwareProtection, kRowProjectProtection);
    result.outcome = Auto_Outcome::kNotFound;
    return Finish(std::move(result));
  }
  if (Stopping()) return Finish(stopped());

  bool protection_ok = false;
  if (worker_->Start_Protection_Read() == kStarted) {
    worker_->Wait_Idle(kWaitForever);
    if (!worker_->Failed) {
      protection_ok = Protection_Accepted(static_cast<std::uint32_t>(worker_->Protection_Word.load()));
    }
  }
  if (!protection_ok) {
    Show_Auto_Status(kInitProtection, kRowFirmwareProtection, kRowProjectProtection);
    if (worker_->Port_Failed()) {
      result.outcome = Auto_Outcome::kPortError;
      result.message = worker_->Port_Error();
    } else {
      result.outcome = Auto_Outcome::kProtectionRejected;
    }
    return Finish(std::move(result));
  }

  auto go_to_application = [this, &result] {
    Pause(setup_.timing.step_pause);
    if (common::Status sent = worker_->Go_To_Application(); sent) {
      result.went_to_application = true;
    } else if (result.outcome == Auto_Outcome::kSuccess) {
      // Every row is fine but the converter stays in its boot-loader.
      result.outcome = Auto_Outcome::kPortError;
      result.message = sent.error().message;
    }
  };

  Show_Auto_Status(kInitOk, rows_.firmware, rows_.project);
  Pause(setup_.timing.step_pause);

  std::uint32_t size = 0;
  if (line_.Do_Firmware_Write) {
    std::string message;
    const int firmware = Write_Area(kFirmwareArea, line_.Firmware_File, line_.Do_Firmware_Read_Back, size, message);
    if (Stopping()) return Finish(stopped());
    result.outcome = Outcome_Of(firmware);
    result.message = message;
  }
  Pause(setup_.timing.step_pause);
  if (rows_.firmware != kRowNotUsed && rows_.firmware != kRowOk) {
    // A firmware that did not arrive intact: back to the application, and
    // the project is not touched.
    go_to_application();
    return Finish(std::move(result));
  }

  if (line_.Do_Project_Write) {
    Show_Progress(0);
    std::string message;
    const int project = Write_Area(kProjectArea, line_.Project_File, line_.Do_Project_Read_Back, size, message);
    if (Stopping()) return Finish(stopped());
    result.outcome = Outcome_Of(project);
    result.message = message;
    if (project == kRowOk || project == kRowFileMissing) go_to_application();
  }
  return Finish(std::move(result));
}

}  // namespace busflash
