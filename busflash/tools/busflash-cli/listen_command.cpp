/*
 * Runs one listening session on a port and turns its outcome into output and an exit code.
 * Heading, progress and errors go to stderr, which leaves stdout to the final table or JSON. The
 * listener is published in running_listener before the signal handler is installed and withdrawn
 * after the handler is gone, so a signal finds it during the whole session and not beyond.
 */
#include "listen_command.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>

#include "busflash/listen/bus_listener.h"
#include "busflash/listen/listen_report.h"
#include "common/updater_contract.h"
#include "interrupts.h"

namespace {

namespace exit_code = common::updater::exit_code;

std::atomic<busflash::Bus_Listener*> running_listener = nullptr;

void Stop_Listening() {
  if (busflash::Bus_Listener* listener = running_listener.load()) listener->Request_Stop();
}

void Error_Line(const std::string& text) { std::cerr << "busflash-cli: " << text << '\n'; }

// The progress line: rewritten in place on a terminal; elsewhere (a program
// reading stderr) a line of its own once a second.
class Listen_Console {
 public:
  explicit Listen_Console(std::string heading)
      : terminal_(::isatty(STDERR_FILENO) == 1), heading_(std::move(heading)) {}

  void Show(const busflash::Listen_Progress& progress) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    const auto second = duration_cast<seconds>(progress.listened).count();
    if (!shown_) {
      Error_Line(heading_);
      shown_ = true;
      last_second_ = second;
      // Away from a terminal the heading stands for the first second: if the first report comes at
      // 0.2 s, one at 0.9 s prints nothing and one at 1.0 s prints a line, since duration_cast
      // cuts off the fraction.
      if (!terminal_) return;
    } else if (!terminal_ && second == last_second_) {
      return;
    }
    last_second_ = second;
    const std::string line = "busflash-cli: listening: " + std::to_string(second) + " of " +
                             std::to_string(duration_cast<seconds>(progress.duration).count()) + " s, " +
                             std::to_string(progress.entries) +
                             (progress.entries == 1 ? " identifier, " : " identifiers, ") +
                             std::to_string(progress.frames) + (progress.frames == 1 ? " frame" : " frames");
    // The temporary string lives until the whole expression ends, so the c_str() pointer holds
    // through fputs. The escape sequence goes back to column one and erases the line, so a shorter
    // text leaves no remains of a longer one.
    std::fputs(terminal_ ? ("\r\033[K" + line).c_str() : (line + "\n").c_str(), stderr);
    std::fflush(stderr);
  }

  void End() {
    // Erases the progress line alone; the heading ended with a newline and stays.
    if (terminal_ && shown_) std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }

 private:
  bool terminal_;
  std::string heading_;
  bool shown_ = false;
  long long last_second_ = -1;
};

}  // namespace

int Run_Listen(const busflash::Cli_Arguments& parsed) {
  busflash::Listen_Setup setup;
  setup.timing = busflash::Link_Timing{}.Scaled(parsed.time_scale);
  setup.factories.warn = [](const std::string& text) { Error_Line("warning: " + text); };
  busflash::Bus_Listener listener(setup);
  const std::chrono::seconds duration(parsed.listen_seconds);
  // The heading looks the rate up before Listen can refuse anything, so parsed.index must already
  // lie within kBitRateChoices.
  Listen_Console console(
      "listening on " + parsed.port + " at " +
      std::to_string(common::updater::kBitRateChoices[static_cast<std::size_t>(parsed.index)].bus_rate) +
      " bit/s for " + std::to_string(duration.count()) + " s");

  running_listener = &listener;
  Catch_Interrupts("\nbusflash-cli: listening ends; interrupt again to quit at once\n", Stop_Listening);
  const busflash::Listen_Result result =
      listener.Listen(parsed.port, parsed.index, duration,
                      [&console](const busflash::Listen_Progress& progress) { console.Show(progress); });
  Release_Interrupts();
  running_listener = nullptr;
  console.End();

  // Only kHeard goes on to the report; the other outcomes return with a line on stderr and leave
  // stdout empty.
  switch (result.outcome) {
    case busflash::Listen_Outcome::kHeard:
      break;
    case busflash::Listen_Outcome::kRefused:
      Error_Line(result.message);
      return exit_code::kUsage;
    case busflash::Listen_Outcome::kPortError:
      Error_Line(result.message);
      return exit_code::kPort;
    case busflash::Listen_Outcome::kStopped:
      Error_Line("interrupted");
      return exit_code::kInterrupted;
  }
  std::cout << (parsed.json ? busflash::Listen_Json(result) : busflash::Listen_Table(result));
  std::cout.flush();
  return exit_code::kOk;
}
