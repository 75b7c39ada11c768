#include "busflash/socketcan/socketcan_channel.h"

#include <linux/can.h>
#include <linux/can/error.h>
#include <linux/can/raw.h>
#include <poll.h>
#include <unistd.h>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace busflash {
namespace {

// How long a send waits before trying a full interface queue again (ENOBUFS).
constexpr std::chrono::milliseconds::rep kFullQueueRetryMs = 2;

// What the remedy for a missing CAP_NET_ADMIN names.
std::string Program_Path() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("<path of this program>") : path.string();
}

std::string Needs_Net_Admin(const std::string& doing) {
  return doing + " needs the right to configure network interfaces (CAP_NET_ADMIN): run the update as root, or " +
         "grant it once with: sudo setcap cap_net_admin+ep " + Program_Path();
}

// The error a socket reports after a failed poll (the interface went down
// or away); consumed by reading it.
int Pending_Error(int fd) {
  int error_number = 0;
  socklen_t size = sizeof error_number;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error_number, &size) != 0) return errno;
  return error_number;
}

}  // namespace

SocketCan_Channel::SocketCan_Channel(const std::string& interface_name, Can_Socket_Access access,
                                     const Channel_Setup& setup, Warning_Sink warn)
    : Can_Channel(interface_name, setup), access_(std::move(access)), warn_(std::move(warn)) {
  if (!access_.open) access_.open = Open_Can_Socket;
  if (!access_.links) access_.links = System_Can_Links();
}

SocketCan_Channel::~SocketCan_Channel() { Close(); }

bool SocketCan_Channel::Can_Set(std::uint32_t bit_rate) const {
  const std::vector<std::uint32_t> rates = Fixed_Bit_Rates();
  return rates.empty() || std::ranges::find(rates, bit_rate) != rates.end();
}

std::string SocketCan_Channel::Refusal_Text(std::uint32_t bit_rate) const {
  return std::to_string(bit_rate) + " bit/s cannot be set on " + Device() + " (it takes " +
         Bit_Rate_List_Text(Fixed_Bit_Rates()) + " bit/s)";
}

std::vector<std::uint32_t> SocketCan_Channel::Fixed_Bit_Rates() const {
  // An interface that is missing or no CAN interface refuses no rate: the
  // opening says what is wrong with it.
  const common::Result<Can_Link> link = Can_Link_Named(*access_.links, Device());
  return link ? link->fixed_bit_rates : std::vector<std::uint32_t>{};
}

common::serial::Open_Status SocketCan_Channel::Open_Device() {
  Close_Device();
  if (const common::Result<Can_Link> link = Can_Link_Named(*access_.links, Device()); !link) {
    return {ENODEV, link.error().message};
  }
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
  Can_Links& links = *access_.links;
  // Looked at afresh each time: only a CAN interface is ever changed, even
  // when the name has come to mean another interface since the opening.
  const common::Result<Can_Link> link = Can_Link_Named(links, Device());
  if (!link) return link.error();
  const std::string rate = std::to_string(bit_rate) + " bit/s";
  bool up = link->up;
  bool taken_down = false;
  bool changed = false;
  // Once refused as unsupported, the set is not tried again.
  if (!link->bit_rate_settable || rate_kept_) {
    Warn_Rate_Kept();
  } else if (link->bit_rate != bit_rate) {
    if (up) {
      if (const int refused = links.Set_Up(link->index, false); refused != 0) {
        return Change_Refused("setting " + rate + " on " + Device(), refused, "taking it down first");
      }
      up = false;
      taken_down = true;
    }
    if (const int refused = links.Set_Bit_Rate(link->index, bit_rate); refused == EOPNOTSUPP) {
      Warn_Rate_Kept();
    } else if (refused != 0) {
      // Left down, the interface would be lost to every other program.
      if (taken_down) (void)links.Set_Up(link->index, true);
      return Change_Refused("setting " + rate + " on " + Device(), refused);
    } else {
      changed = true;
    }
  }
  if (!up) {
    if (common::Status brought_up = Bring_Up(link->index); !brought_up) return brought_up;
    // The kernel gave the socket an error to report when it was bound to
    // the interface down, or when we took it down; now that it is up, that
    // error is stale, and would fail the first send.
    if (fd_ >= 0) (void)Pending_Error(fd_);
  }
  if (changed) Pause(Timing().bit_rate_pause);
  return common::Status::Ok();
}

common::Status SocketCan_Channel::Start_Listen_Only(std::uint32_t bit_rate) {
  if (common::Status started = Change_Bit_Rate(bit_rate); !started) return started;
  // The controller's reports of a bus in error come as error frames, once
  // asked for; a socket that cannot carry them (a test's stand-in) is
  // listened to without.
  const can_err_mask_t reports = CAN_ERR_BUSOFF | CAN_ERR_CRTL;
  if (fd_ >= 0) (void)::setsockopt(fd_, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &reports, sizeof reports);
  return common::Status::Ok();
}

