/*
 * Plays a CAN interface over a socketpair: the channel holds one end, and a bus thread reads
 * frames from the other, feeds them to the converter and writes back its replies. Links changes
 * the link table, which Converter_Hears consults for each frame. mutex_ guards what the bus thread
 * and the test share; it is not recursive, so the queries call Settle before they lock. Open,
 * Unplug and the destructor go through Stop_Serving, so at most one bus thread runs.
 */
#include "busflash/testing/socketcan_stand_in.h"

#include <fcntl.h>
#include <linux/can.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace busflash::testing {

namespace {

constexpr int kStandInIndex = 7;

}  // namespace

Channel_Setup Stand_In_Setup() {
  Channel_Setup setup;
  setup.timing = Link_Timing{}.Scaled(kStandInTimeScale);
  // Put back unscaled, since the two limits below count polls: at a twentieth of the length, 50
  // polls would run out twenty times sooner.
  setup.timing.poll = Link_Timing{}.poll;
  setup.timing.settle_empty_polls = 50;
  setup.timing.collect_empty_polls = 50;
  return setup;
}

// The kernel's answers to the netlink requests, by the table.
class SocketCan_Stand_In::Links final : public Can_Links {
 public:
  explicit Links(SocketCan_Stand_In& owner) : owner_(owner) {}

  // The name is ignored: whatever the port argument says, the same link is described.
  common::Result<Can_Link> Link(const std::string&) override {
    std::lock_guard lock(owner_.mutex_);
    const Stand_In_Link& link = owner_.link_;
    Can_Link out;
    out.index = kStandInIndex;
    out.is_can = link.is_can;
    out.up = link.up;
    out.bit_rate_settable = link.is_can && link.settable;
    if (out.bit_rate_settable) {
      out.bit_rate = link.bit_rate;
      out.fixed_bit_rates = link.fixed_bit_rates;
    }
    return out;
  }

  int Set_Up(int index, bool up) override {
    std::lock_guard lock(owner_.mutex_);
    Stand_In_Link& link = owner_.link_;
    if (index != kStandInIndex) return ENODEV;
    if (link.refuse_changes != 0) return link.refuse_changes;
    // Taking the link down never meets this refusal, so "down" and a rate change can succeed
    // before "up" fails.
    if (up && link.refuse_up != 0) return link.refuse_up;
    link.up = up;
    owner_.changes_.push_back(up ? "up" : "down");
    return 0;
  }

  int Set_Bit_Rate(int index, std::uint32_t bit_rate) override {
    std::lock_guard lock(owner_.mutex_);
    Stand_In_Link& link = owner_.link_;
    if (index != kStandInIndex) return ENODEV;
    if (link.refuse_changes != 0) return link.refuse_changes;
    // As the kernel: no bit timing on vcan, none changed while up, and
    // only a rate of the fixed list.
    if (!link.is_can || !link.settable) return EOPNOTSUPP;
    if (link.up) return EBUSY;
    // Met only with the link down, as the EBUSY test comes first. The list is checked last: with
    // 125000 and 250000 in it, 500000 gives EINVAL, while an empty list takes any rate.
    if (link.refuse_set != 0) return link.refuse_set;
    if (!link.fixed_bit_rates.empty() &&
        std::ranges::find(link.fixed_bit_rates, bit_rate) == link.fixed_bit_rates.end()) {
      return EINVAL;
    }
    link.bit_rate = bit_rate;
    owner_.changes_.push_back("bit rate " + std::to_string(bit_rate));
    return 0;
  }

 private:
  SocketCan_Stand_In& owner_;
};

// Members are built in the order of their declaration, which matters here: log_, then sim_log_
// that writes to it, then converter_ that is given sim_log_.
SocketCan_Stand_In::SocketCan_Stand_In(sim::Converter_Settings settings, Stand_In_Link link, bool present)
    : sim_log_([this](sim::Log_Kind, const std::string& line) { log_.push_back(line); }),
      converter_(std::move(settings), sim_log_),
      link_(std::move(link)),
      present_(present) {}

SocketCan_Stand_In::~SocketCan_Stand_In() { Stop_Serving(); }

Can_Socket_Access SocketCan_Stand_In::Access() {
  return Can_Socket_Access{[this](const std::string& name) { return Open(name); }, std::make_shared<Links>(*this)};
}

Stand_In_Link SocketCan_Stand_In::Link() const {
  std::lock_guard lock(mutex_);
  return link_;
}

std::vector<std::string> SocketCan_Stand_In::Changes() const {
  std::lock_guard lock(mutex_);
  return changes_;
}

