#pragma once
// Ends whatever the updater is doing with the adapter at once: a clock whose
// sleeps wake early and a port that fails every call once the switch is
// tripped. The worker, the boot entry and the automatic sequence run on
// these, so stopping needs no cooperation from inside the long pauses and
// waits of the boot-loader dialogue (up to minutes during a search).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "busflash/adapter/adapter_link.h"
#include "common/serial/clock.h"

namespace busflash::ui {

class Stop_Switch {
 public:
  // `ports` makes the real ports; empty: the system's port.
  explicit Stop_Switch(Port_Factory ports = {});
  Stop_Switch(const Stop_Switch&) = delete;
  Stop_Switch& operator=(const Stop_Switch&) = delete;

  // From any thread: every sleep returns, every port call fails from now on.
  void Trip();
  bool Tripped() const { return state_->tripped.load(); }

  // Must outlive every worker that uses it.
  common::serial::Clock& Clock() { return clock_; }
  // Ports that keep this switch's state alive for as long as they exist.
  Port_Factory Ports() const;

  struct State {
    std::atomic<bool> tripped{false};
    std::mutex mutex;
    std::condition_variable tripped_changed;
  };

 private:
  class Stoppable_Clock final : public common::serial::Clock {
   public:
    explicit Stoppable_Clock(State& state) : state_(state) {}
    void Sleep(std::chrono::microseconds duration) override;

   private:
    State& state_;
  };

  std::shared_ptr<State> state_;
  Port_Factory ports_;
  Stoppable_Clock clock_;
};

}  // namespace busflash::ui
