// Listening through each kind of interface: an slcan adapter on a fake port
// and a virtual clock, where the wire and the times are exact; SocketCAN on
// its stand-in, where the test puts other nodes' frames and the
// controller's error frames on the bus; the USB-CAN adapter, refused before
// anything is opened.
#include "busflash/listen/bus_listener.h"

#include <linux/can.h>
#include <linux/can/error.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "busflash/testing/socketcan_stand_in.h"
#include "common/serial/testing/fake_port.h"

namespace busflash {
namespace {

using namespace std::chrono_literals;
using common::serial::testing::Fake_Port;
using common::serial::testing::Virtual_Clock;

// An slcan adapter that answers every command and, once opened listen-only,
// hears the bus: records arrive at the given times after the "L".
class Slcan_Listening : public ::testing::Test {
 protected:
  struct Record {
    std::chrono::milliseconds after_open;
    std::string text;
  };

  Listen_Setup Setup(std::vector<Record> bus = {}) {
    Listen_Setup setup;
    setup.clock = &clock_;
    setup.report_period = 100ms;
    setup.factories.serial_ports = [this, bus = std::move(bus)] {
      auto port = std::make_unique<Fake_Port>(clock_);
      port_ = port.get();
      ++ports_made_;
      port->Set_Responder([this, bus](Fake_Port& adapter, const std::string& written) {
        wire_.push_back(written);
        adapter.Queue_Input(written == "\r" ? "\a" : "\r");
        if (written != "L\r") return;
        for (const Record& record : bus) adapter.Queue_Input(record.text + "\r", record.after_open);
      });
      return port;
    };
    return setup;
  }

