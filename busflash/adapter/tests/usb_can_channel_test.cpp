// The USB-CAN adapter's channel on a fake port and a virtual clock: the exact
// bytes and purges on the wire, and the two waits of the dialogue, which
// count the adapter's bytes.
#include "busflash/adapter/usb_can_channel.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "busflash/adapter/adapter_commands.h"
#include "common/serial/testing/fake_port.h"

namespace busflash {
namespace {

using namespace std::chrono_literals;
using common::serial::testing::Fake_Port;
using common::serial::testing::Virtual_Clock;
using Kind = common::serial::testing::Wire_Event::Kind;

// One complete record as the adapter sends it: the identifier field 220559FF and eight bytes 0x30.
constexpr const char* kReplyRecord = "PR=220559FF 3030303030303030\r\n";

// A channel whose port is a fake on a virtual clock: the real timing runs
// unscaled and instantly.
class Usb_Can : public ::testing::Test {
 protected:
  // Ports() captures this, which is fine here because the factory runs only when the channel is
  // opened. The empty braces leave the timing at its defaults.
  Usb_Can() : channel_("ttyUSB0", Ports(), Channel_Setup{&clock_, {}}) {}

  Port_Factory Ports() {
    return [this] {
      auto port = std::make_unique<Fake_Port>(clock_);
      // refuse_ is read at opening time, so a test can set it after the fixture has built the
      // channel.
      if (refuse_ != 0) port->Refuse_Open(refuse_);
      // Points at the port opened last; a test that opens several channels sees the newest one.
      port_ = port.get();
      return port;
    };
  }

  void Open() { ASSERT_TRUE(channel_.Open().ok()); }

  // The clock, port_ and refuse_ come before channel_, so they are ready when it is built and
  // still there when it is destroyed.
  Virtual_Clock clock_;
  Fake_Port* port_ = nullptr;
  int refuse_ = 0;
  Usb_Can_Channel channel_;
};

TEST_F(Usb_Can, OpensTheDeviceInDevAtThreeMegabit) {
  Open();
  EXPECT_EQ(port_->Opened_Path(), "/dev/ttyUSB0");
  EXPECT_EQ(port_->Opened_Bit_Rate(), 3000000);
  EXPECT_TRUE(channel_.Is_Open());
}

TEST_F(Usb_Can, RefusedOpenKeepsItsReasonAndLaterSendsFailAsWriteErrors) {
  // Has to be set before Open, when the factory looks at it.
  refuse_ = EACCES;
  const common::serial::Open_Status status = channel_.Open();
  EXPECT_EQ(status.error_number, EACCES);
  EXPECT_NE(status.message.find("/dev/ttyUSB0: permission denied"), std::string::npos);
  EXPECT_FALSE(channel_.Is_Open());
  const common::Status started = channel_.Start(250000);
  ASSERT_FALSE(started.ok());
  // Error 9 is EBADF: the refused port is reported as a write failure by the first set-up line,
  // not by a separate check.
  EXPECT_EQ(started.error().message, "Write error (Error: 9) ");
}

TEST_F(Usb_Can, StartSendsTheSixSetUpLinesEachPurgedAndFollowedByAPause) {
  Open();
  const auto start = clock_.Now();
  ASSERT_TRUE(channel_.Start(250000).ok());
  const std::vector<std::string> lines = {"DISABLE BIN MODE", "DISABLE INFO MESSAGE", "BAUDRATE_CAN=0003D090",
                                          "ENABLE CAN RXTX",  Map_29_Line(),          Map_11_Line()};
  const auto events = port_->Events();
  // Each line leaves three events: two purges and one write. Six lines make 18, so an extra write
  // or a missing purge fails here.
  ASSERT_EQ(events.size(), 3 * lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(events[3 * i].kind, Kind::kPurgeTransmit);
    EXPECT_EQ(events[3 * i + 1].kind, Kind::kPurgeReceive);
    EXPECT_EQ(events[3 * i + 2].bytes, lines[i] + "\r\n");
  }
  // Six pauses of 10 ms, so the last line is followed by one too.
  EXPECT_EQ(clock_.Now() - start, 60ms);
}

// The rate can change while the channel is running, and only the rate line is sent: the other
// set-up lines are not repeated.
TEST_F(Usb_Can, BitRateChangeIsOneLineWithoutPause) {
  Open();
  const auto start = clock_.Now();
  ASSERT_TRUE(channel_.Set_Bit_Rate(1000000).ok());
  EXPECT_EQ(port_->Writes(), std::vector<std::string>{"BAUDRATE_CAN=000F4240\r\n"});
  // Equal times prove that the call did not sleep at all.
  EXPECT_EQ(clock_.Now(), start);
}

TEST_F(Usb_Can, LineIsPurgedBeforeAndWrittenInOneCall) {
  Open();
  port_->Queue_Input("stale adapter output\r\n");
  ASSERT_TRUE(channel_.Send_Line("DISABLE BIN MODE").ok());
  // The stale text is gone before any answer could be mistaken for it.
  EXPECT_EQ(port_->Bytes_Waiting(), 0);
  ASSERT_TRUE(channel_.Send_Line(std::string(700, 'A')).ok());
  // 599 characters are what fits beside CR LF; the rest of the 700 is dropped.
  EXPECT_EQ(port_->Writes().back(), std::string(599, 'A') + "\r\n");
}

TEST_F(Usb_Can, FrameCarriesTheIdentifierFieldAndIsWrittenWithoutPurge) {
  Open();
  port_->Queue_Input("PR=earlier");
  const Frame_Data data = {'0', '0', '3', '0', '0', '0', '0', '4'};
  // The frame is built from the identifier field, and the same eight digits must appear again in
  // the line.
  ASSERT_TRUE(channel_.Send(Frame_Of_Field(0x22055008, data)).ok());
  const auto events = port_->Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].bytes, "SEND_PACKET=220550083030333030303034" "08\r\n");
  EXPECT_EQ(events[0].bytes.size(), kFrameLineLength);
  // The 10 bytes of "PR=earlier" survive the send, so replies to an earlier frame are not lost.
  EXPECT_EQ(port_->Bytes_Waiting(), 10);
}

