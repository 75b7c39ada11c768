#include <linux/can.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>

#include "common/atomic_file.h"
#include "sim_can_bus.h"

namespace busflash::sim {

namespace {

using Clock = std::chrono::steady_clock;

// The simulator converts kernel frames itself rather than through the
// updater's SocketCAN layer: a fault there must not hide on both ends of the
// tests' bus.
Can_Frame Frame_Of_Kernel(const can_frame& in) {
  Can_Frame frame;
  const bool extended = (in.can_id & CAN_EFF_FLAG) != 0;
  frame.id = extended ? (in.can_id & CAN_EFF_MASK) | kExtendedMark : in.can_id & CAN_SFF_MASK;
  std::memcpy(frame.data.data(), in.data, std::min<std::size_t>(in.len, frame.data.size()));
  return frame;
}

can_frame Kernel_Frame_Of(const Can_Frame& frame) {
  can_frame out{};
  const bool extended = (frame.id & kExtendedMark) != 0;
  out.can_id = extended ? (frame.id & CAN_EFF_MASK) | CAN_EFF_FLAG : frame.id & CAN_SFF_MASK;
  out.len = static_cast<std::uint8_t>(frame.data.size());
  std::memcpy(out.data, frame.data.data(), frame.data.size());
  return out;
}

// A raw CAN socket stays writable while the interface's own queue is full
// (ENOBUFS), so poll() cannot say when there is room: try again after about
// the time a few frames take on a slow bus.
constexpr int kFullQueueRetryMs = 2;

// Gone for good, as against down for a moment (someone sets its bit rate).
bool Interface_Gone(int error_number) { return error_number == ENODEV || error_number == ENXIO; }

}  // namespace

Serve_End Serve_Can_Bus(int can_fd, Converter_Sim& sim, std::chrono::milliseconds reply_delay, int stop_fd,
                        const std::function<void(const std::string&)>& log_line) {
  std::deque<std::pair<Clock::time_point, can_frame>> scheduled;
  auto failed = [&log_line](const char* what, int error_number) {
    log_line(std::string("LINK: ") + what + ": " + common::System_Error_Text(error_number));
    return Interface_Gone(error_number);
  };

  for (;;) {
    // A full transmit queue drains at the bus's pace: wait for room.
    int blocked = 0;
    const Clock::time_point now = Clock::now();
    while (!scheduled.empty() && scheduled.front().first <= now) {
      const ssize_t n = ::write(can_fd, &scheduled.front().second, sizeof(can_frame));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == ENOBUFS || errno == EAGAIN)) {
        blocked = errno;
        break;
      }
      if (n < 0 && failed("answer lost", errno)) return Serve_End::Hung_Up;
      scheduled.pop_front();
    }

    // A stand-in's socket (EAGAIN) says by POLLOUT when it has room.
    const short wanted = static_cast<short>(POLLIN | (blocked == EAGAIN ? POLLOUT : 0));
    pollfd fds[2] = {{stop_fd, POLLIN, 0}, {can_fd, wanted, 0}};
    int timeout = -1;
    if (blocked == ENOBUFS) {
      timeout = kFullQueueRetryMs;
    } else if (blocked == 0 && !scheduled.empty()) {
      timeout = Poll_Milliseconds_Until(scheduled.front().first, now);
    }
    if (::poll(fds, 2, timeout) < 0) {
      if (errno == EINTR) continue;
      log_line("LINK: poll failed: " + common::System_Error_Text(errno));
      return Serve_End::Stopped;
    }
    if (fds[0].revents != 0) return Serve_End::Stopped;

    const short revents = fds[1].revents;
    if ((revents & POLLIN) == 0 && (revents & (POLLERR | POLLHUP)) != 0) {
      // Reading the socket's error clears it, so a down interface is
      // reported once and no busy loop follows.
      int error_number = 0;
      socklen_t size = sizeof error_number;
      (void)::getsockopt(can_fd, SOL_SOCKET, SO_ERROR, &error_number, &size);
      if ((revents & POLLHUP) != 0 || failed("interface", error_number != 0 ? error_number : ENODEV)) {
        return Serve_End::Hung_Up;
      }
      continue;
    }
    if ((revents & POLLIN) == 0) continue;
    for (;;) {
      can_frame in{};
      const ssize_t n = ::read(can_fd, &in, sizeof in);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n < 0) {
        if (failed("interface", errno)) return Serve_End::Hung_Up;
        break;
      }
      if (n == 0) return Serve_End::Hung_Up;
      if (n != static_cast<ssize_t>(sizeof in) || (in.can_id & (CAN_ERR_FLAG | CAN_RTR_FLAG)) != 0) continue;
      const Clock::time_point due = Clock::now() + reply_delay;
      for (const Can_Frame& reply : sim.Receive_From_Bus(Frame_Of_Kernel(in), in.len)) {
        scheduled.emplace_back(due, Kernel_Frame_Of(reply));
      }
    }
  }
}

}  // namespace busflash::sim
