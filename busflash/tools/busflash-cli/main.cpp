// busflash-cli: the updater's automatic sequence without a window, for
// scripts and production lines (same eight arguments, same sequence), and
// the single operations a script calls before or after an update.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "busflash/auto/auto_sequence.h"
#include "busflash/auto/bit_rate_memory.h"
#include "busflash/auto/cli_arguments.h"
#include "busflash/auto/command_line.h"
#include "busflash/auto/exit_codes.h"
#include "busflash/auto/help_text.h"
#include "busflash/auto/single_operations.h"
#include "busflash/auto/status_rows.h"
#include "busflash/listen/listen_report.h"
#include "common/serial/port_list.h"
#include "common/updater_contract.h"
#include "interrupts.h"
#include "listen_command.h"
#include "timer_slack.h"

namespace {

namespace exit_code = common::updater::exit_code;

constexpr const char* kHelpIntro =
    "\n"
    "Updates the converter over CAN: finds the converter, checks its protection\n"
    "word, writes the firmware and/or the project (configuration image), reads\n"
    "them back and compares when asked, and sends the converter back to its\n"
    "application.\n"
    "\n"
    "Arguments (those of the updater's own command line):\n";

// Literal text, unlike the arguments, subcommands and exit codes, which Help_Text takes from
// busflash functions and tables: a new or changed option has to be edited here by hand.
constexpr const char* kOptions =
    "\n"
    "Options:\n"
    "  --max-tries N     a block that fails N times in a row ends its transfer as\n"
    "                    a write or read error (default 50; 0 retries without limit)\n"
    "  --json            identify, listen: one JSON object on stdout\n"
    "  --no-memory       a search neither starts at the bit rate last found on the\n"
    "                    port nor remembers the one it finds\n"
    "  --list-ports      list the CAN interfaces as PORT arguments, with their USB\n"
    "                    description\n"
    "  --time-scale F    multiply every pause by F (0.001 to 1000); for tests\n"
    "                    against converter-sim only (default 1)\n"
    "  -h, --help        show this help\n"
    "\n"
    "Output: one line on stdout each time the status rows change:\n"
    "  INIT: <text> | FIRMWARE: <text> | PROJECT: <text>\n"
    "On stderr: a line for each bit rate a search tries (and one for a bit rate\n"
    "it has to pass over), and a progress bar when stderr is a terminal.\n"

    "\n";

std::string Help_Text() {
  std::string help =
      busflash::Cli_Usage() + kHelpIntro + busflash::Arguments_Help() + "\n" +
      busflash::Help_Entry("", 0, 0,
                           "Single operations, for scripts: PORT as above, " + busflash::Single_Index_Help() +
                               ". Each but boot and listen sends the converter back to its application at the "
                               "end. Reading the project or the firmware needs an accepted protection "
                               "word, as writing does; FILE is replaced only once all of it was read. "
                               "identify --json prints one JSON object.");
  for (const busflash::Subcommand& subcommand : busflash::kSubcommands) {
    help += busflash::Help_Entry(subcommand.name, 2, 20, subcommand.summary);
  }
  help += "\n" + busflash::Help_Entry("", 0, 0, busflash::Listen_Help());
  help += kOptions;
  help += busflash::Help_Entry("", 0, 0, busflash::Search_Order_Help());
  return help + "\n" + busflash::Exit_Codes_Help();
}

// What a signal stops: the update or the single operation that runs.
std::atomic<busflash::Auto_Sequence*> running_sequence = nullptr;
std::atomic<busflash::Converter_Session*> running_session = nullptr;

// Runs inside the signal handler, so it does no more than load two atomics and pass the request
// on. Run_Update sets the first pointer and Run_Single the second, and main runs one of them at
// most, so one of the two is null here.
void Stop_Running() {
  if (busflash::Auto_Sequence* sequence = running_sequence.load()) sequence->Request_Stop();
  if (busflash::Converter_Session* session = running_session.load()) session->Request_Stop();
}

// Status lines on stdout; the progress bar on stderr shares the terminal,
// so it is erased before a line is printed.
class Console {
 public:
  Console() : bar_(::isatty(STDERR_FILENO) == 1) {}

