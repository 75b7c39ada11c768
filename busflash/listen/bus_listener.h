#pragma once
// Listening to the bus: for a while, at the bit rate of a bit-rate index,
// through an interface that can hear the bus without sending on it (an
// slcan adapter opened listen-only, a SocketCAN interface only read), the
// other nodes' frames gathered per identifier. The USB-CAN adapter is
// refused before its port is opened.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "busflash/auto/port_argument.h"
#include "busflash/channel/link_timing.h"
#include "busflash/listen/frame_tally.h"
#include "common/serial/clock.h"

namespace busflash {

struct Listen_Setup {
  Channel_Factories factories;             // empty: the system's ports
  common::serial::Clock* clock = nullptr;  // null: the real clock
  // The interface's own set-up pauses; the listening time is not scaled.
  Link_Timing timing;
  // How often the progress is reported; a stop ends the listening within
  // one such period.
  std::chrono::microseconds report_period{std::chrono::milliseconds(250)};
};

struct Listen_Progress {
  std::chrono::microseconds listened{0};
  std::chrono::microseconds duration{0};
  std::uint64_t frames = 0;
  std::size_t entries = 0;
};

enum class Listen_Outcome {
  // Listened to the end, or until a stop: the tally holds what was heard.
  kHeard,
  // The interface cannot listen, or not at this bit rate, or the index
  // names no bit rate. Nothing was opened.
  kRefused,
  // The port argument names no port, the port did not open, no adapter
  // answered, or it failed while listening (the adapter went away, the bus
  // is in error).
  kPortError,
  // Stopped before the listening began.
  kStopped,
};

struct Listen_Result {
  Listen_Outcome outcome = Listen_Outcome::kHeard;
  // Why it is not kHeard, for the user.
  std::string message;
  std::uint32_t bit_rate = 0;
  // How long it listened: the duration asked for, or less after a stop.
  std::chrono::microseconds listened{0};
  bool stopped_early = false;
  Frame_Tally tally;
};

class Bus_Listener {
 public:
  explicit Bus_Listener(Listen_Setup setup = {});

  // Listens on `port_argument` at the bit rate of `index` (1 to 11) for
  // `duration`; `progress` hears how far it is, once at the start and then
  // every report period.
  Listen_Result Listen(std::string_view port_argument, std::int32_t index, std::chrono::microseconds duration,
                       const std::function<void(const Listen_Progress&)>& progress = {});

  // From any thread, and from a signal handler: ends the listening within
  // one report period; what was heard is kept.
  void Request_Stop() noexcept { stop_requested_.store(true); }

 private:
  Listen_Setup setup_;
  std::atomic<bool> stop_requested_{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler stops the listening");
};

}  // namespace busflash