TEST_F(Usb_Can, SettledAnswerIsTakenInOnePieceOnceItStopsGrowing) {
  Open();
  const auto start = clock_.Now();
  // A frame from another identifier comes first. The channel returns both, and choosing the right
  // sender is left to the caller.
  port_->Queue_Input("PR=12345678 3030303030303030\r\n", 30ms);
  port_->Queue_Input("PR=220559FF 3131313131313131\r\n", 35ms);
  const common::Result<std::vector<Can_Frame>> answer = channel_.Read_Settled();
  ASSERT_TRUE(answer.ok());
  // Stops the test if a frame is missing, because the second one is indexed below.
  ASSERT_EQ(answer->size(), 2u);
  EXPECT_TRUE(Comes_From((*answer)[1], 0x220559FF));
  EXPECT_EQ((*answer)[1].data, (Frame_Data{0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31}));
  EXPECT_LT(clock_.Now() - start, 100ms);
}

TEST_F(Usb_Can, SettledAnswerGivesUpAfterElevenSecondsOfSilence) {
  Open();
  const auto start = clock_.Now();
  const common::Result<std::vector<Can_Frame>> answer = channel_.Read_Settled();
  ASSERT_TRUE(answer.ok());
  // Silence is a successful call with no frames, not an error; callers have to test for emptiness.
  EXPECT_TRUE(answer->empty());
  // 1100 empty polls of 10 ms each.
  EXPECT_EQ(clock_.Now() - start, 1100 * 10ms);
}

TEST_F(Usb_Can, CollectionJoinsBurstsWithShortGapsAndEndsAtTwoEmptyPolls) {
  Open();
  const std::string record = kReplyRecord;
  // A record split over bursts is still one record; one empty poll between
  // bursts does not end the collection, two do.
  port_->Queue_Input(record.substr(0, 10), 5ms);
  // The cut after 10 characters falls inside the identifier: "PR=220559F" and then "F 30...".
  // Decoding each burst by itself would lose this record.
  port_->Queue_Input(record.substr(10), 5ms + 15ms);
  port_->Queue_Input(record, 5ms + 15ms + 19ms);
  port_->Queue_Input(record + record + record, 200ms);
  const common::Result<std::vector<Can_Frame>> first = channel_.Collect_Replies();
  ASSERT_TRUE(first.ok());
  // The split record and the one 19 ms later. The three records due at 200 ms come after the line
  // has gone quiet.
  EXPECT_EQ(first->size(), 2u);
  const common::Result<std::vector<Can_Frame>> second = channel_.Collect_Replies();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->size(), 3u);
}

TEST_F(Usb_Can, AnyAdapterOutputSatisfiesTheWaitButOnlyRecordsAreFrames) {
  Open();
  // These 11 bytes hold no "PR=", so they end the long wait for a first answer without giving a
  // frame.
  port_->Queue_Input("OK\r\nERROR\r\n", 5ms);
  const auto start = clock_.Now();
  const common::Result<std::vector<Can_Frame>> collected = channel_.Collect_Replies();
  ASSERT_TRUE(collected.ok());
  EXPECT_TRUE(collected->empty());
  // Far below the 11 seconds of a wait without input, which shows that bytes are counted and not
  // frames.
  EXPECT_LT(clock_.Now() - start, 100ms);
}

