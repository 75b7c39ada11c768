#pragma once
// The clock of a connection: every pause of the dialogue goes through it,
// so stopping the connection ends a pause at once instead of after the
// seconds a boot attempt or a search can sleep.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "common/serial/clock.h"

namespace busflash {

class Stoppable_Clock final : public common::serial::Clock {
 public:
  // `time` keeps the time; null or the real clock: real time, and a stop
  // wakes a sleeper. A virtual clock (tests) simply stops advancing.
  explicit Stoppable_Clock(common::serial::Clock* time = nullptr);

  void Sleep(std::chrono::microseconds duration) override;
  std::chrono::microseconds Now() const override;

  // From any thread: every sleep, now and later, returns at once.
  void Stop();
  bool Stopped() const { return stopped_.load(); }

 private:
  common::serial::Clock* time_;
  bool real_;
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable stopped_changed_;
};

}  // namespace busflash
