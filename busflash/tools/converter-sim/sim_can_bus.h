#pragma once
// The simulator's event loop on a CAN socket, with the converter straight on
// the bus: waits in poll() for frames, for an answer falling due, or for the
// stop request. Nothing runs while nothing happens.
#include <chrono>
#include <functional>
#include <string>

#include "converter_sim.h"
#include "sim_server.h"

namespace busflash::sim {

// Serves the raw CAN socket `can_fd` (or anything that carries `struct
// can_frame` the same way) until `stop_fd` turns readable or the interface
// is gone. Each answer goes out `reply_delay` after the frame that caused it.
Serve_End Serve_Can_Bus(int can_fd, Converter_Sim& sim, std::chrono::milliseconds reply_delay, int stop_fd,
                        const std::function<void(const std::string&)>& log_line);

}  // namespace busflash::sim
