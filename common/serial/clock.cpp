/*
 * Backs the clock interface with a real thread sleep and the steady clock, through one shared
 * object that is built on the first call.
 */
#include "common/serial/clock.h"

#include <thread>

namespace common::serial {
namespace {

class System_Clock : public Clock {
 public:
  void Sleep(std::chrono::microseconds duration) override { std::this_thread::sleep_for(duration); }
  std::chrono::microseconds Now() const override {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
  }
};

}  // namespace

Clock& Real_Clock() {
  static System_Clock clock;
  return clock;
}

}  // namespace common::serial
