/*
 * Keeps an update's outcome as a small XML document in a configuration's folder and reads it back.
 * Both directions go through kKindNames, so a kind is found again by the name it was written
 * under. Reading gives up on a missing root or an unknown kind, but takes the other fields as it
 * finds them. The outcome's reason is not written, so a record read back has it empty.
 */
#include "marlith/update/update_record.h"

#include <algorithm>
#include <array>
#include <utility>

#include <pugixml.hpp>

#include "common/text_to_int.h"
#include "common/xml_file.h"

namespace marlith {

namespace {

using Kind = Updater_Outcome::Kind;

// How each kind is written; a running updater is kept as still running.
constexpr std::array<std::pair<Kind, std::string_view>, 4> kKindNames{{
    {Kind::Not_Started, "not_started"},
    {Kind::Exited, "exited"},
    {Kind::Signalled, "signalled"},
    {Kind::Still_Running, "still_running"},
}};

std::string_view Kind_Name(Kind kind) {
  // Must come before the lookup: Running has no entry in the table and would otherwise fall
  // through to "exited".
  if (kind == Kind::Running) kind = Kind::Still_Running;
  for (const auto& [k, name] : kKindNames) {
    if (k == kind) return name;
  }
  return kKindNames[1].second;
}

std::optional<Kind> Kind_Of(std::string_view name) {
  for (const auto& [kind, n] : kKindNames) {
    if (n == name) return kind;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Update_Record> Read_Update_Record(const std::filesystem::path& configuration_folder) {
  const common::Result<common::Xml_File> file = common::Read_Xml_File(configuration_folder / kUpdateRecordFileName);
  if (!file || !file->root) return std::nullopt;
  // An empty or unknown text matches no name, and the whole record is then dropped.
  const std::optional<Kind> kind = Kind_Of(file->Child("Outcome").text().get());
  if (!kind) return std::nullopt;
  Update_Record record;
  record.outcome.kind = *kind;
  record.outcome.code = common::Text_To_Int(file->Child("Code").text().get(), 0);
  // Just the text "1" counts as true; "true" or an empty element reads as false.
  record.configuration_only = std::string_view(file->Child("Configuration_Only").text().get()) == "1";
  record.time = file->Child("Time").text().get();
  return record;
}

common::Status Write_Update_Record(const std::filesystem::path& configuration_folder, const Update_Record& record) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("Last_Update");
  root.append_child("Outcome").text().set(std::string(Kind_Name(record.outcome.kind)).c_str());
  root.append_child("Code").text().set(record.outcome.code);
  root.append_child("Configuration_Only").text().set(record.configuration_only ? "1" : "0");
  root.append_child("Time").text().set(record.time.c_str());
  return common::Write_Xml_File(configuration_folder / kUpdateRecordFileName, document);
}

}  // namespace marlith
