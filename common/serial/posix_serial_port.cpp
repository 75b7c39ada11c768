// The termios port. Everything here is POSIX except the exact-rate call of
// linux_bit_rate.cpp.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <vector>

#include "common/atomic_file.h"
#include "common/serial/linux_bit_rate.h"
#include "common/serial/serial_port.h"
#include "common/serial/system_probe.h"

namespace common::serial {
namespace {

using Steady = std::chrono::steady_clock;

timespec To_Timespec(std::chrono::microseconds duration) {
  if (duration.count() < 0) duration = {};
  timespec t{};
  t.tv_sec = static_cast<time_t>(duration.count() / 1000000);
  t.tv_nsec = static_cast<long>((duration.count() % 1000000) * 1000);
  return t;
}

// Waits for `events` until `deadline`; the revents, 0 on time-out, -1 with
// errno set on failure.
int Wait_For(int fd, short events, Steady::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Steady::now());
    pollfd p{fd, events, 0};
    const timespec t = To_Timespec(left);
    const int n = ::ppoll(&p, 1, &t, nullptr);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    return n == 0 ? 0 : p.revents;
  }
}

constexpr short kLineGone = POLLHUP | POLLERR | POLLNVAL;

// The termios code of a standard speed; B0 for any other.
speed_t Standard_Speed(int bit_rate) {
  static constexpr struct {
    int rate;
    speed_t code;
  } kSpeeds[] = {
      {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
      {115200, B115200},   {230400, B230400},
#if defined(B460800)
      {460800, B460800},   {500000, B500000},   {576000, B576000},   {921600, B921600},
      {1000000, B1000000}, {1500000, B1500000}, {2000000, B2000000}, {3000000, B3000000},
#endif
  };
  for (const auto& speed : kSpeeds) {
    if (speed.rate == bit_rate) return speed.code;
  }
  return B0;
}

class Posix_Serial_Port : public Serial_Port {
 public:
  ~Posix_Serial_Port() override { Close(); }

  Open_Status Open(const std::string& device_path, int bit_rate) override {
    Close();
    const int fd = ::open(device_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Failure(errno, device_path);
    const int error_number = Configure(fd, bit_rate);
    if (error_number != 0) {
      ::close(fd);
      return Failure(error_number, device_path);
    }
    fd_ = fd;
    return {};
  }

  void Close() override {
    if (fd_ < 0) return;
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }

  bool Is_Open() const override { return fd_ >= 0; }

  Result<int> Write(std::span<const std::uint8_t> bytes) override {
    std::lock_guard lock(write_mutex_);
    if (fd_ < 0) return Error{Write_Error_Text(EBADF)};
    const auto deadline = Steady::now() + kCallTimeout;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        return Error{Write_Error_Text(errno)};
      }
      const int revents = Wait_For(fd_, POLLOUT, deadline);
      if (revents < 0) return Error{Write_Error_Text(errno)};
      if (revents == 0) return kTimedOut;
      if ((revents & kLineGone) != 0) return Error{Write_Error_Text(EIO)};
    }
    return static_cast<int>(done);
  }

  Result<int> Read(std::span<std::uint8_t> buffer) override {
    std::lock_guard lock(read_mutex_);
    if (fd_ < 0) return Error{Read_Error_Text(EBADF)};
    if (buffer.empty()) return 0;
    const auto deadline = Steady::now() + kCallTimeout;
    for (;;) {
      const int revents = Wait_For(fd_, POLLIN, deadline);
      if (revents < 0) return Error{Read_Error_Text(errno)};
      if (revents == 0) return kTimedOut;
      // With VMIN and VTIME 0 a read without input returns 0, so only the
      // poll tells a hung-up line from a quiet one.
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n > 0) return static_cast<int>(n);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        return Error{Read_Error_Text(errno)};
      }
      if ((revents & kLineGone) != 0) return Error{Read_Error_Text(EIO)};
    }
  }

  int Bytes_Waiting() override {
    if (fd_ < 0) return -1;
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0) return -1;
    return n;
  }

  void Purge_Receive() override {
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
  }

  // Every write returns only when its bytes are queued, so what sits in the
  // transmit queue is the last command line on its way out; discarding it
  // at once would lose it (on a pseudo-terminal tcflush even drops bytes
  // the other side has not read yet). The queue is given the call time-out
  // to empty, and only what is stuck after that is discarded.
  void Purge_Transmit() override {
    if (fd_ < 0) return;
    const auto deadline = Steady::now() + kCallTimeout;
    for (;;) {
      int queued = 0;
      if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
      if (Steady::now() >= deadline) break;
      const timespec pause = To_Timespec(std::chrono::microseconds(500));
      ::nanosleep(&pause, nullptr);
    }
    ::tcflush(fd_, TCOFLUSH);
  }

  Result<bool> Wait_For_Data(std::chrono::microseconds timeout) override {
    if (fd_ < 0) return Error{Read_Error_Text(EBADF)};
    const int revents = Wait_For(fd_, POLLIN, Steady::now() + timeout);
    if (revents < 0) return Error{Read_Error_Text(errno)};
    // An unplugged USB adapter (or a closed pseudo-terminal master) shows
    // as a hang-up, often together with POLLIN although nothing can be read
    // any more; what did arrive before it is still handed out.
    if ((revents & kLineGone) != 0) {
      if (Bytes_Waiting() > 0) return true;
      return Error{Read_Error_Text(EIO)};
    }
    return (revents & POLLIN) != 0;
  }

 private:
  static Open_Status Failure(int error_number, const std::string& device_path) {
    return Open_Status{error_number, Describe_Open_Error(error_number, device_path)};
  }

  // 0 or the errno of the step that failed.
  static int Configure(int fd, int bit_rate) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) return errno;
    // TIOCEXCL keeps out other openers but not root; flock also keeps out a
    // second copy of this program running as root.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? EBUSY : errno;
    ::ioctl(fd, TIOCEXCL);

    ::cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    const speed_t code = Standard_Speed(bit_rate);
    const bool standard_rate =
        code != B0 && ::cfsetispeed(&settings, code) == 0 && ::cfsetospeed(&settings, code) == 0;
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) return errno;
    // termios2 sets the exact rate on drivers that derive it from a divisor;
    // a driver without it keeps the standard rate set above.
    const int exact = Set_Exact_Bit_Rate(fd, bit_rate);
    if (exact != 0 && !standard_rate) return exact;

    // Some adapters reset or stop when DTR or RTS is active. A
    // pseudo-terminal has no modem lines and refuses the call.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL) return errno;
    ::tcflush(fd, TCIOFLUSH);
    return 0;
  }

  int fd_ = -1;
  std::mutex write_mutex_;
  std::mutex read_mutex_;
};