std::optional<common::Error> SocketCan_Channel::Bus_Error(const can_frame& in) const {
  const std::string in_error = Device() + ": the bus is in error: the CAN controller ";
  if ((in.can_id & CAN_ERR_BUSOFF) != 0) return common::Error{in_error + "went bus-off"};
  constexpr std::uint8_t kPassive = CAN_ERR_CRTL_RX_PASSIVE | CAN_ERR_CRTL_TX_PASSIVE;
  if ((in.can_id & CAN_ERR_CRTL) != 0 && in.len > 1 && (in.data[1] & kPassive) != 0) {
    return common::Error{in_error +
                         "went error-passive (it counts too many errors: a wrong bit rate, or a fault on the bus)"};
  }
  return std::nullopt;
}

void SocketCan_Channel::Warn_Rate_Kept() {
  if (!rate_kept_ && warn_) {
    warn_(Device() + ": the bit rate of this interface cannot be set; it is used at the rate it has");
  }
  rate_kept_ = true;
}

common::Status SocketCan_Channel::Bring_Up(int index) {
  const int refused = access_.links->Set_Up(index, true);
  if (refused == 0) return common::Status::Ok();
  if (refused == EPERM || refused == EACCES) {
    return common::Error{Needs_Net_Admin("bringing " + Device() + " up") + ", or bring it up first: sudo ip link set " +
                         Device() + " up"};
  }
  return common::Error{Device() + " cannot be brought up: " + std::strerror(refused)};
}

common::Error SocketCan_Channel::Change_Refused(const std::string& doing, int error_number,
                                                const std::string& step) const {
  if (error_number == EPERM || error_number == EACCES) return common::Error{Needs_Net_Admin(doing)};
  return common::Error{doing + (step.empty() ? "" : " (" + step + ")") + " failed: " + std::strerror(error_number)};
}

common::Status SocketCan_Channel::Send_Frame(const Can_Frame& frame) {
  if (fd_ < 0) return Socket_Error("send", EBADF);
  const can_frame out = Kernel_Frame(frame);
  const auto deadline = std::chrono::steady_clock::now() + common::serial::kCallTimeout;
  for (;;) {
    const ssize_t n = ::write(fd_, &out, sizeof out);
    if (n == static_cast<ssize_t>(sizeof out)) return common::Status::Ok();
    if (n >= 0) return common::Error{"send: the frame went out cut short"};
    const int refused = errno;
    if (refused == EINTR) continue;
    // A full transmit queue (ENOBUFS on CAN, EAGAIN on a stand-in) drains
    // at the bus's pace; wait for room as a serial write does.
    if (refused != ENOBUFS && refused != EAGAIN) return Socket_Error("send", refused);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return common::Error{"send: the interface took no frame for 2 s (is the bus connected?)"};
    // A raw CAN socket stays writable while the interface's queue is full,
    // so POLLOUT would answer at once: try again after about a few frames'
    // time on a slow bus instead, still waking for an error.
    const bool queue_full = refused == ENOBUFS;
    pollfd room{fd_, static_cast<short>(queue_full ? 0 : POLLOUT), 0};
    const int wait = static_cast<int>(
        queue_full ? std::min<std::chrono::milliseconds::rep>(left.count(), kFullQueueRetryMs) : left.count());
    if (::poll(&room, 1, wait) < 0 && errno != EINTR) return Socket_Error("send", errno);
    if ((room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return Socket_Error("send", Pending_Error(fd_));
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
    // Error and remote frames carry nothing the dialogue reads; listening
    // hears remote frames, and ends on a bus in error.
    if ((in.can_id & CAN_ERR_FLAG) != 0) {
      if (std::optional<common::Error> failed = Listening() ? Bus_Error(in) : std::nullopt) return *failed;
      continue;
    }
    if ((in.can_id & CAN_RTR_FLAG) != 0 && !Listening()) continue;
    frames_.Push(Frame_Of_Kernel(in));
  }
}

common::Error SocketCan_Channel::Socket_Error(std::string_view what, int error_number) const {
  // A stand-in's closed peer reports no error: as an unplugged interface.
  if (error_number == 0) error_number = ENETDOWN;
  // ENODEV on receiving, ENXIO on sending once the interface is gone; an
  // unplugged adapter's interface first goes down (ENETDOWN), and which of
  // the two a socket sees first is a matter of timing.
  if (error_number == ENODEV || error_number == ENXIO || error_number == ENETDOWN) {
    return common::Error{Device() +
                         " is gone or down (the adapter was unplugged, its driver let go of it, or the interface was "
                         "taken down)"};
  }
  return common::Error{Device() + ": " + std::string(what) + ": " + std::strerror(error_number)};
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
  if ((input.revents & POLLIN) == 0) return Socket_Error("receive", Pending_Error(fd_));
  return true;
}

common::Result<int> SocketCan_Channel::Take(int units) { return frames_.Take(units); }

std::vector<Can_Frame> SocketCan_Channel::Take_Collection() { return frames_.Take_Collection(); }

int SocketCan_Channel::Collection_Capacity() const { return kFrameCollectionCapacity; }

}  // namespace busflash