  Virtual_Clock clock_;
  // Only while the listening runs: the channel owns it.
  Fake_Port* port_ = nullptr;
  int ports_made_ = 0;
  // Every write on the port, in order.
  std::vector<std::string> wire_;
};

TEST_F(Slcan_Listening, OpensListenOnlySendsNothingAndTalliesTheFramesOfItsTime) {
  std::vector<Record> bus;
  // Listening starts one line pause (10 ms) after the "L" and lasts 600 ms.
  for (int k = 0; k < 12; ++k) bus.push_back({20ms + k * 50ms, "t1238112233445566778" + std::to_string(k % 10)});
  bus.push_back({25ms, "T18FF00013AABBCC"});
  bus.push_back({225ms, "T18FF00013AABBCD1234"});
  bus.push_back({300ms, "r7DF2"});
  Bus_Listener listener(Setup(bus));
  std::vector<Listen_Progress> reports;
  const Listen_Result result =
      listener.Listen("slcan:ttyACM0", 8, 600ms, [&reports](const Listen_Progress& at) { reports.push_back(at); });

  ASSERT_EQ(result.outcome, Listen_Outcome::kHeard) << result.message;
  EXPECT_EQ(result.bit_rate, 250000u);
  EXPECT_EQ(result.listened, 600ms);
  EXPECT_FALSE(result.stopped_early);
  // The set-up opens listen-only, never "O", and the close closes the
  // channel; no frame goes out.
  EXPECT_EQ(wire_, (std::vector<std::string>{"\r", "C\r", "S5\r", "L\r", "C\r"}));

  const std::vector<Tally_Entry> entries = result.tally.Entries();
  ASSERT_EQ(entries.size(), 3u);
  // 20 ms to 570 ms after the "L" lie within the 600 ms that start 10 ms
  // after it: 12 frames 50 ms apart, the last one with 9 at its end.
  EXPECT_EQ(entries[0].id, 0x123u);
  EXPECT_EQ(entries[0].count, 12u);
  EXPECT_EQ(entries[0].period_ms, 50.0);
  EXPECT_EQ(entries[0].length, 8);
  EXPECT_EQ(entries[0].data, (Frame_Data{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x81}));
  EXPECT_TRUE(entries[1].remote);
  EXPECT_EQ(entries[1].id, 0x7DFu);
  EXPECT_EQ(entries[1].length, 2);
  EXPECT_TRUE(entries[2].extended);
  EXPECT_EQ(entries[2].count, 2u);
  EXPECT_EQ(entries[2].period_ms, 200.0);
  EXPECT_EQ(entries[2].length, 3);
  EXPECT_EQ(entries[2].data, (Frame_Data{0xAA, 0xBB, 0xCD}));

  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().listened, 0ms);
  EXPECT_EQ(reports.front().frames, 0u);
  for (const Listen_Progress& report : reports) {
    EXPECT_LT(report.listened, 600ms);
    EXPECT_EQ(report.duration, 600ms);
  }
}

TEST_F(Slcan_Listening, FramesAfterItsTimeAreNotCounted) {
  Bus_Listener listener(Setup({{20ms, "t1230"}, {700ms, "t1230"}}));
  const Listen_Result result = listener.Listen("slcan:ttyACM0", 8, 600ms);
  ASSERT_EQ(result.outcome, Listen_Outcome::kHeard) << result.message;
  EXPECT_EQ(result.tally.Frame_Count(), 1u);
}

// A stop (Ctrl-C) and an adapter that goes away, both while it listens.
TEST_F(Slcan_Listening, AStopKeepsWhatWasHeardAndAnAdapterThatGoesAwayEndsItAsAPortError) {
  std::vector<Record> bus;
  for (int k = 0; k < 20; ++k) bus.push_back({15ms + k * 50ms, "t1230"});
  {
    Bus_Listener listener(Setup(bus));
    const Listen_Result result = listener.Listen("slcan:ttyACM0", 8, 5s, [&listener](const Listen_Progress& at) {
      if (at.listened >= 300ms) listener.Request_Stop();
    });
    EXPECT_EQ(result.outcome, Listen_Outcome::kHeard);
    EXPECT_TRUE(result.stopped_early);
    EXPECT_EQ(result.listened, 300ms);
    // At 15, 65, ..., 265 ms after the "L", 10 ms before listening began.
    EXPECT_EQ(result.tally.Frame_Count(), 6u);
    EXPECT_EQ(wire_.back(), "C\r");
  }
  {
    Bus_Listener listener(Setup(bus));
    const Listen_Result result = listener.Listen("slcan:ttyACM0", 8, 5s, [this](const Listen_Progress& at) {
      if (at.listened >= 200ms) port_->Fail(EIO);
    });
    EXPECT_EQ(result.outcome, Listen_Outcome::kPortError);
    EXPECT_EQ(result.message, "listening on slcan:ttyACM0 ended after 200 ms: Read error (Error: 5)");
  }
}

// What cannot listen is refused before a port is even made; a port that is
// no port, or does not open, is the port's error.
TEST_F(Slcan_Listening, WhatCannotListenIsRefusedBeforeThePortIsOpened) {
  const struct {
    const char* port;
    std::int32_t index;
    Listen_Outcome outcome;
    const char* says;
    int ports_made;
  } cases[] = {
      {"ttyUSB0", 8, Listen_Outcome::kRefused,
       "the USB-CAN adapter cannot listen to the bus: its reception records carry no data length, and the "
       "identifier maps that would open it to every frame are not known; listen through an slcan adapter "
       "(slcan:DEVICE) or a SocketCAN interface (can:IFNAME)",
       0},
      {"slcan:ttyACM0", 5, Listen_Outcome::kRefused, "62500 bit/s cannot be set on an slcan adapter", 0},
      {"slcan:ttyACM0", 0, Listen_Outcome::kRefused, "listening needs a bit rate: index 1 to 11, not 0", 0},
      {"", 8, Listen_Outcome::kPortError, "no port chosen: the port argument is empty", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    ports_made_ = 0;
    Bus_Listener listener(Setup());
    const Listen_Result result = listener.Listen(c.port, c.index, 1s);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_TRUE(result.message.starts_with(c.says)) << result.message;
    EXPECT_EQ(ports_made_, c.ports_made);
    EXPECT_EQ(result.tally.Frame_Count(), 0u);
  }
}

can_frame Kernel_Frame_Of(canid_t id, std::vector<std::uint8_t> data) {
  can_frame frame{};
  frame.can_id = id;
  frame.len = static_cast<std::uint8_t>(data.size());
  std::copy(data.begin(), data.end(), frame.data);
  return frame;
}

can_frame Controller_Report(canid_t what, std::uint8_t state) {
  can_frame frame = Kernel_Frame_Of(CAN_ERR_FLAG | what, {0, state, 0, 0, 0, 0, 0, 0});
  frame.len = CAN_ERR_DLC;
  return frame;
}

// On the stand-in the test puts frames on the bus as soon as listening has
// begun (the first progress report), so they wait in the socket for the
// first read whatever the machine's pace.
class SocketCan_Listening : public ::testing::Test {
 protected:
  Listen_Result Listen(testing::SocketCan_Stand_In& bus, const std::vector<can_frame>& frames,
                       std::vector<std::string>* warnings = nullptr) {
    Listen_Setup setup;
    setup.factories.can_sockets = bus.Access();
    setup.factories.warn = [warnings](const std::string& text) {
      if (warnings != nullptr) warnings->push_back(text);
    };
    setup.timing = testing::Stand_In_Setup().timing;
    setup.report_period = 20ms;
    Bus_Listener listener(setup);
    bool put = false;
    return listener.Listen("can:can0", 8, 200ms, [&](const Listen_Progress&) {
      if (put) return;
      put = true;
      for (const can_frame& frame : frames) EXPECT_TRUE(bus.Put_On_Bus(frame));
    });
  }
};

TEST_F(SocketCan_Listening, HearsDataAndRemoteFramesAndPassesOverAWarningOfTheController) {
  testing::Stand_In_Link link;
  link.bit_rate = 250000;
  testing::SocketCan_Stand_In bus({}, link, false);
  const Listen_Result result =
      Listen(bus, {Kernel_Frame_Of(0x123, {1, 2, 3}), Kernel_Frame_Of(0x123 | CAN_RTR_FLAG, {}),
                   Controller_Report(CAN_ERR_CRTL, CAN_ERR_CRTL_RX_WARNING),
                   Kernel_Frame_Of(0x18FF0001 | CAN_EFF_FLAG, {9}), Kernel_Frame_Of(0x123, {4, 5, 6})});
  ASSERT_EQ(result.outcome, Listen_Outcome::kHeard) << result.message;
  // The interface was at the rate already: nothing changed.
  EXPECT_TRUE(bus.Changes().empty());
  EXPECT_TRUE(bus.Sent_Identifiers().empty());
  const std::vector<Tally_Entry> entries = result.tally.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].count, 2u);
  EXPECT_EQ(entries[0].data, (Frame_Data{4, 5, 6}));
  EXPECT_TRUE(entries[1].remote);
  EXPECT_EQ(entries[1].length, 0);
  EXPECT_TRUE(entries[2].extended);
  EXPECT_EQ(entries[2].id, 0x18FF0001u);
}

