#include "busflash/socketcan/socketcan_channel.h"

#include <linux/can.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace busflash {
namespace {

common::Error Socket_Error(std::string_view what, int error_number) {
  return common::Error{std::string(what) + ": " + std::strerror(error_number)};
}

}  // namespace

SocketCan_Channel::SocketCan_Channel(const std::string& interface_name, Can_Socket_Access access,
                                     const Channel_Setup& setup, Warning_Sink warn)
    : Can_Channel(interface_name, setup), access_(std::move(access)), warn_(std::move(warn)) {
  if (!access_.open) access_.open = Open_Can_Socket;
  if (!access_.bit_rates) access_.bit_rates = System_Can_Bit_Rates();
}

SocketCan_Channel::~SocketCan_Channel() { Close(); }

common::serial::Open_Status SocketCan_Channel::Open_Device() {
  Close_Device();
  common::Result<int> fd = access_.open(Device());
  if (!fd) return {ENODEV, fd.error().message};
  fd_ = *fd;
  return {};
}

void SocketCan_Channel::Close_Device() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  frames_.Clear();
}

common::Status SocketCan_Channel::Start_Can(std::uint32_t bit_rate) { return Change_Bit_Rate(bit_rate); }

common::Status SocketCan_Channel::Change_Bit_Rate(std::uint32_t bit_rate) {
  Can_Bit_Rates& rates = *access_.bit_rates;
  const std::optional<std::uint32_t> current = rates.Bit_Rate(Device());
  if (!current) {
    if (!warned_ && warn_) {
      warn_(Device() + ": the bit rate of this interface cannot be set; it is used at the rate it has");
    }
    warned_ = true;
    return common::Status::Ok();
  }
  if (*current == bit_rate) return common::Status::Ok();
  if (!rates.May_Configure()) {
    return common::Error{"setting " + std::to_string(bit_rate) + " bit/s on " + Device() +
                         " needs the right to configure network interfaces (CAP_NET_ADMIN): run the update as "
                         "root, or grant it once with: sudo setcap cap_net_admin+ep <path of this program>"};
  }
  common::Status configured = rates.Configure(Device(), bit_rate);
  if (!configured) return configured;
  Pause(Timing().bit_rate_pause);
  return common::Status::Ok();
}

common::Status SocketCan_Channel::Send_Frame(const Can_Frame& frame) {
  if (fd_ < 0) return Socket_Error("send", EBADF);
  const can_frame out = Kernel_Frame(frame);
  for (;;) {
    const ssize_t n = ::write(fd_, &out, sizeof out);
    if (n == static_cast<ssize_t>(sizeof out)) return common::Status::Ok();
    if (n >= 0) return common::Error{"send: the frame went out cut short"};
    if (errno == EINTR) continue;
    // A full transmit queue (ENOBUFS on CAN, EAGAIN on a stand-in) drains
    // at the bus's pace; wait for room as a serial write does.
    if (errno != ENOBUFS && errno != EAGAIN) return Socket_Error("send", errno);
    pollfd room{fd_, POLLOUT, 0};
    const int ready = ::poll(&room, 1, static_cast<int>(common::serial::kCallTimeout.count()));
    if (ready < 0 && errno != EINTR) return Socket_Error("send", errno);
    if (ready == 0) return common::Error{"send: the interface took no frame for 2 s (is the bus connected?)"};
    if ((room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return Socket_Error("send", ENETDOWN);
  }
}

void SocketCan_Channel::Discard_Input() {
  (void)Drain();
  frames_.Discard_Pending();
}

common::Status SocketCan_Channel::Drain() {
  if (fd_ < 0) return Socket_Error("receive", EBADF);
  for (;;) {
    can_frame in{};
    const ssize_t n = ::read(fd_, &in, sizeof in);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return common::Status::Ok();
      return Socket_Error("receive", errno);
    }
    // The peer end of a stand-in closed: as an unplugged interface.
    if (n == 0) return Socket_Error("receive", ENETDOWN);
    if (n != static_cast<ssize_t>(sizeof in)) continue;
    // Error and remote frames carry nothing the dialogue reads.
    if ((in.can_id & (CAN_ERR_FLAG | CAN_RTR_FLAG)) != 0) continue;
    frames_.Push(Frame_Of_Kernel(in));
  }
}

common::Result<int> SocketCan_Channel::Waiting() {
  if (common::Status drained = Drain(); !drained) return drained.error();
  return frames_.Pending();
}

common::Result<bool> SocketCan_Channel::Wait_For_Input(std::chrono::microseconds timeout) {
  if (frames_.Pending() > 0) return true;
  if (fd_ < 0) return Socket_Error("receive", EBADF);
  pollfd input{fd_, POLLIN, 0};
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  const int ready = ::poll(&input, 1, static_cast<int>(milliseconds));
  if (ready < 0) return errno == EINTR ? common::Result<bool>(false) : Socket_Error("receive", errno);
  if (ready == 0) return false;
  if ((input.revents & POLLIN) == 0) return Socket_Error("receive", ENETDOWN);
  return true;
}

common::Result<int> SocketCan_Channel::Take(int units) { return frames_.Take(units); }

std::vector<Can_Frame> SocketCan_Channel::Take_Collection() { return frames_.Take_Collection(); }

int SocketCan_Channel::Collection_Capacity() const { return kFrameCollectionCapacity; }

}  // namespace busflash
