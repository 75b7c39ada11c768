#pragma once
// Starting the updater and waiting for it. The window layer asks this
// interface, so tests can capture the command instead of running a process.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "marlith/update/update_outcome.h"

namespace marlith::ui {

class Program_Starter {
 public:
  virtual ~Program_Starter() = default;
  // Starts `program` with `arguments` (no shell; paths and arguments as
  // bytes, whatever their encoding) and the "NAME=value" entries of
  // `environment` on top of ours, and returns when it has ended or the wait
  // bound has passed; the program is left running then.
  [[nodiscard]] virtual Updater_Outcome Start_And_Wait(const std::filesystem::path& program,
                                                       const std::vector<std::string>& arguments,
                                                       const std::vector<std::string>& environment) = 0;
};

inline constexpr std::chrono::milliseconds kUpdaterWaitBound{150000};

// Runs the program as a child process. The wait is a local event loop, so
// windows keep painting; the caller blocks their input meanwhile.
class Process_Starter final : public Program_Starter {
 public:
  explicit Process_Starter(std::chrono::milliseconds bound = kUpdaterWaitBound) : bound_(bound) {}
  [[nodiscard]] Updater_Outcome Start_And_Wait(const std::filesystem::path& program,
                                               const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& environment) override;

 private:
  std::chrono::milliseconds bound_;
};

}  // namespace marlith::ui
