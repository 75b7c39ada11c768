#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/atomic_file.h"
#include "pty_port.h"

#ifdef __linux__
#include <sys/inotify.h>
#endif

namespace busflash::sim {

namespace {

common::Error Failure(const std::string& what) {
  return common::Error{what + ": " + common::System_Error_Text(errno)};
}

void Close(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

common::Result<std::unique_ptr<Pty_Port>> Pty_Port::Open() {
  std::unique_ptr<Pty_Port> port(new Pty_Port());
  port->master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (port->master_ < 0) return Failure("cannot open a pseudo-terminal");
  if (::grantpt(port->master_) != 0 || ::unlockpt(port->master_) != 0) {
    return Failure("cannot unlock the pseudo-terminal");
  }
  const char* name = ::ptsname(port->master_);
  if (name == nullptr) return Failure("cannot name the pseudo-terminal");
  port->device_path_ = name;
  // Replies are written only when poll() says there is room; a reader that
  // stalls must not stall the simulator.
  ::fcntl(port->master_, F_SETFL, ::fcntl(port->master_, F_GETFL) | O_NONBLOCK);

  port->own_device_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (port->own_device_ < 0) return Failure("cannot open " + port->device_path_);
  termios settings{};
  if (::tcgetattr(port->own_device_, &settings) != 0) return Failure("cannot read the terminal settings");
  // Raw: an adapter passes every byte unchanged in both directions. The
  // device side's settings govern both, and they outlive each opening.
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (::tcsetattr(port->own_device_, TCSANOW, &settings) != 0) return Failure("cannot set raw mode");

#ifdef __linux__
  port->watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (port->watch_ >= 0 &&
      ::inotify_add_watch(port->watch_, name, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
    Close(port->watch_);
  }
#endif
  return port;
}

Pty_Port::~Pty_Port() {
  Close(watch_);
  Close(own_device_);
  Close(master_);
}

std::vector<Port_Event> Pty_Port::Take_Events() {
  std::vector<Port_Event> events;
#ifdef __linux__
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(watch_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_OPEN) events.push_back(Port_Event::Opened);
      if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
        events.push_back(Port_Event::Closed);
        // A terminal keeps its exclusive-use mark while any side is open, and
        // ours always is; without this a second run would get EBUSY.
        if (own_device_ >= 0) ::ioctl(own_device_, TIOCNXCL);
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
#endif
  return events;
}

void Pty_Port::Hang_Up() {
  Close(watch_);
  Close(own_device_);
  Close(master_);
}

}  // namespace busflash::sim
