#include "marlith/update/update_outcome.h"

#include "common/updater_contract.h"
#include "common/updater_failures.h"
#include "marlith/texts/text_ids.h"

namespace marlith {

Updater_Outcome Ended_Outcome(const std::optional<Child_Program::End_Status>& status) {
  if (!status) return {Updater_Outcome::Kind::Exited, -1, {}};
  return {status->signalled ? Updater_Outcome::Kind::Signalled : Updater_Outcome::Kind::Exited, status->code, {}};
}

Outcome_Texts Outcome_Text_Indices(const Updater_Outcome& outcome, bool configuration_only) {
  switch (outcome.kind) {
    case Updater_Outcome::Kind::Not_Started:
      return {text::kLastUpdateFailed, text::kUpdaterNotStarted};
    case Updater_Outcome::Kind::Signalled:
      return {text::kLastUpdateFailed, text::kUpdaterSignal};
    case Updater_Outcome::Kind::Still_Running:
      return {text::kLastUpdateStillRunning, 0};
    case Updater_Outcome::Kind::Running:
      return {text::kLastUpdateRunning, 0};
    case Updater_Outcome::Kind::Exited:
      break;
  }
  if (outcome.code == common::updater::exit_code::kOk) {
    return {configuration_only ? text::kLastUpdateOkConfigurationOnly : text::kLastUpdateOk, 0};
  }
  // The updater's failure table names the cause of each of its exit codes.
  const std::optional<common::updater::Exit_Class> exit = common::updater::Exit_Class_Of(outcome.code);
  return {text::kLastUpdateFailed, exit ? exit->text_index : text::kUpdaterOtherCode};
}

std::string Outcome_Line(const Updater_Outcome& outcome, bool configuration_only, const Text_Table& texts,
                         std::string_view time) {
  const Outcome_Texts indices = Outcome_Text_Indices(outcome, configuration_only);
  if (indices.cause == 0) return Fill_Text(texts[indices.line], {time});
  const std::string cause = Fill_Text(texts[indices.cause], {std::to_string(outcome.code)});
  return Fill_Text(texts[indices.line], {cause, time});
}

bool Opened_The_Port(const Updater_Outcome& outcome) {
  if (outcome.kind != Updater_Outcome::Kind::Exited) return false;
  namespace exit_code = common::updater::exit_code;
  // A usage error or a bit rate refused comes before the port, and so may
  // an updater closed early; the port class is the port failing. A write
  // error before the port is a file that is no regular file, which the
  // configurator never sends.
  switch (outcome.code) {
    case exit_code::kOk:
    case exit_code::kNotFound:
    case exit_code::kProtection:
    case exit_code::kFileMissing:
    case exit_code::kTransfer:
    case exit_code::kReadBack:
      return true;
    default:
      return false;
  }
}

}  // namespace marlith
