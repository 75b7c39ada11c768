/*
 * Drives Adapter_Link against a fake port on a virtual clock, so waits of many seconds cost no
 * real time and can be checked to the millisecond. The fixture's factory hands the port to the
 * link and keeps a plain pointer for queueing input and inspecting writes. That pointer is null
 * until the link is opened, so the tests call Open first, apart from the one that builds its own
 * link.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "busflash/adapter/adapter_link.h"
#include "common/serial/testing/fake_port.h"

using namespace busflash;
using namespace std::chrono_literals;
using common::serial::testing::Fake_Port;
using common::serial::testing::Virtual_Clock;
using common::serial::testing::Wire_Event;
using Kind = Wire_Event::Kind;

namespace {

// A link whose port is a fake on a virtual clock: the real timing runs
// unscaled and instantly.
class Link : public testing::Test {
 protected:
  Link() : link_("ttyUSB0", Make_Setup()) {}

  // The factory captures this and runs only in Open_Port, when the fixture is fully built.
  Link_Setup Make_Setup() {
    Link_Setup setup;
    setup.port_factory = [this] {
      // The link owns the port; port_ stays valid only until the link closes or replaces it.
      auto port = std::make_unique<Fake_Port>(clock_);
      port_ = port.get();
      return port;
    };
    setup.clock = &clock_;
    return setup;
  }

  void Open() {
    link_.Open_Port();
    ASSERT_EQ(link_.Port_Open.load(), 1u);
  }

  // Declared before link_, so the clock exists when the link is built and outlives it on
  // destruction.
  Virtual_Clock clock_;
  Fake_Port* port_ = nullptr;
  Adapter_Link link_;
};

TEST_F(Link, OpensTheDeviceInDevAfterSettling) {
  Open();
  EXPECT_EQ(port_->Opened_Path(), "/dev/ttyUSB0");
  // The virtual clock starts at zero, so this is exactly the default open_delay.
  EXPECT_EQ(clock_.Now(), 200ms);
  EXPECT_TRUE(link_.Open_Error().ok());
}

TEST_F(Link, RefusedOpenKeepsItsReason) {
  Link_Setup setup = Make_Setup();
  setup.port_factory = [this] {
    auto port = std::make_unique<Fake_Port>(clock_);
    port->Refuse_Open(EACCES);
    return port;
  };
  // This link has its own factory, which leaves port_ untouched.
  Adapter_Link link("/dev/ttyACM3", setup);
  link.Open_Port();
  EXPECT_EQ(link.Port_Open.load(), 0u);
  EXPECT_EQ(link.Open_Error().error_number, EACCES);
  // Whatever is sent afterwards fails as the port's write error.
  const common::Status sent = link.Send_Line("DISABLE BIN MODE");
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().message, "Write error (Error: 9) ");
}

TEST_F(Link, LineIsPurgedBeforeAndWrittenInOneCall) {
  Open();
  port_->Queue_Input("stale adapter output\r\n");
  ASSERT_TRUE(link_.Send_Line("DISABLE BIN MODE").ok());
  const auto events = port_->Events();
  // Opening leaves no event, so these three are all from Send_Line, and their order is part of the
  // check.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, Kind::kPurgeTransmit);
  EXPECT_EQ(events[1].kind, Kind::kPurgeReceive);
  EXPECT_EQ(events[2].kind, Kind::kWrite);
  EXPECT_EQ(events[2].bytes, "DISABLE BIN MODE\r\n");
  EXPECT_EQ(port_->Bytes_Waiting(), 0);
}

TEST_F(Link, FrameIsWrittenWithoutPurge) {
  Open();
  port_->Queue_Input("PR=earlier");
  ASSERT_TRUE(link_.Send_Frame(0x22055008, {'0', '0', '3', '0', '0', '0', '0', '4'}).ok());
  const auto events = port_->Events();
  ASSERT_EQ(events.size(), 1u);
  // Data bytes are character codes: '0' goes out as 30 and '4' as 34.
  EXPECT_EQ(events[0].bytes, "SEND_PACKET=220550083030333030303034" "08\r\n");
  // All 10 characters of "PR=earlier" are still there, because a purge between frames could throw
  // away replies.
  EXPECT_EQ(port_->Bytes_Waiting(), 10);
}

TEST_F(Link, OverlongLineIsCutToItsBuffer) {
  Open();
  ASSERT_TRUE(link_.Send_Line(std::string(700, 'A')).ok());
  EXPECT_EQ(port_->Writes().back(), std::string(599, 'A') + "\r\n");
}

TEST_F(Link, SettledAnswerIsReadInOnePieceOnceItStopsGrowing) {
  Open();
  const auto start = clock_.Now();
  // The second record comes 5 ms after the first, within one poll of 10 ms, so the count grows
  // once more before it settles.
  port_->Queue_Input("PR=220559FF 3030303030303030\r\n", 30ms);
  port_->Queue_Input("PR=220559FF 3131313131313131\r\n", 35ms);
  const common::Result<std::string> answer = link_.Read_Settled();
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(*answer, "PR=220559FF 3030303030303030\r\nPR=220559FF 3131313131313131\r\n");
  EXPECT_LT(clock_.Now() - start, 100ms);
}

TEST_F(Link, SettledAnswerGivesUpAfterElevenSecondsOfSilence) {
  Open();
  const auto start = clock_.Now();
  const common::Result<std::string> answer = link_.Read_Settled();
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(*answer, "");
  // settle_empty_polls is 1100 and one poll lasts 10 ms, which makes 11 seconds.
  EXPECT_EQ(clock_.Now() - start, 1100 * 10ms);
}

TEST_F(Link, CollectionJoinsBurstsWithShortGapsAndEndsAtTwoEmptyPolls) {
  Open();
  port_->Queue_Input("PR=A", 5ms);
  port_->Queue_Input("PR=B", 5ms + 15ms);   // one empty poll in between
  port_->Queue_Input("PR=C", 5ms + 15ms + 19ms);
  port_->Queue_Input("PR=late", 200ms);     // after two empty polls
  const common::Result<std::string> first = link_.Collect_Replies();
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(*first, "PR=APR=BPR=C");
  // Collecting does not purge, so output that came too late for one call is found by the next.
  const common::Result<std::string> second = link_.Collect_Replies();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*second, "PR=late");
}

TEST_F(Link, CollectionWithoutInputEndsAfterAbout1101Polls) {
  Open();
  const auto start = clock_.Now();
  const common::Result<std::string> collected = link_.Collect_Replies();
  ASSERT_TRUE(collected.ok());
  EXPECT_EQ(*collected, "");
  // The 1101st empty poll ends the collection before its wait, so only 1100 waits are spent.
  EXPECT_EQ(clock_.Now() - start, 1100 * 10ms);
}

TEST_F(Link, CollectionStopsAtItsCapacity) {
  Open();
  port_->Queue_Input(std::string(6000, 'a'));
  port_->Queue_Input(std::string(6000, 'b'), 5ms);
  const common::Result<std::string> collected = link_.Collect_Replies();
  ASSERT_TRUE(collected.ok());
  EXPECT_EQ(collected->size(), 10000u);
  // The first read takes 6000 bytes and leaves room for 4000, so the second burst is split and
  // 2000 bytes stay in the driver.
  EXPECT_EQ(*collected, std::string(6000, 'a') + std::string(4000, 'b'));
  EXPECT_EQ(port_->Bytes_Waiting(), 2000);
}

TEST_F(Link, PortFailureAfterOpeningSurfacesAndSticks) {
  Open();
  // Input is due as well, yet the failure is what the call must report.
  port_->Queue_Input("PR=", 5ms);
  port_->Fail(EIO);
  const common::Result<std::string> collected = link_.Collect_Replies();
  ASSERT_FALSE(collected.ok());
  EXPECT_EQ(collected.error().message, "Read error (Error: 5) ");
  EXPECT_TRUE(link_.Port_Failed());
  const common::Status sent = link_.Send_Frame(1, {});
  ASSERT_FALSE(sent.ok());
  // The send still tries the port and returns its own error, while Port_Error below keeps the
  // first text.
  EXPECT_EQ(sent.error().message, "Write error (Error: 5) ");
  // The first failure is the one reported.
  EXPECT_EQ(link_.Port_Error(), "Read error (Error: 5) ");
  EXPECT_FALSE(link_.Read_Settled().ok());
}

// Only times shrink. Scaling the counts too would change how many empty polls end a wait.
TEST(LinkTiming, ScalesDurationsButNotPollCounts) {
  const Link_Timing t = Link_Timing{}.Scaled(0.1);
  EXPECT_EQ(t.poll, 1ms);
  EXPECT_EQ(t.boot_loader_start, 300ms);
  EXPECT_EQ(t.open_delay, 20ms);
  EXPECT_EQ(t.settle_empty_polls, 1100);
  EXPECT_EQ(t.quiet_polls, 2);
  EXPECT_EQ(t.collect_capacity, 10000u);
}

}  // namespace
