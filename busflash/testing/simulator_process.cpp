/*
 * Runs the simulator as a child, with its log, report and dumps in one folder, and reads back what
 * it wrote. The constructor waits for the first output line, which names the port to open. Stop
 * ends the process and keeps its status; the report is written at that end, so call Stop before
 * Report.
 */
#include "busflash/testing/simulator_process.h"

#include <signal.h>

#include <algorithm>
#include <sstream>

namespace busflash::testing {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Arguments(const std::filesystem::path& folder, const std::vector<std::string>& options) {
  std::vector<std::string> arguments = {"--strict",      "--memory-out", (folder / "memory.txt").string(),
                                        "--dump-area",   "firmware",     (folder / "firmware.dump").string(),
                                        "--dump-area",   "project",      (folder / "project.dump").string()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return arguments;
}

}  // namespace

Converter_Report Converter_Report::Parse(const std::string& text) {
  Converter_Report report;
  std::istringstream lines(text);
  std::string key;
  while (lines >> key) {
    std::string rest;
    std::getline(lines, rest);
    // For a key alone on its line find_first_not_of gives npos, and erase leaves rest empty.
    rest.erase(0, rest.find_first_not_of(' '));
    if (key == "written") {
      report.written_areas.push_back(rest.substr(0, rest.find(' ')));
    } else if (key == "bus_traffic") {
      // "bus_traffic 0x00000123 data 4" is stored as "data 4" under "0x00000123".
      const std::size_t space = rest.find(' ');
      report.bus_traffic[rest.substr(0, space)] = space == std::string::npos ? "" : rest.substr(space + 1);
    } else {
      // A key seen twice keeps its last value, whereas written_areas keeps duplicates.
      report.values[key] = rest;
    }
  }
  return report;
}

bool Converter_Report::Wrote(const std::string& area) const {
  return std::find(written_areas.begin(), written_areas.end(), area) != written_areas.end();
}

std::string Converter_Report::operator[](const std::string& key) const {
  const auto found = values.find(key);
  return found == values.end() ? std::string("(missing)") : found->second;
}

Simulator_Process::Simulator_Process(const std::string& program, const std::filesystem::path& folder,
                                     const std::vector<std::string>& options)
    : folder_(folder), process_(program, Arguments(folder, options), "", (folder / "sim.log").string()) {
  if (!process_.Started()) return;
  // Empty when the child ended, or ten seconds passed, without a full line.
  port_ = process_.First_Line(10s).value_or("");
}

Simulator_Process::~Simulator_Process() { Stop(); }

std::optional<int> Simulator_Process::Stop() {
  // The outer optional tells whether Stop has run, the inner one holds the exit status. It has to
  // be kept: Child_Process::Wait gives a status only once, and the destructor calls Stop again.
  if (!status_) {
    // Unlike SIGKILL, SIGTERM can be caught, which leaves the simulator time to write its report;
    // after ten seconds Wait kills it.
    process_.Signal(SIGTERM);
    status_ = process_.Wait(10s);
  }
  return *status_;
}

Converter_Report Simulator_Process::Report() const {
  return Converter_Report::Parse(Read_Text_File((folder_ / "memory.txt").string()));
}

std::string Simulator_Process::Log() const { return Read_Text_File((folder_ / "sim.log").string()); }

bool Simulator_Process::Wait_For_Log(const std::string& text, std::chrono::milliseconds timeout) const {
  return Wait_For_Text((folder_ / "sim.log").string(), text, timeout);
}

}  // namespace busflash::testing
