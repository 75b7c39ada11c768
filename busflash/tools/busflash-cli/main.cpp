// busflash-cli: the updater's automatic sequence without a window, for
// scripts and production lines. Same eight arguments, same sequence.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "busflash/auto/auto_sequence.h"
#include "busflash/auto/cli_arguments.h"
#include "busflash/auto/command_line.h"
#include "busflash/auto/status_rows.h"
#include "busflash/boot/boot_dialogue.h"
#include "common/serial/port_list.h"
#include "common/updater_contract.h"
#include "timer_slack.h"

namespace {

namespace exit_code = common::updater::exit_code;

constexpr const char* kUsage =
    "Usage: busflash-cli [OPTIONS] PORT BAUD_INDEX C1 C2 C3 C4 FIRMWARE_FILE PROJECT_FILE\n"
    "       busflash-cli --list-ports\n";

constexpr const char* kHelpIntro =
    "\n"
    "Updates the converter over CAN: finds the converter, checks its protection\n"
    "word, writes the firmware and/or the project (configuration image), reads\n"
    "them back and compares when asked, and sends the converter back to its\n"
    "application.\n"
    "\n"
    "Arguments (those of the updater's own command line):\n";

constexpr const char* kHelpRest =
    "\n"
    "Options:\n"
    "  --max-tries N     a block that fails N times in a row ends its transfer as\n"
    "                    a write or read error (default 50; 0 retries without limit)\n"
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
    "\n"
    "Exit codes:\n"
    "  0    converter found, protection accepted, every requested step OK\n"
    "  2    usage error, neither FW nor PW requested, or a bit rate the\n"
    "       interface cannot set\n"
    "  3    no port chosen, the port did not open, or it failed outside a transfer\n"
    "  4    converter not found\n"
    "  5    protection word not accepted\n"
    "  6    firmware or project file missing\n"
    "  7    write or read error (file refused: no regular file, empty or too\n"
    "       large; block failed too often; port lost)\n"
    "  8    read-back differs from the file\n"
    "  130  interrupted\n";

busflash::Auto_Sequence* running_sequence = nullptr;

extern "C" void On_Interrupt(int) {
  static constexpr char kNote[] = "\nbusflash-cli: stopping after the present step; interrupt again to quit at once\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kNote, sizeof kNote - 1);
  // A second interrupt ends the program at once.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (running_sequence != nullptr) running_sequence->Request_Stop();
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
    if (line == last_line_) return;
    last_line_ = line;
    Erase_Bar();
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  void Show_Progress(int position) {
    if (!bar_) return;
    constexpr int kWidth = 40;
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
    Erase_Bar();
    if (event.kind == busflash::Search_Event::Kind::kSkipped) {
      std::cerr << "busflash-cli: search: " << event.reason << "; passed over\n";
    } else {
      std::cerr << "busflash-cli: search: trying " << event.bit_rate << " bit/s (" << event.remaining
                << (event.remaining == 1 ? " more bit rate" : " more bit rates") << " after this one)\n";
    }
  }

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
  if (choices.empty()) Error_Line("no serial port and no CAN interface found");
  for (const common::serial::Port_Choice& choice : choices) std::cout << choice.label << '\n';
  return exit_code::kOk;
}

int Report(const busflash::Auto_Result& result, const busflash::Command_Line& line) {
  using busflash::Auto_Outcome;
  auto explain = [&result](const std::string& fallback) {
    Error_Line(result.message.empty() ? fallback : result.message);
  };
  switch (result.outcome) {
    case Auto_Outcome::kSuccess:
      return exit_code::kOk;
    case Auto_Outcome::kNothingRequested:
      return exit_code::kUsage;
    case Auto_Outcome::kPortError:
      explain("the port failed");
      return exit_code::kPort;
    case Auto_Outcome::kBitRateRefused:
      explain("the interface cannot set that bit rate");
      return exit_code::kUsage;
    case Auto_Outcome::kNotFound:
      Error_Line(line.Baud_Index == 0 ? "no converter answered at any bit rate"
                                      : "no converter answered at the bit rate of index " +
                                            std::to_string(line.Baud_Index));
      return exit_code::kNotFound;
    case Auto_Outcome::kProtectionRejected:
      Error_Line("the converter's protection word was not accepted");
      return exit_code::kProtection;
    case Auto_Outcome::kFileMissing:
      Error_Line(result.rows.firmware == busflash::kRowFileMissing ? "firmware file not found: " + line.Firmware_File
                                                                    : "project file not found: " + line.Project_File);
      return exit_code::kFileMissing;
    case Auto_Outcome::kTransferError:
      explain("the transfer failed");
      return exit_code::kTransfer;
    case Auto_Outcome::kReadBackMismatch:
      Error_Line("what was read back differs from the file");
      return exit_code::kReadBack;
    case Auto_Outcome::kStopped:
      Error_Line("interrupted");
      return exit_code::kInterrupted;
  }
  return exit_code::kTransfer;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const common::Result<busflash::Cli_Arguments> parsed = busflash::Parse_Cli_Arguments(arguments);
  if (!parsed) {
    Error_Line(parsed.error().message);
    std::cerr << kUsage << "Try 'busflash-cli --help'.\n";
    return exit_code::kUsage;
  }
  switch (parsed->action) {
    case busflash::Cli_Arguments::Action::kHelp:
      std::cout << kUsage << kHelpIntro << busflash::kArgumentsHelp << kHelpRest;
      return exit_code::kOk;
    case busflash::Cli_Arguments::Action::kListPorts:
      return List_Ports();
    case busflash::Cli_Arguments::Action::kRun:
      break;
  }

  const busflash::Command_Line line = busflash::Read_Command_Line(parsed->updater_arguments);
  if (!line.Anything_Requested()) {
    Error_Line("nothing was requested: neither FW (write the firmware) nor PW (write the project) is given");
    std::cerr << kUsage;
    return exit_code::kUsage;
  }

  busflash::Tighten_Timer_Slack();
  busflash::Auto_Setup setup;
  setup.timing = busflash::Auto_Timing{}.Scaled(parsed->time_scale);
  setup.max_tries = parsed->max_tries;
  setup.factories.warn = [](const std::string& text) { Error_Line("warning: " + text); };
  busflash::Auto_Sequence sequence(line, std::move(setup));
  Console console;
  sequence.On_Status([&console](const busflash::Status_Rows& rows) { console.Show_Rows(rows); });
  sequence.On_Progress([&console](int position) { console.Show_Progress(position); });
  sequence.On_Search([&console](const busflash::Search_Event& event) { console.Show_Search(event); });

  running_sequence = &sequence;
  std::signal(SIGINT, On_Interrupt);
  std::signal(SIGTERM, On_Interrupt);
  const busflash::Auto_Result result = sequence.Run_Auto_Sequence();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  running_sequence = nullptr;
  console.Erase_Bar();
  return Report(result, line);
}
