/*
 * Wires fake serial ports to one in-process simulator: bytes written to a port reach Answer, which
 * feeds them to sim_ and queues the replies on the same port. mutex_ guards the simulator, its log
 * and the last port, so a test can ask for counts or memory while other threads write. The factory
 * and its ports hold this object's address, so it must outlive them.
 */
#include "busflash/testing/simulated_converter.h"

#include <cerrno>

namespace busflash::testing {

using common::serial::testing::Fake_Port;

// The callback takes no lock: Answer holds mutex_ while sim_ runs, and locking it again would
// deadlock.
Simulated_Converter::Simulated_Converter(sim::Sim_Settings settings)
    : sim_(std::move(settings), [this](sim::Log_Kind, const std::string& line) { log_.push_back(line); }) {}

Port_Factory Simulated_Converter::Ports() {
  return [this]() -> std::unique_ptr<common::serial::Serial_Port> {
    auto port = std::make_unique<Fake_Port>(clock_);
    port->Set_Responder([this](Fake_Port& p, const std::string& written) { Answer(p, written); });
    // Read when a port is made, so a refusal set after Ports() still applies to the next port.
    if (refuse_open_ != 0) port->Refuse_Open(refuse_open_);
    std::lock_guard lock(mutex_);
    port_ = port.get();
    return port;
  };
}

Fake_Port* Simulated_Converter::Port() const {
  std::lock_guard lock(mutex_);
  return port_;
}

std::vector<std::string> Simulated_Converter::Log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void Simulated_Converter::Silence() {
  std::lock_guard lock(mutex_);
  silent_ = true;
}

sim::Converter_Counts Simulated_Converter::Counts() const {
  std::lock_guard lock(mutex_);
  return sim_.Converter().Counts();
}

bool Simulated_Converter::In_Boot_Loader() const {
  std::lock_guard lock(mutex_);
  return sim_.Converter().In_Boot_Loader();
}

std::string Simulated_Converter::Memory(std::uint32_t address, std::size_t count) const {
  std::lock_guard lock(mutex_);
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    bytes += static_cast<char>(sim_.Converter().Memory().At(address + static_cast<std::uint32_t>(i)));
  }
  return bytes;
}

std::vector<std::string> Simulated_Converter::Requests() const {
  std::vector<std::string> requests;
  // Log() locks and copies, so this method must not hold mutex_ itself.
  for (const std::string& line : Log()) {
    if (line.starts_with("BOOT: ")) requests.push_back(line);
  }
  return requests;
}

int Simulated_Converter::Violations() const {
  std::lock_guard lock(mutex_);
  return sim_.Log().Violation_Count();
}

void Simulated_Converter::Answer(Fake_Port& port, const std::string& written) {
  std::vector<std::string> answers;
  {
    std::lock_guard lock(mutex_);
    answers = sim_.Receive(written);
    if (sim_.Hangup_Due()) {
      port.Fail(EIO);
      return;
    }
    // Tested after Receive, so a silenced simulator still takes in what is written and a hangup
    // still fails the port; only the answers are dropped.
    if (silent_) return;
  }
  for (const std::string& answer : answers) port.Queue_Input(answer, reply_delay);
}

}  // namespace busflash::testing
