#pragma once
// The pauses of a serial dialogue go through a clock object, so tests can
// put a virtual clock behind a fake port and run protocol timing instantly.
#include <chrono>

namespace common::serial {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(std::chrono::microseconds duration) = 0;
  // Time since an arbitrary start that never goes back; for deadlines.
  virtual std::chrono::microseconds Now() const = 0;
};

// Sleeps the calling thread for real.
Clock& Real_Clock();

}  // namespace common::serial