  void Show_Rows(const busflash::Status_Rows& rows) {
    const std::string line = std::string("INIT: ") +
                             std::string(busflash::Row_Text(busflash::Status_Row::kInit, rows.init)) +
                             " | FIRMWARE: " +
                             std::string(busflash::Row_Text(busflash::Status_Row::kFirmware, rows.firmware)) +
                             " | PROJECT: " +
                             std::string(busflash::Row_Text(busflash::Status_Row::kProject, rows.project));
    // Rows are compared as finished text: a status change that leads to the same wording prints
    // nothing, and a script reading stdout sees no line twice in a row.
    if (line == last_line_) return;
    last_line_ = line;
    Erase_Bar();
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // A stdout that is a pipe or a file is buffered in blocks; without the flush a script would
    // get the rows long after the steps they tell of.
    std::fflush(stdout);
  }

  void Show_Progress(int position) {
    if (!bar_) return;
    constexpr int kWidth = 40;
    // `position` is a percentage from 0 to 100: 37 gives 37 * 40 / 100 = 14 marks and 26 spaces.
    // Above 100 the number of spaces would be negative and turn into a huge size, so the range is
    // a precondition.
    const int filled = position * kWidth / 100;
    std::string text = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kWidth - filled), ' ') + "] " +
                       std::to_string(position) + " %";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    bar_shown_ = true;
  }

  // Search progress shares stderr with the bar.
  void Show_Search(const busflash::Search_Event& event) {
    // Comes before the kind is looked at, so an event that prints nothing still takes the bar
    // away; the next Show_Progress draws it again.
    Erase_Bar();
    if (event.kind == busflash::Search_Event::Kind::kSkipped) {
      std::cerr << "busflash-cli: search: " << event.reason << "; passed over\n";
    } else if (event.kind == busflash::Search_Event::Kind::kTrying) {
      // An empty reason drops its comma too: "trying 20000 bit/s (8 more bit rates after this
      // one)" against "trying 125000 bit/s, the last rate found on this port (8 more bit rates
      // after this one)".
      const std::string_view why = busflash::Search_Reason_Text(event.why);
      std::cerr << "busflash-cli: search: trying " << event.bit_rate << " bit/s" << (why.empty() ? "" : ", ") << why
                << " (" << event.remaining << (event.remaining == 1 ? " more bit rate" : " more bit rates")
                << " after this one)\n";
    }
  }

  // May be called at any time: bar_shown_ becomes true only in Show_Progress on a terminal, so a
  // redirected stderr never receives the escape sequence from here.
  void Erase_Bar() {
    if (!bar_shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    bar_shown_ = false;
  }

 private:
  bool bar_;
  bool bar_shown_ = false;
  std::string last_line_;
};

void Error_Line(const std::string& text) { std::cerr << "busflash-cli: " << text << '\n'; }

// One PORT argument a line, first word the argument itself, then the
// description and why the user may not open it, if so.
int List_Ports() {
  const std::vector<common::serial::Port_Choice> choices = common::serial::Port_Choices();
  // An empty list is no failure: the remark goes to stderr, stdout stays empty and the exit code
  // is still kOk, so a script simply reads no ports.
  if (choices.empty()) Error_Line("no serial port and no CAN interface found");
  for (const common::serial::Port_Choice& choice : choices) std::cout << choice.label << '\n';
  return exit_code::kOk;
}

// Says why, on stderr, and gives the outcome's exit code. Every failure
// carries the core's own words; a stop is the user's own doing.
int Report(busflash::Auto_Outcome outcome, const std::string& message) {
  using busflash::Auto_Outcome;
  if (outcome == Auto_Outcome::kStopped) {
    Error_Line("interrupted");
  } else if (outcome != Auto_Outcome::kSuccess && outcome != Auto_Outcome::kNothingRequested) {
    Error_Line(message);
  }
  return busflash::Exit_Code_Of(outcome);
}

// Used by the update and by the single operations, so --time-scale, --max-tries and the search
// order act alike in both. With --no-memory, setup.memory keeps its default, while the configured
// bit rate is still handed over.
busflash::Session_Setup Setup_Of(const busflash::Cli_Arguments& parsed) {
  busflash::Session_Setup setup;
  setup.timing = busflash::Session_Timing{}.Scaled(parsed.time_scale);
  setup.max_tries = parsed.max_tries;
  setup.factories.warn = [](const std::string& text) { Error_Line("warning: " + text); };
  if (!parsed.no_memory) setup.memory = busflash::Default_Bit_Rate_Memory();
  setup.configured_bit_rate = busflash::Configured_Bit_Rate();
  return setup;
}

// This name hides the two-argument function of the global namespace, so the calls in the body need
// their leading `::`; without it, lookup would stop at this function and the call would not
// compile.
void Catch_Interrupts(bool catching) {
  if (catching) {
    ::Catch_Interrupts("\nbusflash-cli: stopping after the present step; interrupt again to quit at once\n",
                       Stop_Running);
  } else {
    ::Release_Interrupts();
  }
}

