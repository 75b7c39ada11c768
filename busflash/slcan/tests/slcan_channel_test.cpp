// An slcan adapter's channel on a fake port and a virtual clock: the exact
// commands on the wire, the bit rate it cannot set, and waits that count
// frames only.
#include "busflash/slcan/slcan_channel.h"

#include <gtest/gtest.h>

#include "common/serial/testing/fake_port.h"

namespace busflash {
namespace {

using namespace std::chrono_literals;
using common::serial::testing::Fake_Port;
using common::serial::testing::Virtual_Clock;

// One full extended record: identifier 020559FF, length 8, sixteen data digits, no time stamp.
constexpr const char* kReply = "T020559FF83433323138373635\r";

// clock_ is declared before channel_ because the channel and its port use it: it is built first
// and destroyed last.
class Slcan : public ::testing::Test {
 protected:
  Slcan() : channel_("/dev/ttyACM0", 500000, Ports(), Channel_Setup{&clock_, {}}) {}

  // The channel owns the port it gets here; port_ is a plain pointer for queueing input and
  // reading the writes, valid only while the channel keeps that port.
  Port_Factory Ports() {
    return [this] {
      auto port = std::make_unique<Fake_Port>(clock_);
      port_ = port.get();
      return port;
    };
  }

  // Events of the opening are cleared, so each test's expected writes start with its own calls.
  void Open() {
    ASSERT_TRUE(channel_.Open().ok());
    port_->Clear_Events();
  }

  Virtual_Clock clock_;
  Fake_Port* port_ = nullptr;
  Slcan_Channel channel_;
};

TEST_F(Slcan, OpensTheDeviceAtTheSerialSpeedGiven) {
  Open();
  EXPECT_EQ(port_->Opened_Path(), "/dev/ttyACM0");
  EXPECT_EQ(port_->Opened_Bit_Rate(), 500000);
}

// The first line back is the BEL for the empty command, and that already satisfies the wait: a
// refusal proves an adapter is there.
TEST_F(Slcan, StartClearsTheAdapterThenClosesSetsAndOpens) {
  Open();
  // The adapter answers each command: BEL for the empty one, CR for the rest.
  port_->Queue_Input("\a\r\r\r", 2ms);
  ASSERT_TRUE(channel_.Start(250000).ok());
  EXPECT_EQ(port_->Writes(), (std::vector<std::string>{"\r", "C\r", "S5\r", "O\r"}));
  EXPECT_FALSE(channel_.Port_Failed());
}

TEST_F(Slcan, AnAdapterThatAnswersNothingIsReportedBeforeAnySearch) {
  Open();
  const auto start = clock_.Now();
  const common::Status started = channel_.Start(250000);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().message,
            "no slcan adapter answers on /dev/ttyACM0: nothing came back to its set-up commands in 500 ms (a wrong "
            "port, an adapter that is no slcan adapter, or one that is unplugged)");
  // Exactly the answer wait on the virtual clock: Set_Up returns the error before it reaches its
  // line pause.
  EXPECT_EQ(clock_.Now() - start, 500ms);
  // Nothing was sent after the set-up, and the port counts as unusable.
  EXPECT_EQ(port_->Writes(), (std::vector<std::string>{"\r", "C\r", "S5\r", "O\r"}));
  EXPECT_TRUE(channel_.Port_Failed());
}

// No input is queued, as a rate change waits for no answer. The digits are table indexes: 1000000
// is 8 and 20000 is 1.
TEST_F(Slcan, EveryBitRateChangeIsCloseSetOpen) {
  Open();
  ASSERT_TRUE(channel_.Set_Bit_Rate(1000000).ok());
  ASSERT_TRUE(channel_.Set_Bit_Rate(20000).ok());
  EXPECT_EQ(port_->Writes(), (std::vector<std::string>{"C\r", "S8\r", "O\r", "C\r", "S1\r", "O\r"}));
}

TEST_F(Slcan, ARateWithoutCodeIsRefusedBeforeAnythingIsSent) {
  Open();
  // Both calls run while the list is built, before the first check. The refusal leaves the port
  // usable, unlike an unanswered start.
  for (const common::Status& refused : {channel_.Start(62500), channel_.Set_Bit_Rate(62500)}) {
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("62500"), std::string::npos);
    EXPECT_NE(refused.error().message.find("slcan"), std::string::npos);
  }
  EXPECT_TRUE(port_->Events().empty());
  EXPECT_FALSE(channel_.Port_Failed());
}

