#include "busflash/auto/auto_sequence.h"

#include "busflash/auto/read_back_names.h"
#include "common/regular_file.h"

namespace busflash {
namespace {

// The row an area ends with.
int Row_Code_Of(Memory_Outcome outcome) {
  switch (outcome) {
    case Memory_Outcome::kDone:
    case Memory_Outcome::kReadBackEqual:
      return kRowOk;
    case Memory_Outcome::kReadBackDifferent:
      return kRowReadBackError;
    case Memory_Outcome::kFileMissing:
      return kRowFileMissing;
    default:
      // Nothing was sent, or not all of it: the row must not end "OK".
      return kRowError;
  }
}

}  // namespace

Auto_Outcome Outcome_Of(Memory_Outcome outcome) {
  switch (outcome) {
    case Memory_Outcome::kDone:
    case Memory_Outcome::kReadBackEqual:
      return Auto_Outcome::kSuccess;
    case Memory_Outcome::kReadBackDifferent:
      return Auto_Outcome::kReadBackMismatch;
    case Memory_Outcome::kFileMissing:
      return Auto_Outcome::kFileMissing;
    case Memory_Outcome::kFileError:
      return Auto_Outcome::kFileError;
    case Memory_Outcome::kNotAllowed:
      return Auto_Outcome::kProtectionRejected;
    case Memory_Outcome::kStopped:
      return Auto_Outcome::kStopped;
    case Memory_Outcome::kFileRefused:
    case Memory_Outcome::kOutOfArea:
    case Memory_Outcome::kTransferFailed:
    case Memory_Outcome::kPortLost:
      break;
  }
  return Auto_Outcome::kTransferError;
}

std::optional<Run_Failure> Reach_Converter(Converter_Session& session, std::string_view port_argument,
                                           std::int32_t index,
                                           const std::function<std::optional<Run_Failure>()>& before_open,
                                           const Search_Observer& observer, Find_Result& found) {
  if (common::Status prepared = session.Prepare(port_argument); !prepared) {
    return Run_Failure{Auto_Outcome::kPortError, prepared.error().message};
  }
  // Refused before the port is opened: not even the adapter hears of it.
  if (std::optional<std::string> refusal = session.Refusal(index)) {
    return Run_Failure{Auto_Outcome::kBitRateRefused, *refusal};
  }
  if (before_open) {
    if (std::optional<Run_Failure> refused = before_open()) return refused;
  }
  if (common::Status opened = session.Open(); !opened) {
    if (session.Stopping()) return Run_Failure{Auto_Outcome::kStopped, kStoppedMessage};
    return Run_Failure{Auto_Outcome::kPortError, opened.error().message};
  }
  found = session.Find(index, observer);
  switch (found.outcome) {
    case Find_Result::Outcome::kStopped:
      return Run_Failure{Auto_Outcome::kStopped, kStoppedMessage};
    case Find_Result::Outcome::kPortError:
      return Run_Failure{Auto_Outcome::kPortError, found.message};
    case Find_Result::Outcome::kNotFound:
      return Run_Failure{Auto_Outcome::kNotFound, found.message};
    case Find_Result::Outcome::kFound:
      break;
  }
  return std::nullopt;
}

std::optional<Run_Failure> Check_Protection(Converter_Session& session) {
  const Protection_Reading protection = session.Read_Protection();
  if (session.Stopping()) return Run_Failure{Auto_Outcome::kStopped, kStoppedMessage};
  if (session.Protection_Accepted()) return std::nullopt;
  if (std::string lost = session.Port_Error(); !lost.empty()) {
    return Run_Failure{Auto_Outcome::kPortError, std::move(lost)};
  }
  return Run_Failure{Auto_Outcome::kProtectionRejected, protection.verdict == Protection_Reading::Verdict::kNotRead
                                                            ? "the converter's protection word could not be read"
                                                            : std::string(kProtectionNotAcceptedText)};
}

Auto_Sequence::Auto_Sequence(Command_Line line, Session_Setup setup)
    : line_(std::move(line)), session_(std::move(setup)) {}

Auto_Sequence::~Auto_Sequence() = default;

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

Memory_Result Auto_Sequence::Update(Area area, const std::string& file, bool read_back) {
  Area_Update update;
  update.pause_after_write = session_.Timing().step_pause;
  if (read_back) {
    const std::string stamp = Time_Stamp();
    update.read_back_copy =
        area == Area::kFirmware ? Firmware_Read_Back_Name(file, stamp) : Project_Read_Back_Name(file, stamp);
  }
  update.on_step = [this, area](Area_Update::Step step) {
    Show_Area(area, step == Area_Update::Step::kWriting ? kRowWriting : kRowReading);
  };
  update.on_progress = [this](int position) { Show_Progress(position); };
  const Memory_Result result = session_.Update_Area(area, file, update);
  // A stopped sequence leaves its rows as they were.
  if (result.outcome != Memory_Outcome::kStopped) Show_Area(area, Row_Code_Of(result.outcome));
  return result;
}

Auto_Result Auto_Sequence::Run_Auto_Sequence() {
  Auto_Result result;
  auto finish = [this, &result](Auto_Outcome outcome, std::string message = {}) {
    result.outcome = outcome;
    result.message = std::move(message);
    result.rows = rows_;
    return result;
  };
  if (!line_.Anything_Requested()) return finish(Auto_Outcome::kNothingRequested);
  auto stopped = [&finish] { return finish(Auto_Outcome::kStopped, kStoppedMessage); };

  Show_Auto_Status(kInitWaiting, line_.Do_Firmware_Write ? kRowWaiting : kRowNotUsed,
                   line_.Do_Project_Write ? kRowWaiting : kRowNotUsed);

  Find_Result found;
  const auto files_refused = [this]() -> std::optional<Run_Failure> {
    if (std::optional<std::string> refusal = Refuse_Unusable_Files()) {
      return Run_Failure{Auto_Outcome::kTransferError, *refusal};
    }
    return std::nullopt;
  };
  if (std::optional<Run_Failure> failed =
          Reach_Converter(session_, line_.Port_Name, line_.Baud_Index, files_refused, on_search_, found)) {
    // A port that failed keeps the rows' texts: the port's own error text
    // says what happened.
    if (failed->outcome == Auto_Outcome::kNotFound) {
      Show_Auto_Status(kInitNotFound, kRowFirmwareProtection, kRowProjectProtection);
    }
    return finish(failed->outcome, failed->message);
  }
  result.found_index = found.index;

  if (std::optional<Run_Failure> refused = Check_Protection(session_)) {
    if (refused->outcome != Auto_Outcome::kStopped) {
      Show_Auto_Status(kInitProtection, kRowFirmwareProtection, kRowProjectProtection);
    }
    return finish(refused->outcome, refused->message);
  }

  auto go_to_application = [this, &result] {
    session_.Pause(session_.Timing().step_pause);
    if (common::Status sent = session_.Go_To_Application(); sent) {
      result.went_to_application = true;
    } else if (result.outcome == Auto_Outcome::kSuccess) {
      // Every row is fine but the converter stays in its boot-loader.
      result.outcome = Auto_Outcome::kPortError;
      result.message = sent.error().message;
    }
  };

  Show_Auto_Status(kInitOk, rows_.firmware, rows_.project);
  session_.Pause(session_.Timing().step_pause);

  if (line_.Do_Firmware_Write) {
    const Memory_Result firmware = Update(Area::kFirmware, line_.Firmware_File, line_.Do_Firmware_Read_Back);
    if (session_.Stopping()) return stopped();
    result.outcome = Outcome_Of(firmware.outcome);
    result.message = firmware.message;
    session_.Pause(session_.Timing().step_pause);
    if (!firmware.Done()) {
      // A firmware that did not arrive intact: back to the application, and
      // the project is not touched.
      go_to_application();
      return finish(result.outcome, result.message);
    }
  } else {
    session_.Pause(session_.Timing().step_pause);
  }

  if (line_.Do_Project_Write) {
    Show_Progress(0);
    const Memory_Result project = Update(Area::kProject, line_.Project_File, line_.Do_Project_Read_Back);
    if (session_.Stopping()) return stopped();
    result.outcome = Outcome_Of(project.outcome);
    result.message = project.message;
    if (project.Done() || project.outcome == Memory_Outcome::kFileMissing) go_to_application();
  }
  return finish(result.outcome, result.message);
}

}  // namespace busflash
