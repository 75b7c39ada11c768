/*
 * Carries bytes between the pseudo-terminal's master end and the simulated converter in a single
 * loop. Requests go to the simulator as soon as they are read; its answers wait in a queue until
 * their delay has passed, then join the other nodes' frames in a buffer that is written as fast as
 * the terminal takes it. The poll() timeout comes from the nearest due moment. The master must be
 * non-blocking, since the inner read loop runs until a read brings nothing more.
 */
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <utility>

#include "common/atomic_file.h"
#include "sim_server.h"

namespace busflash::sim {

namespace {

using Clock = std::chrono::steady_clock;

// When nobody reads the port, answers pile up in the terminal; beyond this
// they are thrown away rather than kept without bound.
constexpr std::size_t kMaxUnwritten = 64 * 1024;
// After the line reports a hang-up, look again this much later; this only
// happens if the port cannot be held open, and must not become a busy loop.
constexpr auto kHangUpPause = std::chrono::milliseconds(50);

}  // namespace

Serve_End Serve(Pty_Port& port, Converter_Sim& sim, std::chrono::milliseconds reply_delay, int stop_fd,
                const std::function<void(const std::string&)>& log_line) {
  // Stays sorted without effort: the delay is the same for every answer and the clock is steady,
  // so the front is always the next one due.
  std::deque<std::pair<Clock::time_point, std::string>> scheduled;
  std::string unwritten;
  Clock::time_point master_pause_until{};
  // The other nodes on the bus send from here on.
  const Clock::time_point start = Clock::now();

  for (;;) {
    Clock::time_point now = Clock::now();
    while (!scheduled.empty() && scheduled.front().first <= now) {
      unwritten += scheduled.front().second;
      scheduled.pop_front();
    }
    for (const std::string& report :
         sim.Bus_Traffic_Due(std::chrono::duration_cast<std::chrono::milliseconds>(now - start))) {
      unwritten += report;
    }
    // A partial write keeps the rest for the next turn. A full terminal (EAGAIN) keeps it too, and
    // POLLOUT below wakes the loop once there is room.
    while (!unwritten.empty()) {
      const ssize_t n = ::write(port.Master(), unwritten.data(), unwritten.size());
      if (n > 0) {
        unwritten.erase(0, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
          log_line("LINK: reply lost: " + common::System_Error_Text(errno));
          unwritten.clear();
        }
        break;
      }
    }
    if (unwritten.size() > kMaxUnwritten) {
      log_line("LINK: nobody reads the port; " + std::to_string(unwritten.size()) + " bytes of replies discarded");
      unwritten.clear();
    }

    const bool watch_master = now >= master_pause_until;
    pollfd fds[3] = {};
    nfds_t count = 0;
    fds[count++] = {stop_fd, POLLIN, 0};
    const nfds_t master_slot = count;
    if (watch_master) {
      // POLLOUT is asked for only while bytes wait; a writable terminal would otherwise end every
      // poll() at once.
      fds[count++] = {port.Master(), static_cast<short>(POLLIN | (unwritten.empty() ? 0 : POLLOUT)), 0};
    }
    const nfds_t watch_slot = count;
    if (port.Watch() >= 0) fds[count++] = {port.Watch(), POLLIN, 0};

    // -1 waits without limit. An answer due in 2 ms and a frame due in 20 ms give 2.
    int timeout = -1;
    if (!scheduled.empty()) timeout = Poll_Milliseconds_Until(scheduled.front().first, now);
    if (const std::optional<std::chrono::milliseconds> traffic = sim.Next_Traffic_Due()) {
      const int until = Poll_Milliseconds_Until(start + *traffic, now);
      timeout = timeout < 0 ? until : std::min(timeout, until);
    }
    if (!watch_master) {
      const int pause = Poll_Milliseconds_Until(master_pause_until, now);
      timeout = timeout < 0 ? pause : std::min(timeout, pause);
    }

    if (::poll(fds, count, timeout) < 0) {
      if (errno == EINTR) continue;
      log_line("LINK: poll failed: " + common::System_Error_Text(errno));
      return Serve_End::Stopped;
    }
    if (fds[0].revents != 0) return Serve_End::Stopped;

    if (port.Watch() >= 0 && fds[watch_slot].revents != 0) {
      for (const Port_Event event : port.Take_Events()) {
        log_line(event == Port_Event::Opened ? "LINK: port opened" : "LINK: port closed");
      }
    }

    // Without the master in the set, master_slot is the watch's entry or an unused one.
    if (!watch_master) continue;
    const short revents = fds[master_slot].revents;
    bool pause = (revents & (POLLHUP | POLLERR)) != 0 && (revents & POLLIN) == 0;
    if (revents & POLLIN) {
      char buffer[4096];
      for (;;) {
        const ssize_t n = ::read(port.Master(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          pause = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
          break;
        }
        // The delay counts from the read, as poll() may have slept long since `now` was taken.
        now = Clock::now();
        for (std::string& answer : sim.Receive(std::string_view(buffer, static_cast<std::size_t>(n)))) {
          scheduled.emplace_back(now + reply_delay, std::move(answer));
        }
        // Answers still queued or unwritten are lost with the line.
        if (sim.Hangup_Due()) {
          port.Hang_Up();
          log_line("LINK: line cut");
          return Serve_End::Hung_Up;
        }
      }
    }
    if (pause) master_pause_until = Clock::now() + kHangUpPause;
  }
}

}  // namespace busflash::sim
