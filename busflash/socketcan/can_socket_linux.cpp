/*
 * Converts frames to and from the kernel's layout and opens the raw CAN socket that carries them.
 * Opening first looks the interface up and refuses one that is not CAN, then binds a socket to the
 * index found; each failure comes back as an error text.
 */
#include <fcntl.h>
#include <linux/can.h>
#include <linux/can/raw.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "busflash/socketcan/can_socket.h"

namespace busflash {
namespace {

std::string System_Text(int error_number) { return std::strerror(error_number); }

}  // namespace

can_frame Kernel_Frame(const Can_Frame& frame) {
  can_frame out{};
  out.can_id = frame.extended ? ((frame.id & CAN_EFF_MASK) | CAN_EFF_FLAG) : (frame.id & CAN_SFF_MASK);
  // Limits the copy below to the eight bytes the kernel's frame holds.
  out.len = std::min<std::uint8_t>(frame.length, CAN_MAX_DLEN);
  std::memcpy(out.data, frame.data.data(), out.len);
  return out;
}

Can_Frame Frame_Of_Kernel(const can_frame& in) {
  Can_Frame frame;
  // Settled before the identifier, whose mask depends on it: 29 bits if extended, otherwise 11.
  frame.extended = (in.can_id & CAN_EFF_FLAG) != 0;
  frame.remote = (in.can_id & CAN_RTR_FLAG) != 0;
  frame.id = in.can_id & (frame.extended ? CAN_EFF_MASK : CAN_SFF_MASK);
  frame.length = std::min<std::uint8_t>(in.len, CAN_MAX_DLEN);
  // A remote frame's length says how much is asked for, not what it carries, so its data stays at
  // the default.
  if (!frame.remote) std::memcpy(frame.data.data(), in.data, frame.length);
  return frame;
}

std::string Not_Can_Text(const std::string& name) { return name + " is not a CAN interface"; }

common::Result<Can_Link> Can_Link_Named(Can_Links& links, const std::string& name) {
  common::Result<Can_Link> link = links.Link(name);
  if (link && !link->is_can) return common::Error{Not_Can_Text(name)};
  return link;
}

common::Result<int> Open_Can_Socket(const std::string& name) {
  // Bound by index, so the socket is on the interface just looked at.
  const common::Result<Can_Link> link = Can_Link_Named(*System_Can_Links(), name);
  if (!link) return link.error();
  // Non-blocking, so that a reader can empty the queue until EAGAIN.
  const int fd = ::socket(PF_CAN, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, CAN_RAW);
  if (fd < 0) {
    const int error_number = errno;
    if (error_number == EAFNOSUPPORT || error_number == EPROTONOSUPPORT) {
      return common::Error{"this system has no CAN sockets (the kernel modules can and can-raw are not loaded)"};
    }
    return common::Error{"cannot open a CAN socket: " + System_Text(error_number)};
  }
  sockaddr_can address{};
  address.can_family = AF_CAN;
  address.can_ifindex = link->index;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Saved before close, which may overwrite errno.
    const int error_number = errno;
    ::close(fd);
    return common::Error{"cannot bind to " + name + ": " + System_Text(error_number)};
  }
  return fd;
}

}  // namespace busflash