TEST_F(SocketCan_Listening, ABusInErrorOrAnInterfaceThatGoesAwayEndsItAsAPortError) {
  const struct {
    const char* name;
    std::vector<can_frame> frames;
    const char* says;
  } cases[] = {
      {"bus-off",
       {Kernel_Frame_Of(0x123, {1}), Controller_Report(CAN_ERR_BUSOFF, 0)},
       "can0: the bus is in error: the CAN controller went bus-off"},
      {"error-passive",
       {Controller_Report(CAN_ERR_CRTL, CAN_ERR_CRTL_RX_PASSIVE)},
       "can0: the bus is in error: the CAN controller went error-passive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SocketCan_Stand_In bus;
    const Listen_Result result = Listen(bus, c.frames);
    EXPECT_EQ(result.outcome, Listen_Outcome::kPortError);
    EXPECT_NE(result.message.find(c.says), std::string::npos) << result.message;
  }
  testing::SocketCan_Stand_In bus;
  Listen_Setup setup;
  setup.factories.can_sockets = bus.Access();
  setup.timing = testing::Stand_In_Setup().timing;
  setup.report_period = 20ms;
  Bus_Listener listener(setup);
  const Listen_Result result = listener.Listen("can:can0", 8, 10s, [&bus](const Listen_Progress&) { bus.Unplug(); });
  EXPECT_EQ(result.outcome, Listen_Outcome::kPortError);
  EXPECT_NE(result.message.find("can0 is gone or down"), std::string::npos) << result.message;
}

TEST_F(SocketCan_Listening, AnInterfaceWithoutBitRatesIsHeardAsItIsWithOneWarning) {
  testing::Stand_In_Link vcan;
  vcan.settable = false;
  vcan.bit_rate = 0;
  testing::SocketCan_Stand_In bus({}, vcan, false);
  std::vector<std::string> warnings;
  const Listen_Result result = Listen(bus, {Kernel_Frame_Of(0x42, {})}, &warnings);
  ASSERT_EQ(result.outcome, Listen_Outcome::kHeard) << result.message;
  EXPECT_EQ(result.tally.Frame_Count(), 1u);
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "can0: the bit rate of this interface cannot be set; it is used at the rate it has"});
}

}  // namespace
}  // namespace busflash
