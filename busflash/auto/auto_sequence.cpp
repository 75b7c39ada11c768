#include "busflash/auto/auto_sequence.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "busflash/auto/manual_operations.h"
#include "busflash/auto/read_back_names.h"
#include "busflash/auto/transfers.h"
#include "busflash/boot/boot_protocol.h"
#include "common/regular_file.h"

namespace busflash {
namespace {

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

void Auto_Sequence::Abort() {
  aborted_ = true;
  stop_requested_ = true;
  std::lock_guard lock(worker_mutex_);
  if (worker_) worker_->Abort();
}

void Auto_Sequence::Show_Auto_Status(int init, int firmware, int project) {
  rows_ = {init, firmware, project};
  if (on_status_) on_status_(rows_);
}

void Auto_Sequence::Show_Area(Area area, int code) {
  if (area == Area::kFirmware) {
    Show_Auto_Status(rows_.init, code, rows_.project);
  } else {
    Show_Auto_Status(rows_.init, rows_.firmware, code);
  }
}

void Auto_Sequence::Show_Progress(int position) {
  if (on_progress_) on_progress_(position);
}

void Auto_Sequence::Pause(Auto_Timing::Duration duration) {
  // The worker's clock: an abort ends the pause at once.
  if (worker_) {
    worker_->Clock().Sleep(duration);
  } else {
    clock_->Sleep(duration);
  }
}

void Auto_Sequence::Wait_Operation(TUSB_CAN& worker) {
  // At least a millisecond, so a tiny time scale cannot turn the wait into a
  // spin.
  const auto period = std::max(std::chrono::milliseconds(1),
                               std::chrono::ceil<std::chrono::milliseconds>(setup_.timing.progress_period));
  auto show = [this, &worker] {
    const Worker_Progress progress = worker.Progress();
    Show_Progress(Progress_Position(progress.address, progress.start_address, progress.end_address));
  };
  while (!worker.Wait_Idle(period)) {
    show();
    // The worker ends the running block first; its operation then ends as
    // stopped.
    if (Stopping()) worker.Stop();
  }
  show();
}

std::optional<std::string> Auto_Sequence::Refuse_Unusable_Files() {
  const struct {
    bool requested;
    Area area;
    const std::string& file;
  } files[] = {{line_.Do_Firmware_Write, Area::kFirmware, line_.Firmware_File},
               {line_.Do_Project_Write, Area::kProject, line_.Project_File}};
  for (const auto& f : files) {
    if (!f.requested) continue;
    if (std::optional<std::string> problem = common::Not_A_Regular_File(f.file)) {
      Show_Area(f.area, kRowError);
      return std::string("the ") + Area_Name(f.area) + " file cannot be sent: " + *problem;
    }
  }
  return std::nullopt;
}

int Auto_Sequence::Write_Area(Area area, const std::string& file, bool read_back, std::uint32_t& size,
                              std::string& message) {
  std::error_code ec;
  // A missing file keeps its place in the sequence: its row says so when
  // its turn comes.
  if (!std::filesystem::exists(file, ec)) {
    Show_Area(area, kRowFileMissing);
    return kRowFileMissing;
  }
  TUSB_CAN& worker = *worker_;
  Transfer_Watch watch;
  watch.wait = [this](TUSB_CAN& w) { Wait_Operation(w); };
  watch.started = [this, area] { Show_Area(area, kRowWriting); };
  const Step_Result written = Write_File_To_Area(worker, area, file, size, watch);
  if (!written.done) {
    // Nothing was sent, or not all of it: the row must not end "OK".
    message = written.message;
    Show_Area(area, kRowError);
    return kRowError;
  }
  if (Stopping()) return kRowError;
  Pause(setup_.timing.step_pause);
  if (area == Area::kFirmware) {
    const Step_Result information = Write_Firmware_Information(worker, setup_.timing.information_pause);
    if (!information.done) {
      message = information.message;
      Show_Area(area, kRowError);
      return kRowError;
    }
  }
  if (Stopping()) return kRowError;
  int code = kRowOk;
  if (read_back) {
    Show_Progress(0);
    const std::string stamp = Time_Stamp();
    const std::string copy =
        area == Area::kFirmware ? Firmware_Read_Back_Name(file, stamp) : Project_Read_Back_Name(file, stamp);
    watch.started = [this, area] { Show_Area(area, kRowReading); };
    switch (Read_Back_And_Compare(worker, area, file, size, copy, watch, message)) {
      case Read_Back_Result::kEqual:
        code = kRowOk;
        break;
      case Read_Back_Result::kDifferent:
        code = kRowReadBackError;
        break;
      case Read_Back_Result::kFailed:
        code = kRowError;
        break;
    }
  }
  Show_Area(area, code);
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
  auto fail = [this, &result](Auto_Outcome outcome, std::string message) {
    result.outcome = outcome;
    result.message = std::move(message);
    return Finish(std::move(result));
  };

  Show_Auto_Status(kInitWaiting, line_.Do_Firmware_Write ? kRowWaiting : kRowNotUsed,
                   line_.Do_Project_Write ? kRowWaiting : kRowNotUsed);

  common::Result<std::unique_ptr<Can_Channel>> channel =
      Channel_For(line_.Port_Name, setup_.factories, Channel_Setup{setup_.clock, setup_.timing.link});
  if (!channel) return fail(Auto_Outcome::kPortError, channel.error().message);
  // Refused before the port is opened: not even the adapter hears of it.
  if (std::optional<std::string> refusal = Boot_Dialogue(**channel).Refusal(line_.Baud_Index)) {
    return fail(Auto_Outcome::kBitRateRefused, *refusal);
  }
  if (std::optional<std::string> refusal = Refuse_Unusable_Files()) {
    return fail(Auto_Outcome::kTransferError, *refusal);
  }

  {
    std::lock_guard lock(worker_mutex_);
    if (aborted_) return Finish(stopped());
    worker_ = std::make_unique<TUSB_CAN>(std::move(*channel), setup_.max_tries);
  }
  TUSB_CAN& worker = *worker_;
  worker.Start();
  worker.Wait_Port_Opened(kWaitForever);
  if (Stopping()) return Finish(stopped());
  if (!worker.Port_Open()) {
    const std::string why = worker.Open_Error().message;
    worker.Stop();
    return fail(Auto_Outcome::kPortError, why);
  }

  const common::Result<std::int32_t> found = worker.Enter_Boot(line_.Baud_Index, on_search_);
  if (Stopping()) return Finish(stopped());
  if (!found) {
    // The rows keep their texts; the port's error text says what happened.
    return fail(Auto_Outcome::kPortError, found.error().message);
  }
  result.found_index = *found;
  if (*found <= 0) {
    Show_Auto_Status(kInitNotFound, kRowFirmwareProtection, kRowProjectProtection);
    result.outcome = Auto_Outcome::kNotFound;
    return Finish(std::move(result));
  }

  const Protection_Reading protection = Read_Protection(worker);
  if (Stopping()) return Finish(stopped());
  if (protection.verdict != Protection_Reading::Verdict::kAccepted) {
    Show_Auto_Status(kInitProtection, kRowFirmwareProtection, kRowProjectProtection);
    if (worker.Port_Failed()) return fail(Auto_Outcome::kPortError, worker.Port_Error());
    result.outcome = Auto_Outcome::kProtectionRejected;
    return Finish(std::move(result));
  }

  auto go_to_application = [this, &worker, &result] {
    Pause(setup_.timing.step_pause);
    if (common::Status sent = worker.Go_To_Application(); sent) {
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
    const int firmware = Write_Area(Area::kFirmware, line_.Firmware_File, line_.Do_Firmware_Read_Back, size, message);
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
    const int project = Write_Area(Area::kProject, line_.Project_File, line_.Do_Project_Read_Back, size, message);
    if (Stopping()) return Finish(stopped());
    result.outcome = Outcome_Of(project);
    result.message = message;
    if (project == kRowOk || project == kRowFileMissing) go_to_application();
  }
  return Finish(std::move(result));
}

}  // namespace busflash