TEST_F(Slcan, ListeningOpensListenOnlyHearsRemoteFramesAndSendsNothing) {
  Open();
  port_->Queue_Input("\a\r\r\r", 2ms);
  ASSERT_TRUE(channel_.Start_Listening(250000).ok());
  // A bit-rate change keeps the channel listen-only, and no frame goes out.
  ASSERT_TRUE(channel_.Set_Bit_Rate(500000).ok());
  EXPECT_FALSE(channel_.Send(Frame_Of_Field(0x220559FF, {})).ok());
  EXPECT_EQ(port_->Writes(), (std::vector<std::string>{"\r", "C\r", "S5\r", "L\r", "C\r", "S6\r", "L\r"}));
  // "r1232" is a remote frame with identifier 0x123 and length 2 but no data; "t1230" is a data
  // frame of length 0.
  port_->Queue_Input("r1232\rt1230\r", 5ms);
  const common::Result<std::vector<Can_Frame>> heard = channel_.Hear(100ms);
  ASSERT_TRUE(heard.ok()) << heard.error().message;
  ASSERT_EQ(heard->size(), 2u);
  EXPECT_TRUE((*heard)[0].remote);
  EXPECT_EQ((*heard)[0].length, 2);
  EXPECT_FALSE((*heard)[1].remote);

  // Started for the dialogue again: opened with O, and a remote frame is
  // no answer.
  port_->Clear_Events();
  // A second start needs fresh answers, because Set_Up counts lines from its own beginning.
  port_->Queue_Input("\a\r\r\r", 2ms);
  ASSERT_TRUE(channel_.Start(250000).ok());
  EXPECT_EQ(port_->Writes(), (std::vector<std::string>{"\r", "C\r", "S5\r", "O\r"}));
  port_->Queue_Input("r1232\r", 5ms);
  const common::Result<std::vector<Can_Frame>> replies = channel_.Collect_Replies();
  ASSERT_TRUE(replies.ok());
  EXPECT_TRUE(replies->empty());
}

TEST_F(Slcan, FramesGoOutAsTheirCommands) {
  Open();
  // The field 0x22055008 has a bit above the 29 of an extended identifier; the wire carries
  // 02055008.
  ASSERT_TRUE(channel_.Send(Frame_Of_Field(0x22055008, {'0', '0', '3', '0', '0', '0', '0', '4'})).ok());
  EXPECT_EQ(port_->Writes(), std::vector<std::string>{"T0205500883030333030303034\r"});
  // 0x800 is one above the largest standard identifier, yet fits the three digits of a "t"
  // command, so the text format alone would not stop it.
  Can_Frame too_large;
  too_large.id = 0x800;
  EXPECT_FALSE(channel_.Send(too_large).ok());
}

TEST_F(Slcan, AcknowledgementsNeitherEndNorSatisfyAWait) {
  Open();
  // The adapter keeps talking, but no frame comes: the wait runs its full
  // eleven seconds, as it would in silence.
  for (int ms = 1; ms < 40; ms += 3) port_->Queue_Input(ms % 2 == 0 ? "Z\r" : "\a", std::chrono::milliseconds(ms));
  const auto start = clock_.Now();
  const common::Result<std::vector<Can_Frame>> collected = channel_.Collect_Replies();
  ASSERT_TRUE(collected.ok());
  EXPECT_TRUE(collected->empty());
  EXPECT_EQ(clock_.Now() - start, 1100 * 10ms);
}

TEST_F(Slcan, ACollectionGathersFramesAmongAcknowledgementsUntilQuiet) {
  Open();
  port_->Queue_Input(std::string("Z\r") + kReply, 5ms);
  // The second record is cut after its identifier, nine characters in. It becomes a frame only at
  // 18 ms, when its CR arrives; the record at 200 ms comes after the quiet and is left for the
  // second collection.
  port_->Queue_Input(std::string(kReply).substr(0, 9), 12ms);
  port_->Queue_Input(std::string(kReply).substr(9) + "z\r", 18ms);
  port_->Queue_Input(kReply, 200ms);
  const common::Result<std::vector<Can_Frame>> first = channel_.Collect_Replies();
  ASSERT_TRUE(first.ok());
  ASSERT_EQ(first->size(), 2u);
  EXPECT_TRUE(Comes_From((*first)[0], 0x220559FF));
  EXPECT_EQ((*first)[1].data, (Frame_Data{0x34, 0x33, 0x32, 0x31, 0x38, 0x37, 0x36, 0x35}));
  const common::Result<std::vector<Can_Frame>> second = channel_.Collect_Replies();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->size(), 1u);
}

// The frames at 30 and 38 ms make one answer; the acknowledgement between them adds nothing to the
// count.
TEST_F(Slcan, ASettledAnswerCountsFrames) {
  Open();
  port_->Queue_Input(std::string(kReply), 30ms);
  port_->Queue_Input("Z\r", 36ms);
  port_->Queue_Input(std::string(kReply), 38ms);
  const common::Result<std::vector<Can_Frame>> answer = channel_.Read_Settled();
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer->size(), 2u);
}

TEST_F(Slcan, DiscardForgetsFramesAlreadyReceived) {
  Open();
  port_->Queue_Input(kReply);
  port_->Queue_Input("T0205", 1ms);
  // Lets both inputs arrive, so the discard meets one whole record and the start of another.
  clock_.Sleep(2ms);
  channel_.Discard_Received();
  // The tail of the cut record starts with no record letter and is passed over; only the complete
  // reply behind it is collected.
  port_->Queue_Input(std::string("59FF8\r") + kReply, 3ms);
  const common::Result<std::vector<Can_Frame>> collected = channel_.Collect_Replies();
  ASSERT_TRUE(collected.ok());
  EXPECT_EQ(collected->size(), 1u);
}

// The fake is read after Close, so this relies on the channel keeping the port object once it is
// closed.
TEST_F(Slcan, ClosingTakesTheAdapterOffTheBus) {
  Open();
  channel_.Close();
  EXPECT_EQ(port_->Writes(), std::vector<std::string>{"C\r"});
}

}  // namespace
}  // namespace busflash