// An slcan adapter on this adapter's port refuses every line with BEL; the
// hint comes from what is read anyway, and nothing else is sent for it.
TEST_F(Usb_Can, AnSlcanAdaptersBellsGiveAHintAndNothingMoreIsSent) {
  const struct {
    const char* name;
    const char* output;
    bool hint;
  } cases[] = {
      {"an slcan adapter", "\a\a", true},
      {"the adapter's own records and texts", "PR=220559FF 3030303030303030\r\nOK\r\n", false},
      {"nothing", "", false},
  };
  // Every case gets a new channel and port, so neither a hint nor a write count carries over from
  // the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Usb_Can_Channel channel("ttyACM0", Ports(), Channel_Setup{&clock_, {}});
    ASSERT_TRUE(channel.Open().ok());
    ASSERT_TRUE(channel.Start(250000).ok());
    ASSERT_TRUE(channel.Send(Frame_Of_Field(0x220559FF, {})).ok());
    // Queued only after Start, whose lines purge the receive queue and would discard it.
    port_->Queue_Input(c.output, 5ms);
    ASSERT_TRUE(channel.Collect_Replies().ok());
    // The hint names the full device path, although the channel was given only "ttyACM0".
    EXPECT_EQ(channel.Answer_Hint(),
              c.hint
                  ? "an slcan adapter seems to answer on /dev/ttyACM0 (it refuses this adapter's commands with BEL): "
                    "try slcan:/dev/ttyACM0"
                  : "");
    // Six set-up lines and one frame; an eighth write would mean that something was sent to probe
    // the adapter.
    EXPECT_EQ(port_->Writes().size(), 7u);
  }
}

TEST_F(Usb_Can, CollectionWithoutInputEndsAfterAbout1101Polls) {
  Open();
  const auto start = clock_.Now();
  const common::Result<std::vector<Can_Frame>> collected = channel_.Collect_Replies();
  ASSERT_TRUE(collected.ok());
  EXPECT_TRUE(collected->empty());
  // The wait is as long as for the settled answer, although here the 1101st empty poll ends it
  // without a wait of its own.
  EXPECT_EQ(clock_.Now() - start, 1100 * 10ms);
}

TEST_F(Usb_Can, CollectionStopsAtItsCapacity) {
  Open();
  // Filler without any "PR=": the limit applies to raw bytes, whether or not they form records.
  port_->Queue_Input(std::string(6000, 'a'));
  port_->Queue_Input(std::string(6000, 'b'), 5ms);
  const common::Result<std::vector<Can_Frame>> collected = channel_.Collect_Replies();
  ASSERT_TRUE(collected.ok());
  // 12000 bytes queued less the capacity of 10000. What is left over stays readable in the port.
  EXPECT_EQ(port_->Bytes_Waiting(), 2000);
}

TEST_F(Usb_Can, PortFailureAfterOpeningSurfacesAndSticks) {
  Open();
  // The start of a record is on its way when the port fails; the call returns the error and no
  // partial result.
  port_->Queue_Input("PR=", 5ms);
  port_->Fail(EIO);
  const common::Result<std::vector<Can_Frame>> collected = channel_.Collect_Replies();
  ASSERT_FALSE(collected.ok());
  EXPECT_EQ(collected.error().message, "Read error (Error: 5) ");
  EXPECT_TRUE(channel_.Port_Failed());
  // A later send also fails, with the write error of its own attempt.
  const common::Status sent = channel_.Send(Frame_Of_Field(0x22055000, {}));
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().message, "Write error (Error: 5) ");
  // The first failure is the one reported.
  EXPECT_EQ(channel_.Port_Error(), "Read error (Error: 5) ");
  EXPECT_FALSE(channel_.Read_Settled().ok());
}

// Stop reaches every kind of call here, the waiting one and the sending one, and each reports
// failure instead of an empty success.
TEST_F(Usb_Can, StopFailsEveryCallAndEndsAWaitAtOnce) {
  Open();
  channel_.Stop();
  const auto start = clock_.Now();
  const common::Result<std::vector<Can_Frame>> collected = channel_.Collect_Replies();
  ASSERT_FALSE(collected.ok());
  EXPECT_EQ(collected.error().message, "Stopped");
  // The clock has not moved, so not even one poll was waited.
  EXPECT_EQ(clock_.Now(), start);
  EXPECT_FALSE(channel_.Start(250000).ok());
  // Start failed before touching the port: there is no write and no purge either.
  EXPECT_TRUE(port_->Events().empty());
  // A stop is no port failure: nothing went wrong with the adapter.
  EXPECT_FALSE(channel_.Port_Failed());
}

}  // namespace
}  // namespace busflash
