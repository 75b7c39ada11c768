#pragma once
// converter-sim's adapter and converter in-process, behind fake serial ports
// on a virtual clock: the exact wire is recorded by the port, the pauses of
// the dialogue cost no real time, and the converter is the simulator's own.
// When the simulator cuts the line (--hangup-after), the port fails as an
// unplugged adapter's does.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "busflash/channel/serial_channel.h"
#include "common/serial/testing/fake_port.h"
#include "converter_sim.h"

namespace busflash::testing {

class Simulated_Converter {
 public:
  explicit Simulated_Converter(sim::Sim_Settings settings = {});

  // Ports for a channel; each one made is wired to the simulator (a new
  // port meets the same converter, as after a reconnect).
  Port_Factory Ports();
  common::serial::testing::Virtual_Clock& Clock() { return clock_; }
  // The last port made; null before the first.
  common::serial::testing::Fake_Port* Port() const;
  // Ports made from now on refuse to open with this errno.
  void Refuse_Open(int error_number) { refuse_open_ = error_number; }
  // From now on nothing the converter or the adapter says reaches the port.
  void Silence();

  // What the converter has seen and holds; safe while the updater's
  // threads run.
  sim::Converter_Counts Counts() const;
  bool In_Boot_Loader() const;
  // `count` bytes of flash from `address` (0xFF where nothing was written).
  std::string Memory(std::uint32_t address, std::size_t count) const;
  // Every log line of the simulator, violations included.
  std::vector<std::string> Log() const;
  // The log lines of the boot-loader's requests ("BOOT: read #1 ...").
  std::vector<std::string> Requests() const;
  int Violations() const;

  // How long after the bytes that caused them the answers arrive.
  std::chrono::microseconds reply_delay{std::chrono::milliseconds(1)};

 private:
  void Answer(common::serial::testing::Fake_Port& port, const std::string& written);

  common::serial::testing::Virtual_Clock clock_;
  mutable std::mutex mutex_;
  std::vector<std::string> log_;
  sim::Converter_Sim sim_;
  common::serial::testing::Fake_Port* port_ = nullptr;
  int refuse_open_ = 0;
  bool silent_ = false;
  // Replies go out `reply_delay` after the bytes that caused them.
};

}  // namespace busflash::testing
