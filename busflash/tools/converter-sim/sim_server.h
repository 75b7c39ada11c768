#pragma once
// The simulator's event loop: waits in poll() for the updater's bytes, for a
// reply falling due, for the port being opened or closed, or for the stop
// request. Nothing runs while nothing happens.
#include <chrono>
#include <functional>
#include <string>

#include "converter_sim.h"
#include "pty_port.h"

namespace busflash::sim {

enum class Serve_End { Stopped, Hung_Up };

// Serves until `stop_fd` turns readable or the simulated line is cut. Each
// answer goes out `reply_delay` after the request that caused it; link
// events go to `log_line`.
Serve_End Serve(Pty_Port& port, Converter_Sim& sim, std::chrono::milliseconds reply_delay, int stop_fd,
                const std::function<void(const std::string&)>& log_line);

}  // namespace busflash::sim