std::vector<std::uint32_t> SocketCan_Stand_In::Sent_Identifiers() const {
  Settle();
  std::lock_guard lock(mutex_);
  return sent_;
}

void SocketCan_Stand_In::Unplug() { Stop_Serving(); }

bool SocketCan_Stand_In::Put_On_Bus(const can_frame& frame) {
  // Written on the bus end, the frame goes straight to the channel: the converter does not hear it
  // and sent_ does not list it.
  std::lock_guard lock(mutex_);
  return bus_fd_ >= 0 && ::write(bus_fd_, &frame, sizeof frame) == static_cast<ssize_t>(sizeof frame);
}

void SocketCan_Stand_In::Settle() const {
  std::unique_lock lock(mutex_);
  // The bus thread tells each time it goes back to its read; a frame still
  // waiting then makes it leave the read again. The limit guards only
  // against a bus that never falls quiet.
  bus_changed_.wait_for(lock, std::chrono::seconds(5), [this] {
    if (bus_fd_ < 0 || ended_) return true;
    pollfd pending{bus_fd_, POLLIN, 0};
    // reading_ is set just before the read itself, so a frame may still be queued; the poll with
    // zero timeout looks for it without waiting.
    return reading_ && ::poll(&pending, 1, 0) == 0;
  });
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
  // One channel at a time: the socket of an earlier one reads end of file from here on. The
  // converter, its memory and link_ stay as they were, as after a reconnect.
  Stop_Serving();
  int ends[2];
  // SOCK_SEQPACKET keeps message boundaries, so one read gives one whole can_frame.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    return common::Error{std::string("socketpair: ") + std::strerror(errno)};
  }
  ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  {
    std::lock_guard lock(mutex_);
    bus_fd_ = ends[1];
    reading_ = false;
    // Cleared before the thread starts, or Settle would take the previous bus's end for this one's
    // and return at once.
    ended_ = false;
  }
  bus_ = std::thread([this, fd = ends[1]] { Serve(fd); });
  return ends[0];
}

void SocketCan_Stand_In::Stop_Serving() {
  int serving = -1;
  {
    // This lock must be released before the join, as the bus thread needs mutex_ to finish.
    std::lock_guard lock(mutex_);
    serving = bus_fd_;
  }
  // Ends the bus thread's read; the descriptor is closed once it is gone.
  if (serving >= 0) ::shutdown(serving, SHUT_RDWR);
  if (bus_.joinable()) bus_.join();
  std::lock_guard lock(mutex_);
  // Closing before the join would free the number while the thread might still read from it, and
  // another open could be given it.
  if (bus_fd_ >= 0) ::close(bus_fd_);
  bus_fd_ = -1;
}

bool SocketCan_Stand_In::Converter_Hears() const {
  if (!present_ || !link_.up) return false;
  // On vcan every frame reaches everyone; on a bus only at the converter's
  // own bit rate.
  return !link_.settable || link_.bit_rate == converter_.Bit_Rate();
}

void SocketCan_Stand_In::Serve(int fd) {
  Carry(fd);
  std::lock_guard lock(mutex_);
  // Reached by every way out of Carry, so Settle does not wait out its five seconds for a bus that
  // has ended.
  ended_ = true;
  bus_changed_.notify_all();
}

void SocketCan_Stand_In::Carry(int fd) {
  auto reading = [this](bool now) {
    std::lock_guard lock(mutex_);
    reading_ = now;
    bus_changed_.notify_all();
  };
  for (;;) {
    can_frame in{};
    // Comes after the replies to the previous frame are written, so reading_ also means that frame
    // was answered.
    reading(true);
    const ssize_t n = ::read(fd, &in, sizeof in);
    reading(false);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof in)) return;
    std::vector<sim::Can_Frame> answer;
    {
      std::lock_guard lock(mutex_);
      const Can_Frame heard = Frame_Of_Kernel(in);
      sent_.push_back(heard.id);
      // The frame is already in sent_: with the link at 125000 and the converter at 250000 it
      // counts as sent but gets no answer.
      if (!Converter_Hears()) continue;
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
    // Written without mutex_, so a write that blocks does not hold up the methods that lock it.
    for (const sim::Can_Frame& reply : answer) {
      const can_frame out = Kernel_Frame(Frame_Of_Field(reply.id, reply.data));
      if (::write(fd, &out, sizeof out) != static_cast<ssize_t>(sizeof out)) return;
    }
  }
}

}  // namespace busflash::testing