std::string Owning_Group(const std::string& device_path) {
  struct stat info {};
  if (::stat(device_path.c_str(), &info) != 0) return {};
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return {};
  }
  return found->gr_name;
}

}  // namespace

std::string Describe_Open_Error(int error_number, const std::string& device_path) {
  std::string reason;
  switch (error_number) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      reason = "no such device";
      break;
    case EBUSY:
    case EWOULDBLOCK:
      reason = "busy (another program is using it)";
      break;
    case EACCES:
    case EPERM: {
      const std::string group = Owning_Group(device_path);
      reason = group.empty() ? "permission denied (add the user to the group that owns the device)"
                             : "permission denied (add the user to the group \"" + group +
                                   "\" that owns the device)";
      break;
    }
    case ENOTTY:
      reason = "not a serial device";
      break;
    default:
      reason = System_Error_Text(error_number);
  }
  return device_path + ": " + reason;
}

std::unique_ptr<Serial_Port> Create_System_Port() { return std::make_unique<Posix_Serial_Port>(); }

std::string Access_Note(const std::string& device_path) {
  // Checked as the program will open it: with the effective user and groups.
  if (::faccessat(AT_FDCWD, device_path.c_str(), R_OK | W_OK, AT_EACCESS) == 0 || errno != EACCES) return {};
  const std::string group = Owning_Group(device_path);
  return group.empty() ? "no permission to open it" : "no permission: join the group \"" + group + "\"";
}

}  // namespace common::serial
