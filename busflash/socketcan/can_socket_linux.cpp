#include <fcntl.h>
#include <libsocketcan.h>
#include <linux/can.h>
#include <linux/can/netlink.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "busflash/socketcan/can_socket.h"

namespace busflash {
namespace {

constexpr int kCapNetAdmin = 12;

std::string System_Text(int error_number) { return std::strerror(error_number); }

// The effective capabilities of this process, from /proc (no libcap needed).
bool Has_Net_Admin() {
  if (::geteuid() == 0) return true;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("CapEff:")) continue;
    std::istringstream value(line.substr(7));
    unsigned long long mask = 0;
    value >> std::hex >> mask;
    return (mask >> kCapNetAdmin) & 1ULL;
  }
  return false;
}

class System_Bit_Rates final : public Can_Bit_Rates {
 public:
  std::optional<std::uint32_t> Bit_Rate(const std::string& name) override {
    can_bittiming timing{};
    if (can_get_bittiming(name.c_str(), &timing) != 0 || timing.bitrate == 0) return std::nullopt;
    return timing.bitrate;
  }

  bool May_Configure() override { return Has_Net_Admin(); }

  common::Status Configure(const std::string& name, std::uint32_t bit_rate) override {
    errno = 0;
    if (can_do_stop(name.c_str()) != 0) return Failure("stopping " + name, errno);
    if (can_set_bitrate(name.c_str(), bit_rate) != 0) {
      const int error_number = errno;
      // Left stopped, the interface would be lost to every other program.
      (void)can_do_start(name.c_str());
      return Failure("setting " + std::to_string(bit_rate) + " bit/s on " + name, error_number);
    }
    if (can_do_start(name.c_str()) != 0) return Failure("starting " + name, errno);
    return common::Status::Ok();
  }

 private:
  static common::Status Failure(const std::string& step, int error_number) {
    return common::Error{step + " failed" + (error_number != 0 ? ": " + System_Text(error_number) : "")};
  }
};

}  // namespace

can_frame Kernel_Frame(const Can_Frame& frame) {
  can_frame out{};
  out.can_id = frame.extended ? ((frame.id & CAN_EFF_MASK) | CAN_EFF_FLAG) : (frame.id & CAN_SFF_MASK);
  out.len = std::min<std::uint8_t>(frame.length, CAN_MAX_DLEN);
  std::memcpy(out.data, frame.data.data(), out.len);
  return out;
}

Can_Frame Frame_Of_Kernel(const can_frame& in) {
  Can_Frame frame;
  frame.extended = (in.can_id & CAN_EFF_FLAG) != 0;
  frame.id = in.can_id & (frame.extended ? CAN_EFF_MASK : CAN_SFF_MASK);
  frame.length = std::min<std::uint8_t>(in.len, CAN_MAX_DLEN);
  std::memcpy(frame.data.data(), in.data, frame.length);
  return frame;
}

common::Result<int> Open_Can_Socket(const std::string& name) {
  const int fd = ::socket(PF_CAN, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, CAN_RAW);
  if (fd < 0) {
    const int error_number = errno;
    if (error_number == EAFNOSUPPORT || error_number == EPROTONOSUPPORT) {
      return common::Error{"this system has no CAN sockets (the kernel modules can and can-raw are not loaded)"};
    }
    return common::Error{"cannot open a CAN socket: " + System_Text(error_number)};
  }
  const unsigned int index = ::if_nametoindex(name.c_str());
  if (index == 0) {
    ::close(fd);
    return common::Error{"no CAN interface " + name};
  }
  sockaddr_can address{};
  address.can_family = AF_CAN;
  address.can_ifindex = static_cast<int>(index);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error_number = errno;
    ::close(fd);
    return common::Error{"cannot bind to " + name + ": " + System_Text(error_number)};
  }
  return fd;
}

std::shared_ptr<Can_Bit_Rates> System_Can_Bit_Rates() { return std::make_shared<System_Bit_Rates>(); }

}  // namespace busflash
