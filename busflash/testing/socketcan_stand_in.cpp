#include "busflash/testing/socketcan_stand_in.h"

#include <fcntl.h>
#include <linux/can.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace busflash::testing {

Channel_Setup Stand_In_Setup() {
  Channel_Setup setup;
  setup.timing = Link_Timing{}.Scaled(0.05);
  setup.timing.poll = Link_Timing{}.poll;
  setup.timing.settle_empty_polls = 50;
  setup.timing.collect_empty_polls = 50;
  return setup;
}

class SocketCan_Stand_In::Rates final : public Can_Bit_Rates {
 public:
  explicit Rates(SocketCan_Stand_In& owner) : owner_(owner) {}
  std::optional<std::uint32_t> Bit_Rate(const std::string&) override {
    std::lock_guard lock(owner_.mutex_);
    if (owner_.fixed_) return std::nullopt;
    return owner_.bus_rate_;
  }
  bool May_Configure() override {
    std::lock_guard lock(owner_.mutex_);
    return owner_.may_configure_;
  }
  common::Status Configure(const std::string&, std::uint32_t bit_rate) override {
    std::lock_guard lock(owner_.mutex_);
    owner_.bus_rate_ = bit_rate;
    owner_.configured_.push_back(bit_rate);
    return common::Status::Ok();
  }

 private:
  SocketCan_Stand_In& owner_;
};

SocketCan_Stand_In::SocketCan_Stand_In(sim::Converter_Settings settings, bool present)
    : sim_log_([this](sim::Log_Kind, const std::string& line) { log_.push_back(line); }),
      converter_(std::move(settings), sim_log_),
      present_(present) {}

SocketCan_Stand_In::~SocketCan_Stand_In() { Stop_Serving(); }

Can_Socket_Access SocketCan_Stand_In::Access() {
  return Can_Socket_Access{[this](const std::string& name) { return Open(name); }, std::make_shared<Rates>(*this)};
}

void SocketCan_Stand_In::Fix_Bit_Rate(std::uint32_t rate) {
  std::lock_guard lock(mutex_);
  fixed_ = true;
  bus_rate_ = rate;
}

void SocketCan_Stand_In::Deny_Configure() {
  std::lock_guard lock(mutex_);
  may_configure_ = false;
}

std::vector<std::uint32_t> SocketCan_Stand_In::Configured() const {
  std::lock_guard lock(mutex_);
  return configured_;
}

std::vector<std::uint32_t> SocketCan_Stand_In::Sent_Identifiers() const {
  Settle();
  std::lock_guard lock(mutex_);
  return sent_;
}

void SocketCan_Stand_In::Unplug() { Stop_Serving(); }

void SocketCan_Stand_In::Settle() const {
  // Guards against a bus that never falls quiet only.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(mutex_);
      if (bus_fd_ < 0 || ended_) return;
      pollfd pending{bus_fd_, POLLIN, 0};
      if (reading_ && ::poll(&pending, 1, 0) == 0) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

sim::Converter_Counts SocketCan_Stand_In::Counts() const {
  Settle();
  std::lock_guard lock(mutex_);
  return converter_.Counts();
}

bool SocketCan_Stand_In::In_Boot_Loader() const {
  Settle();
  std::lock_guard lock(mutex_);
  return converter_.In_Boot_Loader();
}

std::string SocketCan_Stand_In::Memory(std::uint32_t address, std::size_t count) const {
  Settle();
  std::lock_guard lock(mutex_);
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    bytes += static_cast<char>(converter_.Memory().At(address + static_cast<std::uint32_t>(i)));
  }
  return bytes;
}

int SocketCan_Stand_In::Violations() const {
  Settle();
  std::lock_guard lock(mutex_);
  return sim_log_.Violation_Count();
}

std::vector<std::string> SocketCan_Stand_In::Log() const {
  Settle();
  std::lock_guard lock(mutex_);
  return log_;
}

common::Result<int> SocketCan_Stand_In::Open(const std::string&) {
  Stop_Serving();
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    return common::Error{std::string("socketpair: ") + std::strerror(errno)};
  }
  ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  {
    std::lock_guard lock(mutex_);
    bus_fd_ = ends[1];
    reading_ = false;
    ended_ = false;
  }
  bus_ = std::thread([this, fd = ends[1]] { Serve(fd); });
  return ends[0];
}

void SocketCan_Stand_In::Stop_Serving() {
  if (bus_fd_ >= 0) ::shutdown(bus_fd_, SHUT_RDWR);
  if (bus_.joinable()) bus_.join();
  std::lock_guard lock(mutex_);
  if (bus_fd_ >= 0) ::close(bus_fd_);
  bus_fd_ = -1;
}

void SocketCan_Stand_In::Serve(int fd) {
  Carry(fd);
  std::lock_guard lock(mutex_);
  ended_ = true;
}

void SocketCan_Stand_In::Carry(int fd) {
  for (;;) {
    can_frame in{};
    {
      std::lock_guard lock(mutex_);
      reading_ = true;
    }
    const ssize_t n = ::read(fd, &in, sizeof in);
    {
      std::lock_guard lock(mutex_);
      reading_ = false;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof in)) return;
    std::vector<sim::Can_Frame> answer;
    {
      std::lock_guard lock(mutex_);
      const Can_Frame heard = Frame_Of_Kernel(in);
      sent_.push_back(heard.id);
      // The converter, when there is one, only hears frames at its own bit
      // rate.
      if (!present_ || bus_rate_ != converter_.Bit_Rate()) continue;
      sim::Can_Frame frame;
      frame.id = Field_Of(heard);
      frame.data = heard.data;
      answer = converter_.Receive(frame);
    }
    if (converter_.Hangup_Due()) {
      // As an unplugged interface: the channel's socket reads end of file.
      ::shutdown(fd, SHUT_RDWR);
      return;
    }
    for (const sim::Can_Frame& reply : answer) {
      const can_frame out = Kernel_Frame(Frame_Of_Field(reply.id, reply.data));
      if (::write(fd, &out, sizeof out) != static_cast<ssize_t>(sizeof out)) return;
    }
  }
}

}  // namespace busflash::testing
