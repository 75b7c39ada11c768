#pragma once
// The outcome of a configuration's last update, kept in the configuration's
// own folder: the main window shows it for that configuration only, also
// after a restart.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "marlith/update/update_outcome.h"
#include "marlith/workspace/workspace_state.h"

namespace marlith {

struct Update_Record {
  Updater_Outcome outcome;
  // Only the configuration was written: a successful line says so.
  bool configuration_only = false;
  // When the run ended (started, for one still running), local time as
  // "yyyy-MM-ddTHH:mm:ss".
  std::string time;
};

// The record in `configuration_folder`; nothing when there is none or it
// cannot be read (the line is left out rather than guessed). A record kept
// while the updater was running reads as still running: nothing watches that
// run any more.
std::optional<Update_Record> Read_Update_Record(const std::filesystem::path& configuration_folder);

// Replaces the record atomically. The reason of an updater that could not be
// started is not kept: the message box said it.
[[nodiscard]] common::Status Write_Update_Record(const std::filesystem::path& configuration_folder,
                                                 const Update_Record& record);

}  // namespace marlith
