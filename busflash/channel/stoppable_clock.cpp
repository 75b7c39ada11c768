/*
 * Passes time through to an underlying clock, and on the real clock sleeps on a condition variable
 * instead, so that Stop can wake the sleeper.
 */
#include "busflash/channel/stoppable_clock.h"

namespace busflash {

Stoppable_Clock::Stoppable_Clock(common::serial::Clock* time)
    : time_(time != nullptr ? time : &common::serial::Real_Clock()), real_(time_ == &common::serial::Real_Clock()) {}

void Stoppable_Clock::Sleep(std::chrono::microseconds duration) {
  if (duration <= std::chrono::microseconds::zero() || Stopped()) return;
  if (!real_) {
    time_->Sleep(duration);
    return;
  }
  std::unique_lock lock(mutex_);
  stopped_changed_.wait_for(lock, duration, [this] { return Stopped(); });
}

std::chrono::microseconds Stoppable_Clock::Now() const { return time_->Now(); }

void Stoppable_Clock::Stop() {
  {
    // Without the mutex a stop could fall between a sleeper's test and its wait, and the wake-up
    // would be lost.
    std::lock_guard lock(mutex_);
    stopped_.store(true);
  }
  stopped_changed_.notify_all();
}

}  // namespace busflash
