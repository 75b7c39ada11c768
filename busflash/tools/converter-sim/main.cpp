// converter-sim: the USB-to-CAN adapter with a converter behind it, on a
// pseudo-terminal, or the converter alone on a SocketCAN interface, for the
// updater's tests, its benchmark and offline demos.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "busflash/socketcan/can_socket.h"
#include "common/atomic_file.h"
#include "common/updater_contract.h"
#include "converter_sim.h"
#include "pty_port.h"
#include "sim_can_bus.h"
#include "sim_options.h"
#include "sim_server.h"

namespace {

using namespace busflash::sim;

// Set by Stop_Pipe and used by the signal handler, which gets nothing but the signal number and so
// must find the descriptor in a global.
int stop_write_end = -1;

// The descriptor is non-blocking, so signals that come faster than anyone reads can fill the pipe
// without blocking the handler. A lost byte does not matter: nobody counts them, and one unread
// byte keeps the read end readable.
void On_Stop_Signal(int) {
  const char byte = 1;
  // Nothing else is safe in a signal handler; the loop sees the pipe.
  [[maybe_unused]] const ssize_t n = ::write(stop_write_end, &byte, 1);
}

// Returns the read end of a pipe that turns readable on SIGTERM, SIGINT or
// SIGHUP; -1 when no pipe could be made.
int Stop_Pipe() {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  for (const int fd : ends) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  // Must be set before the handlers are installed below, or an early signal would write to
  // descriptor -1 and the request to stop would be lost.
  stop_write_end = ends[1];
  struct sigaction action {};
  action.sa_handler = On_Stop_Signal;
  sigemptyset(&action.sa_mask);
  // No flags are set, SA_RESTART included, so a signal can end a waiting call with EINTR.
  // Serve_Can_Bus then goes round its loop and finds the pipe readable.
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
  // A test that stops reading our standard output must not kill us.
  ::signal(SIGPIPE, SIG_IGN);
  return ends[0];
}

void Log_Line(const std::string& line) {
  const std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string Summary(const Converter_Sim& sim) {
  const Converter_Counts& counts = sim.Converter().Counts();
  std::string text = "SUMMARY: boot entries " + std::to_string(counts.boot_entries) + ", identify " +
                     std::to_string(counts.identify) + ", read " + std::to_string(counts.read) + ", write " +
                     std::to_string(counts.write) + ", go-to-application " +
                     std::to_string(counts.go_to_application) + "; violations " +
                     std::to_string(sim.Log().Violation_Count());
  const char* separator = " (";
  for (const auto& [category, count] : sim.Log().Violations_By_Category()) {
    text += separator + category + " " + std::to_string(count);
    separator = ", ";
  }
  if (sim.Log().Violation_Count() > 0) text += ")";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  auto options = Parse_Sim_Options(arguments);
  if (!options) {
    std::fprintf(stderr, "converter-sim: %s\n", options.error().message.c_str());
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(Usage_Text().c_str(), stdout);
    return kExitOk;
  }
  // Done before any port exists, so that a preset that cannot be used ends the run before a port
  // line is printed.
  if (common::Status loaded = Load_Presets(*options); !loaded) {
    std::fprintf(stderr, "converter-sim: %s\n", loaded.error().message.c_str());
    return kExitUsage;
  }

  // The handlers must be in place before the port line goes out: whoever reads that line may send
  // SIGTERM at once and still gets the summary and the output files.
  const int stop_fd = Stop_Pipe();
  if (stop_fd < 0) {
    std::perror("converter-sim: pipe");
    return kExitFailure;
  }
  const bool quiet = options->quiet;
  auto log_event = [quiet](const std::string& line) {
    if (!quiet) Log_Line(line);
  };
  Converter_Sim sim(options->settings, [&](Log_Kind kind, const std::string& line) {
    // Faults arrive as plain events and are told apart only by the start of their text; if that
    // prefix changed, --quiet would hide them.
    if (kind == Log_Kind::Violation || line.starts_with("FAULT:")) {
      Log_Line(line);
    } else {
      log_event(line);
    }
  });

  // The first line is the contract with whoever started us: the port to open.
  if (options->can_interface) {
    const common::Result<int> socket = busflash::Open_Can_Socket(*options->can_interface);
    if (!socket) {
      std::fprintf(stderr, "converter-sim: %s\n", socket.error().message.c_str());
      return kExitFailure;
    }
    std::printf("%s%s\n", std::string(common::updater::kSocketCanPrefix).c_str(), options->can_interface->c_str());
    // Standard output is fully buffered when it is a pipe; without the flush the starter would
    // wait for a line that stays here until exit.
    std::fflush(stdout);
    Serve_Can_Bus(*socket, sim, std::chrono::milliseconds(options->reply_delay_ms), stop_fd, log_event);
    ::close(*socket);
  } else {
    auto port = Pty_Port::Open();
    if (!port) {
      std::fprintf(stderr, "converter-sim: %s\n", port.error().message.c_str());
      return kExitFailure;
    }
    std::printf("%s\n", (*port)->Device_Path().c_str());
    std::fflush(stdout);
    Serve(**port, sim, std::chrono::milliseconds(options->reply_delay_ms), stop_fd, log_event);
  }
  Log_Line(Summary(sim));

  // A failed output file below replaces this status, so a strict run with violations then ends
  // with kExitFailure. The remaining dumps are still tried.
  int status = options->strict && sim.Log().Violation_Count() > 0 ? kExitViolations : kExitOk;
  if (options->memory_out) {
    if (common::Status written = common::Write_File_Atomically(*options->memory_out, sim.Memory_Report()); !written) {
      Log_Line("converter-sim: " + written.error().message);
      status = kExitFailure;
    }
  }
  for (const Area_Dump& dump : options->dumps) {
    const std::string bytes = sim.Converter().Memory().Area_Contents(*dump.area);
    if (common::Status written = common::Write_File_Atomically(dump.file, bytes); !written) {
      Log_Line("converter-sim: " + written.error().message);
      status = kExitFailure;
    }
  }
  return status;
}
