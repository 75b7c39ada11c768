/*
 * Runs one update over a Converter_Session and turns each outcome into status rows.
 * Run_Auto_Sequence goes through Reach_Converter, which settles the argument, the bit rate and the
 * files before the port opens, then through Check_Protection, and only then writes the firmware
 * and after it the project. The rows in rows_ are the shared state: the Show_ methods change them
 * and pass them to the status callback, and each way out of the run copies them into the result.
 * Failures travel as return values.
 */
#include "busflash/auto/auto_sequence.h"

#include "common/regular_file.h"

namespace busflash {

Update_Result<Found_Converter> Reach_Converter(Converter_Session& session, std::string_view port_argument,
                                               std::int32_t index,
                                               const std::function<std::optional<Failure>()>& before_open,
                                               const Search_Observer& observer) {
  if (common::Status prepared = session.Prepare(port_argument); !prepared) {
    return Failure{Failure_Kind::kPort, prepared.error().message};
  }
  // Refused before the port is opened: not even the adapter hears of it.
  if (std::optional<std::string> refusal = session.Refusal(index)) {
    return Failure{Failure_Kind::kBitRateRefused, *refusal};
  }
  // Calling an empty std::function throws, hence the test.
  if (before_open) {
    if (std::optional<Failure> refused = before_open()) return *refused;
  }
  if (common::Status opened = session.Open(); !opened) {
    // An open that fails while a stop is pending is reported as the stop, not as a fault of the
    // port.
    if (session.Stopping()) return Failure{Failure_Kind::kStopped, kStoppedMessage};
    return Failure{Failure_Kind::kPort, opened.error().message};
  }
  return session.Find(index, observer);
}

std::optional<Failure> Check_Protection(Converter_Session& session) {
  const Update_Result<Protection_Reading> protection = session.Read_Protection();
  // Tested before the reading is looked at: otherwise a reading cut short by a stop would be
  // reported as a protection failure.
  if (session.Stopping()) return Failure{Failure_Kind::kStopped, kStoppedMessage};
  if (protection) {
    if (session.Protection_Accepted()) return std::nullopt;
    return Failure{Failure_Kind::kProtection, kProtectionNotAcceptedText};
  }
  // Outside the transfers a lost port is a port error.
  if (std::string lost = session.Port_Error(); !lost.empty()) return Failure{Failure_Kind::kPort, std::move(lost)};
  return Failure{Failure_Kind::kProtection,
                 "the converter's protection word could not be read: " + protection.error().message};
}

int Exit_Code_Of(const std::optional<Failure>& failure) {
  return failure ? common::updater::Exit_Code_Of(failure->kind) : common::updater::exit_code::kOk;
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

void Auto_Sequence::Show_Failure(const Failure& failure, std::optional<Area> area) {
  const common::updater::Failure_Row& row = common::updater::Failure_Info(failure.kind);
  // With an area given, only the row of that area can change; the init row and the other area stay
  // as they are. A kRowKept in the failure table means the failure leaves the row alone.
  if (area) {
    const int code = *area == Area::kFirmware ? row.firmware_row : row.project_row;
    if (code != kRowKept) Show_Area(*area, code);
    return;
  }
  // For a failure before both areas the init row decides: if the table keeps it, the area rows are
  // not looked at either.
  if (row.init_row == kRowKept) return;
  // A row that is not used stays so: nothing was to be done there.
  const int firmware = line_.Do_Firmware_Write && row.firmware_row != kRowKept ? row.firmware_row : rows_.firmware;
  const int project = line_.Do_Project_Write && row.project_row != kRowKept ? row.project_row : rows_.project;
  Show_Auto_Status(row.init_row, firmware, project);
}

void Auto_Sequence::Show_Progress(int position) {
  if (on_progress_) on_progress_(position);
}

std::optional<Failure> Auto_Sequence::Refuse_Unusable_Files() {
  // The file members are references into line_, which outlives this array, so no path is copied.
  const struct {
    bool requested;
    Area area;
    const std::string& file;
  } files[] = {{line_.Do_Firmware_Write, Area::kFirmware, line_.Firmware_File},
               {line_.Do_Project_Write, Area::kProject, line_.Project_File}};
  // Ends at the first unusable file: when both are unusable, only the firmware's row shows it.
  for (const auto& f : files) {
    if (!f.requested) continue;
    if (std::optional<std::string> problem = common::Not_A_Regular_File(f.file)) {
      const Failure refused{Failure_Kind::kFileRefused,
                            std::string("the ") + Area_Name(f.area) + " file cannot be sent: " + *problem};
      Show_Failure(refused, f.area);
      return refused;
    }
  }
  return std::nullopt;
}

Update_Status Auto_Sequence::Update(Area area, const std::string& file, bool read_back) {
  Area_Update update;
  update.pause_after_write = session_.Timing().step_pause;
  update.read_back = read_back;
  // Any step other than kWriting shows as reading. The area is captured by value, and the row
  // callbacks fire from within Update_Area, before the final row is set below.
  update.on_step = [this, area](Area_Update::Step step) {
    Show_Area(area, step == Area_Update::Step::kWriting ? kRowWriting : kRowReading);
  };
  update.on_progress = [this](int position) { Show_Progress(position); };
  Update_Status result = session_.Update_Area(area, file, update);
  if (result) {
    Show_Area(area, kRowOk);
  } else {
    Show_Failure(result.error(), area);
  }
  return result;
}

Auto_Result Auto_Sequence::Run_Auto_Sequence() {
  Auto_Result result;
  // Reads the rows and the session's state at the moment it is called, so a failure has to be
  // shown before finish, or the result carries the rows from before it.
  auto finish = [this, &result](std::optional<Failure> failure) {
    result.failure = std::move(failure);
    result.rows = rows_;
    result.left_in_boot_loader = session_.Left_In_Boot_Loader();
    return result;
  };
  // Ends before any row is set and before the session has prepared the port.
  if (!line_.Anything_Requested()) return finish(Failure{Failure_Kind::kNothingRequested, {}});
  auto stopped = [&finish] { return finish(Failure{Failure_Kind::kStopped, kStoppedMessage}); };

  // A part that was not requested starts as not used, and Show_Failure later leaves that value in
  // place.
  Show_Auto_Status(kInitWaiting, line_.Do_Firmware_Write ? kRowWaiting : kRowNotUsed,
                   line_.Do_Project_Write ? kRowWaiting : kRowNotUsed);

  // The file check is passed in as before_open, so it runs after the port argument and bit rate
  // are accepted but before the port is opened.
  const Update_Result<Found_Converter> found = Reach_Converter(
      session_, line_.Port_Name, line_.Baud_Index, [this] { return Refuse_Unusable_Files(); }, on_search_);
  if (!found) {
    // A file refused has shown itself in its row already.
    if (found.error().kind != Failure_Kind::kFileRefused) Show_Failure(found.error(), std::nullopt);
    return finish(found.error());
  }
  // Set as soon as it is known, so a run that fails later still reports where the converter
  // answered.
  result.found_index = found->index;

  if (std::optional<Failure> refused = Check_Protection(session_)) {
    Show_Failure(*refused, std::nullopt);
    return finish(refused);
  }

  std::optional<Failure> failure;
  // An earlier failure wins: when the firmware has already failed and this request fails too, the
  // firmware's failure is the one returned, and only went_to_application, still false, tells of
  // the second.
  auto go_to_application = [this, &result, &failure] {
    session_.Pause(session_.Timing().step_pause);
    if (Update_Status sent = session_.Go_To_Application(); sent) {
      result.went_to_application = true;
    } else if (!failure) {
      // Every row is fine but the converter stays in its boot-loader.
      failure = Failure{Failure_Kind::kPort, sent.error().message};
    }
  };

  Show_Auto_Status(kInitOk, rows_.firmware, rows_.project);
  session_.Pause(session_.Timing().step_pause);

  if (line_.Do_Firmware_Write) {
    const Update_Status firmware = Update(Area::kFirmware, line_.Firmware_File, line_.Do_Firmware_Read_Back);
    // Tested before the outcome, so a stop is reported as a stop even when the firmware itself
    // went through. The converter is then not sent to its application.
    if (session_.Stopping()) return stopped();
    session_.Pause(session_.Timing().step_pause);
    if (!firmware) {
      // A firmware that did not arrive intact: back to the application, and
      // the project is not touched.
      failure = firmware.error();
      go_to_application();
      return finish(failure);
    }
  } else {
    // Keeps the timing the same without a firmware part: a run with only a project still waits two
    // step pauses between the protection check and the project.
    session_.Pause(session_.Timing().step_pause);
  }

  if (line_.Do_Project_Write) {
    // The firmware transfer may have left the position at its end, so it goes back to the start.
    Show_Progress(0);
    const Update_Status project = Update(Area::kProject, line_.Project_File, line_.Do_Project_Read_Back);
    if (session_.Stopping()) return stopped();
    if (!project) failure = project.error();
    // A missing project file still lets the converter return to its application. After any other
    // project failure that request is not sent.
    if (project || project.error().kind == Failure_Kind::kFileMissing) go_to_application();
  }
  return finish(failure);
}

}  // namespace busflash
