#pragma once
// What a SocketCAN channel needs from the kernel: a socket that carries
// `struct can_frame`, bound to one interface, and the interface's bit rate
// (netlink). Tests put stand-ins here: a socketpair carries the same frames,
// and the bit rates are a table.
#include <linux/can.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "busflash/channel/can_frame.h"
#include "common/result.h"

namespace busflash {

// Opens a non-blocking socket bound to the interface `name`; its file
// descriptor, which the caller then owns.
using Can_Socket_Opener = std::function<common::Result<int>(const std::string& name)>;

class Can_Bit_Rates {
 public:
  virtual ~Can_Bit_Rates() = default;
  // The interface's bit rate; nullopt when it has none that can be set
  // (a virtual interface such as vcan, or slcan attached with slcand).
  virtual std::optional<std::uint32_t> Bit_Rate(const std::string& name) = 0;
  // False when this process may not reconfigure interfaces (CAP_NET_ADMIN).
  virtual bool May_Configure() = 0;
  // Stops the interface, sets the bit rate and starts it again.
  virtual common::Status Configure(const std::string& name, std::uint32_t bit_rate) = 0;
};

// How a SocketCAN channel reaches the system; empty members: the kernel's.
struct Can_Socket_Access {
  Can_Socket_Opener open;
  std::shared_ptr<Can_Bit_Rates> bit_rates;
};

// A frame as the kernel's CAN sockets carry it, and back: an extended frame
// carries CAN_EFF_FLAG.
can_frame Kernel_Frame(const Can_Frame& frame);
Can_Frame Frame_Of_Kernel(const can_frame& in);

// The kernel's raw CAN socket and libsocketcan.
common::Result<int> Open_Can_Socket(const std::string& name);
std::shared_ptr<Can_Bit_Rates> System_Can_Bit_Rates();

}  // namespace busflash
