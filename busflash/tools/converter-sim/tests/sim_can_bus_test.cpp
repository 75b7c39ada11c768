// The converter straight on a CAN bus: the simulator's loop on a socketpair
// that carries `struct can_frame` as a raw CAN socket does, with the
// updater's own SocketCAN channel and boot-loader dialogue at the other end.
#include "sim_can_bus.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/can.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "busflash/boot/boot_dialogue.h"
#include "busflash/boot/boot_protocol.h"
#include "busflash/socketcan/socketcan_channel.h"
#include "busflash/testing/socketcan_stand_in.h"

namespace {

using namespace std::chrono_literals;
using busflash::sim::Converter_Sim;
using busflash::sim::Log_Kind;
using busflash::sim::Serve_End;

// vcan as netlink describes it: up, no bit rate.
struct Vcan_Link final : busflash::Can_Links {
  common::Result<busflash::Can_Link> Link(const std::string&) override {
    busflash::Can_Link link;
    link.is_can = link.up = true;
    return link;
  }
  int Set_Up(int, bool) override { return EPERM; }
  int Set_Bit_Rate(int, std::uint32_t) override { return EOPNOTSUPP; }
};

// The simulator's loop runs on server_ at one end of the pair while the test body plays the
// updater at the other. The loop's thread writes end_ and, through the log callback, log_, so a
// test joins it, by Stop or directly, before reading them.
class Sim_Can_Bus : public testing::Test {
 protected:
  void SetUp() override {
    int ends[2];
    // SOCK_SEQPACKET keeps message boundaries, so one write of a can_frame arrives as one read; a
    // byte stream could split or join frames.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    for (const int fd : ends) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    updater_ = ends[0];
    bus_ = ends[1];
    ASSERT_EQ(::pipe(stop_), 0);
    settings_.converter.application_rate = 50000;
  }
  void TearDown() override {
    Stop();
    // Stop comes first so that the loop is joined before its descriptors close. An end handed to
    // the channel is -1 by now and is skipped.
    for (const int fd : {updater_, bus_, stop_[0], stop_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }

  void Start() {
    sim_ = std::make_unique<Converter_Sim>(settings_, [this](Log_Kind, const std::string& line) {
      std::lock_guard lock(mutex_);
      log_ += line + "\n";
    });
    server_ = std::thread([this] { end_ = Serve_Can_Bus(bus_, *sim_, 1ms, stop_[0], [](const std::string&) {}); });
  }
  void Stop() {
    // Not joinable means never started or already joined, so TearDown can call this again after a
    // test has ended the loop itself.
    if (!server_.joinable()) return;
    const char byte = 1;
    ASSERT_EQ(::write(stop_[1], &byte, 1), 1);
    server_.join();
  }

  std::unique_ptr<busflash::SocketCan_Channel> Channel() {
    busflash::Can_Socket_Access access;
    // The channel takes the descriptor over; the -1 left in updater_ keeps TearDown from closing
    // it too.
    access.open = [this](const std::string&) -> common::Result<int> { return std::exchange(updater_, -1); };
    access.links = std::make_shared<Vcan_Link>();
    return std::make_unique<busflash::SocketCan_Channel>("vcan0", access, busflash::testing::Stand_In_Setup());
  }

  busflash::sim::Sim_Settings settings_;
  int updater_ = -1;
  int bus_ = -1;
  int stop_[2] = {-1, -1};
  std::unique_ptr<Converter_Sim> sim_;
  std::thread server_;
  Serve_End end_ = Serve_End::Stopped;
  std::mutex mutex_;
  std::string log_;
};

TEST_F(Sim_Can_Bus, TheConverterHearsTheFirstRateASearchTriesAndAnswersInExtendedFrames) {
  Start();
  auto channel = Channel();
  ASSERT_TRUE(channel->Open().ok());
  busflash::Boot_Dialogue dialogue(*channel);
  const common::Result<std::int32_t> found = dialogue.Enter_Boot(0);
  ASSERT_TRUE(found.ok()) << found.error().message;
  // No bit rates on the bus: the first rate tried reaches the converter.
  EXPECT_EQ(busflash::Bit_Rate_Of_Index(*found), 20000u);
  Stop();
  EXPECT_EQ(end_, Serve_End::Stopped);
  EXPECT_TRUE(sim_->Converter().In_Boot_Loader());
  EXPECT_EQ(sim_->Converter().Counts().identify, 1u);
  EXPECT_EQ(sim_->Log().Violation_Count(), 0) << log_;
}

TEST_F(Sim_Can_Bus, AShortFrameIsAViolationAndAClosedBusEndsTheLoop) {
  Start();
  can_frame frame{};
  // CAN_EFF_FLAG marks a 29-bit identifier in SocketCAN. The log line expected below shows it as
  // 2FFFFFFF, with 0x20000000 as the mark instead.
  frame.can_id = 0x0FFFFFFF | CAN_EFF_FLAG;
  frame.len = 3;
  ASSERT_EQ(::write(updater_, &frame, sizeof frame), static_cast<ssize_t>(sizeof frame));
  ::shutdown(updater_, SHUT_RDWR);
  // The shutdown ends the loop, so nothing goes into the stop pipe. The frame queued before it is
  // still read, hence the one violation.
  server_.join();
  EXPECT_EQ(end_, Serve_End::Hung_Up);
  EXPECT_EQ(sim_->Log().Violation_Count(), 1);
  EXPECT_NE(log_.find("8 data bytes, not 3: 2FFFFFFF 000000"), std::string::npos) << log_;
}

}  // namespace
