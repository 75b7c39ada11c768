#pragma once
// The simulator's event loop: waits in poll() for the updater's bytes, for a
// reply falling due, for the port being opened or closed, or for the stop
// request. Nothing runs while nothing happens.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "converter_sim.h"
#include "pty_port.h"

namespace busflash::sim {

enum class Serve_End { Stopped, Hung_Up };

// poll()'s timeout until `when`: 0 when it is due, at most a minute, so a
// far-off moment never overflows the int.
inline int Poll_Milliseconds_Until(std::chrono::steady_clock::time_point when,
                                   std::chrono::steady_clock::time_point now) {
  if (when <= now) return 0;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - now);
  return static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), 60000));
}

// Serves until `stop_fd` turns readable or the simulated line is cut. Each
// answer goes out `reply_delay` after the request that caused it; link
// events go to `log_line`.
Serve_End Serve(Pty_Port& port, Converter_Sim& sim, std::chrono::milliseconds reply_delay, int stop_fd,
                const std::function<void(const std::string&)>& log_line);

}  // namespace busflash::sim