int Run_Update(const busflash::Cli_Arguments& parsed) {
  const busflash::Command_Line line = busflash::Read_Command_Line(parsed.updater_arguments);
  // FR and PR alone count as nothing requested, since a read-back belongs to a write. The check
  // comes before a sequence exists, so such a command line touches no port.
  if (!line.Anything_Requested()) {
    Error_Line("nothing was requested: neither FW (write the firmware) nor PW (write the project) is given");
    std::cerr << busflash::Cli_Usage();
    return exit_code::kUsage;
  }
  busflash::Auto_Sequence sequence(line, Setup_Of(parsed));
  Console console;
  // The callbacks hold `console` by reference, and it is destroyed before `sequence`; they may
  // therefore run during Run_Auto_Sequence but not from the sequence's destructor.
  sequence.On_Status([&console](const busflash::Status_Rows& rows) { console.Show_Rows(rows); });
  sequence.On_Progress([&console](int position) { console.Show_Progress(position); });
  sequence.On_Search([&console](const busflash::Search_Event& event) { console.Show_Search(event); });

  // Published before the handler is installed: a signal that found a null pointer would stop
  // nothing and still use up the first interrupt, leaving the next one to kill the program in the
  // middle of a write. Afterwards the handler goes first, then the pointer, while `sequence` is
  // still alive.
  running_sequence = &sequence;
  Catch_Interrupts(true);
  const busflash::Auto_Result result = sequence.Run_Auto_Sequence();
  Catch_Interrupts(false);
  running_sequence = nullptr;
  // Report writes to stderr as well, so the bar has to go first or the message would start at its
  // end.
  console.Erase_Bar();
  return Report(result.outcome, result.message);
}

int Run_Single(const busflash::Cli_Arguments& parsed) {
  busflash::Converter_Session session(Setup_Of(parsed));
  Console console;
  busflash::Single_Watch watch;
  watch.search = [&console](const busflash::Search_Event& event) { console.Show_Search(event); };
  watch.progress = [&console](int position) { console.Show_Progress(position); };

  // Same order as in Run_Update: pointer, handler, work, handler off, pointer cleared.
  running_session = &session;
  Catch_Interrupts(true);
  const busflash::Single_Result result =
      busflash::Run_Single_Operation(session, parsed.action, parsed.port, parsed.index, parsed.file, watch);
  Catch_Interrupts(false);
  running_session = nullptr;
  console.Erase_Bar();
  // Printed whenever there is an identity, whatever the outcome: with a rejected protection word
  // `identify --json` still gives its object on stdout, and Report then returns the failure code.
  // The JSON gets its newline here; the text form is written as it comes.
  if (result.identity) {
    std::cout << (parsed.json ? busflash::Identity_Json(*result.identity) + "\n"
                              : busflash::Identity_Text(*result.identity));
    std::cout.flush();
  }
  return Report(result.outcome, result.message);
}

}  // namespace

int main(int argc, char** argv) {
  // Skips the program name. With argc 0 both ends of the range are argv and the list is empty; a
  // fixed `argv + 1` would start beyond the end.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const common::Result<busflash::Cli_Arguments> parsed = busflash::Parse_Cli_Arguments(arguments);
  if (!parsed) {
    Error_Line(parsed.error().message);
    std::cerr << busflash::Cli_Usage() << "Try 'busflash-cli --help'.\n";
    return exit_code::kUsage;
  }
  // The single operations share the code after the switch, so they break out; the other actions
  // return from their case. There is no default, so a compiler that checks switches over
  // enumerations can point out an action that is not handled.
  switch (parsed->action) {
    case busflash::Cli_Action::kHelp:
      std::cout << Help_Text();
      return exit_code::kOk;
    case busflash::Cli_Action::kListPorts:
      return List_Ports();
    case busflash::Cli_Action::kRun:
      // Called before any session or sequence is made, as for the single operations below; help,
      // the port list and listening go without it.
      busflash::Tighten_Timer_Slack();
      return Run_Update(*parsed);
    case busflash::Cli_Action::kIdentify:
    case busflash::Cli_Action::kReadProject:
    case busflash::Cli_Action::kReadFirmware:
    case busflash::Cli_Action::kGoToApplication:
    case busflash::Cli_Action::kBoot:
      break;
    case busflash::Cli_Action::kListen:
      return Run_Listen(*parsed);
  }
  busflash::Tighten_Timer_Slack();
  return Run_Single(*parsed);
}
