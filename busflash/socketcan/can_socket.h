#pragma once
// What a SocketCAN channel needs from the kernel: a socket that carries
// `struct can_frame`, bound to one interface, and the interface's link
// (rtnetlink): whether it is a CAN interface, whether it is up, its bit rate
// and the rates it can take, and the two changes the channel makes to it.
// Tests put stand-ins here: a socketpair carries the same frames, and the
// link is a table.
#include <linux/can.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "busflash/channel/can_frame.h"
#include "common/result.h"

namespace busflash {

// Opens a non-blocking socket bound to the interface `name`; its file
// descriptor, which the caller then owns.
using Can_Socket_Opener = std::function<common::Result<int>(const std::string& name)>;

// A network interface as the kernel describes it.
struct Can_Link {
  int index = 0;
  // The interface carries CAN frames (type ARPHRD_CAN): can0, vcan0, slcan0.
  bool is_can = false;
  bool up = false;
  // The kernel's CAN device layer drives it (link kind "can"), so its bit
  // rate is set through netlink; vcan and vxcan have no bit rate at all.
  bool bit_rate_settable = false;
  // 0 while the interface does not know its rate (slcan before a rate is
  // set through netlink).
  std::uint32_t bit_rate = 0;
  // The only rates the interface takes (slcan's S0-S8); empty: any rate its
  // bit timing allows.
  std::vector<std::uint32_t> fixed_bit_rates;
};

class Can_Links {
 public:
  virtual ~Can_Links() = default;
  // The interface named `name`; the error says that there is none.
  virtual common::Result<Can_Link> Link(const std::string& name) = 0;
  // Each returns 0, or the errno the kernel refused the change with.
  [[nodiscard]] virtual int Set_Up(int index, bool up) = 0;
  // Only while the interface is down.
  [[nodiscard]] virtual int Set_Bit_Rate(int index, std::uint32_t bit_rate) = 0;
};

// How a SocketCAN channel reaches the system; empty members: the kernel's.
struct Can_Socket_Access {
  Can_Socket_Opener open;
  std::shared_ptr<Can_Links> links;
};

// A frame as the kernel's CAN sockets carry it, and back: an extended frame
// carries CAN_EFF_FLAG.
can_frame Kernel_Frame(const Can_Frame& frame);
Can_Frame Frame_Of_Kernel(const can_frame& in);

// The refusal of an interface that carries no CAN frames (lo, eth0).
std::string Not_Can_Text(const std::string& name);
// The link named `name`, refused unless it is a CAN interface: nothing of
// another interface is read further or changed.
common::Result<Can_Link> Can_Link_Named(Can_Links& links, const std::string& name);

// The kernel's raw CAN socket, bound to a CAN interface only.
common::Result<int> Open_Can_Socket(const std::string& name);
// The kernel's links, through libnl-route-3.
std::shared_ptr<Can_Links> System_Can_Links();

// The link an RTM_NEWLINK message describes, as the kernel answers
// RTM_GETLINK, read as libnl reads the kernel's answer; an error when the
// message is cut short. Exposed for tests.
common::Result<Can_Link> Parse_Link_Message(std::span<const std::byte> message);

}  // namespace busflash
