#pragma once
// converter-sim as a child process: it serves a pseudo-terminal whose path
// is its first output line, logs to a file and, when it ends, describes the
// simulated converter in a report file. The one way every test starts it.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "busflash/testing/child_process.h"

namespace busflash::testing {

// What converter-sim's --memory-out file says.
struct Converter_Report {
  std::map<std::string, std::string> values;
  std::vector<std::string> written_areas;  // "firmware", "project", ...
  // Per --bus-traffic identifier ("0x00000123"): "data N" or "remote N".
  std::map<std::string, std::string> bus_traffic;

  static Converter_Report Parse(const std::string& text);
  bool Wrote(const std::string& area) const;
  // The value of `key`, or "(missing)".
  std::string operator[](const std::string& key) const;
};

class Simulator_Process {
 public:
  // Starts `program` with --strict, --memory-out and `options`; its log and
  // report go into `folder`.
  Simulator_Process(const std::string& program, const std::filesystem::path& folder,
                    const std::vector<std::string>& options);
  ~Simulator_Process();
  Simulator_Process(const Simulator_Process&) = delete;
  Simulator_Process& operator=(const Simulator_Process&) = delete;

  // The pseudo-terminal to open; empty when the simulator did not start.
  const std::string& Port() const { return port_; }
  // Ends the simulator; its exit status (3: it saw a line or message out of
  // form), or nothing when it did not end normally.
  std::optional<int> Stop();

  Converter_Report Report() const;
  std::string Log() const;
  // Waits until the log holds `text`; false when `timeout` passed first.
  bool Wait_For_Log(const std::string& text, std::chrono::milliseconds timeout) const;
  std::filesystem::path Dump_File(const std::string& area) const { return folder_ / (area + ".dump"); }

 private:
  std::filesystem::path folder_;
  Child_Process process_;
  std::string port_;
  std::optional<std::optional<int>> status_;
};

}  // namespace busflash::testing
