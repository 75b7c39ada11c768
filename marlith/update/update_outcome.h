#pragma once
// How a run of the updater ended, as the configurator tells the user in its
// main window: the updater's exit status follows busflash-cli's exit codes.
#include <optional>
#include <string>
#include <string_view>

#include "marlith/texts/text_table.h"
#include "marlith/update/child_program.h"

namespace marlith {

struct Updater_Outcome {
  enum class Kind {
    Not_Started,  // the program could not be started; `reason` says why
    Exited,       // it ended with exit code `code`
    Signalled,    // a signal (`code`) ended it
    // The wait ended first and the updater went on by itself; how it ended
    // is not known (a record kept by an earlier run of the configurator).
    Still_Running,
    // The wait ended first; the configurator watches the updater still and
    // tells its outcome once it ends.
    Running,
  };
  Kind kind = Kind::Exited;
  int code = 0;
  std::string reason;
};

// The outcome of an updater that has ended, from its end status; nothing
// when someone else collected it: it ended, with a code nobody knows (-1).
Updater_Outcome Ended_Outcome(const std::optional<Child_Program::End_Status>& status);

// The text index of the line the main window shows for `outcome` (texts
// 1645 to 1647, 500 and 501), and of the failure's cause within it (1648 to
// 1658), 0 when the line names none. `configuration_only`: the run wrote
// the configuration alone, which a successful line says.
struct Outcome_Texts {
  int line;
  int cause;
};
Outcome_Texts Outcome_Text_Indices(const Updater_Outcome& outcome, bool configuration_only = false);

// That line in the language of `texts`, its cause filled in; `time` is
// when the run ended (when it started, for one still running), as the
// window shows it.
std::string Outcome_Line(const Updater_Outcome& outcome, bool configuration_only, const Text_Table& texts,
                         std::string_view time);

// Whether the updater got as far as opening its port: it ended with a code
// that only a run past the port gives (a converter not found included).
bool Opened_The_Port(const Updater_Outcome& outcome);

}  // namespace marlith
