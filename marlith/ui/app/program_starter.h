#pragma once
// Starting the updater and hearing when it ends. The window layer asks this
// interface, so tests can capture the command and end the "updater" when
// they choose instead of running a process.
#include <QObject>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"
#include "marlith/update/update_outcome.h"

namespace marlith::ui {

// One run of the updater. It tells once how the updater ended, however long
// that takes, and then deletes itself. It has no parent: it outlives a
// window that stopped waiting for it.
class Updater_Run : public QObject {
  Q_OBJECT

 public:
  Updater_Run() = default;

 signals:
  void Ended(const marlith::Updater_Outcome& outcome);
};

class Program_Starter {
 public:
  virtual ~Program_Starter() = default;
  // Starts `program` with `arguments` (no shell; paths and arguments as
  // bytes, whatever their encoding) and the "NAME=value" entries of
  // `environment` on top of ours. Returns at once: the run's Ended signal
  // tells the end. The error is the system's reason it did not start.
  [[nodiscard]] virtual common::Result<Updater_Run*> Start(const std::filesystem::path& program,
                                                           const std::vector<std::string>& arguments,
                                                           const std::vector<std::string>& environment) = 0;
};

// How long the configurator's windows wait for the updater before they take
// input again; the updater is watched on after that.
inline constexpr std::chrono::milliseconds kUpdaterWaitBound{150000};

// Runs the program as a child process and hears its end from the system.
class Process_Starter final : public Program_Starter {
 public:
  [[nodiscard]] common::Result<Updater_Run*> Start(const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments,
                                                   const std::vector<std::string>& environment) override;
};

}  // namespace marlith::ui
