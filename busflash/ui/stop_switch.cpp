/*
 * Lets one thread cut short the serial calls and sleeps of another. The factory from Ports() wraps
 * each real port in one that tests a shared flag before it passes a call on, and the clock waits
 * on a condition variable instead of sleeping. Trip sets the flag and wakes the sleepers; nothing
 * here clears it again. Ports share ownership of the flag, while the clock holds a plain reference
 * and is valid only as long as the switch.
 */
#include "busflash/ui/stop_switch.h"

#include <cerrno>

namespace busflash::ui {
namespace {

using common::serial::Serial_Port;

constexpr const char* kStoppedText = "Stopped";

// The real port behind a switch. Once tripped it never touches the line
// again, so a transfer that would retry without limit ends at its next call.
class Stoppable_Port final : public Serial_Port {
 public:
  Stoppable_Port(std::unique_ptr<Serial_Port> port, std::shared_ptr<Stop_Switch::State> state)
      : port_(std::move(port)), state_(std::move(state)) {}

  common::serial::Open_Status Open(const std::string& device_path) override {
    if (Stopped()) return {ECANCELED, kStoppedText};
    return port_->Open(device_path);
  }
  // Passed on even after a trip, so that the device can still be released.
  void Close() override { port_->Close(); }
  bool Is_Open() const override { return port_->Is_Open(); }
  common::Result<int> Write(std::span<const std::uint8_t> bytes) override {
    // The flag is tested before the call: one already inside the real port runs to its end, and
    // the next one fails.
    if (Stopped()) return common::Error{kStoppedText};
    return port_->Write(bytes);
  }
  common::Result<int> Read(std::span<std::uint8_t> buffer) override {
    if (Stopped()) return common::Error{kStoppedText};
    return port_->Read(buffer);
  }
  // An int has no room for an error, so a stopped port reports that nothing is waiting.
  int Bytes_Waiting() override { return Stopped() ? 0 : port_->Bytes_Waiting(); }
  void Purge_Receive() override {
    if (!Stopped()) port_->Purge_Receive();
  }
  // A purge of the transmit queue may wait for the line; not once stopped.
  void Purge_Transmit() override {
    if (!Stopped()) port_->Purge_Transmit();
  }
  common::Result<bool> Wait_For_Data(std::chrono::microseconds timeout) override {
    if (Stopped()) return common::Error{kStoppedText};
    return port_->Wait_For_Data(timeout);
  }

 private:
  bool Stopped() const { return state_->tripped.load(); }

  std::unique_ptr<Serial_Port> port_;
  std::shared_ptr<Stop_Switch::State> state_;
};

}  // namespace

// clock_ binds to *state_, so state_ must stay declared before clock_ in the class.
Stop_Switch::Stop_Switch(Port_Factory ports)
    : state_(std::make_shared<State>()),
      ports_(ports ? std::move(ports) : common::serial::Create_System_Port),
      clock_(*state_) {}

void Stop_Switch::Trip() {
  {
    // Without the lock, the store and the notify could both fall between a sleeper's test of the
    // flag and its wait, and the sleeper would miss the wake-up and sleep its full time.
    std::lock_guard lock(state_->mutex);
    state_->tripped.store(true);
  }
  state_->tripped_changed.notify_all();
}

Port_Factory Stop_Switch::Ports() const {
  // The lambda copies the factory and the shared pointer, so it stays usable after the switch is
  // gone.
  return [ports = ports_, state = state_]() -> std::unique_ptr<Serial_Port> {
    return std::make_unique<Stoppable_Port>(ports(), state);
  };
}

void Stop_Switch::Stoppable_Clock::Sleep(std::chrono::microseconds duration) {
  if (duration <= std::chrono::microseconds::zero()) return;
  std::unique_lock lock(state_.mutex);
  // The predicate is tested before waiting, so a sleep begun after the trip returns at once, and a
  // spurious wake-up does not end a sleep early.
  state_.tripped_changed.wait_for(lock, duration, [this] { return state_.tripped.load(); });
}

}  // namespace busflash::ui
