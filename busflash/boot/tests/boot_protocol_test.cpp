#include <gtest/gtest.h>

#include <cerrno>

#include "busflash/boot/boot_protocol.h"
#include "busflash/boot/protection.h"
#include "busflash/boot/usb_can.h"
#include "common/serial/testing/fake_port.h"

using namespace busflash;
using common::serial::testing::Fake_Port;
using common::serial::testing::Virtual_Clock;
using common::serial::testing::Wire_Event;

namespace {

// Frame line of `identifier` carrying these data bytes.
std::string Frame(std::uint32_t identifier, Frame_Data data) { return Frame_Line(identifier, data); }

TEST(BootProtocol, BitRateOfIndex) {
  const std::uint32_t expected[] = {250000, 250000, 250000, 20000,  50000,  62500,
                                    100000, 125000, 250000, 500000, 800000, 1000000};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Bit_Rate_Of_Index(i), expected[i]) << i;
  EXPECT_EQ(Bit_Rate_Of_Index(-1), 250000u);
  EXPECT_EQ(Bit_Rate_Of_Index(12), 250000u);
}

TEST(BootProtocol, RequestTexts) {
  EXPECT_EQ(Read_Request(0, 0x8000, 64), "00008000030040");
  EXPECT_EQ(Read_Request(0, 0x78000, 16), "00078000030010");
  EXPECT_EQ(Command_Request(0, kIdentifyCommand), "00000000500000");
  EXPECT_EQ(Command_Request(0, kGoToApplicationCommand), "00000000410000");
  const std::uint8_t zeros[4] = {};
  EXPECT_EQ(Write_Request(0, 0x78000, kWordWriteCommand, zeros), "000780000B00040000000000");
  const std::uint8_t bytes[3] = {0x12, 0xAB, 0x0F};
  EXPECT_EQ(Write_Request(0, 0x67800, kAreaWriteCommand, bytes), "00067800020003" "12AB0F" "B6");
  std::uint8_t block[64];
  for (int i = 0; i < 64; ++i) block[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(Write_Request(0, 0x8000, kAreaWriteCommand, block).size(), 144u);
}

TEST(BootProtocol, FrameTextTravelsInSwappedHalves) {
  EXPECT_EQ(Frame_Data_Of_Text("00008000"), (Frame_Data{'0', '0', '0', '0', '0', '0', '0', '8'}));
  EXPECT_EQ(Frame_Data_Of_Text("03004000"), (Frame_Data{'0', '0', '3', '0', '0', '0', '0', '4'}));
  EXPECT_EQ(Frame_Text_Of_Data({0x34, 0x33, 0x32, 0x31, 0x38, 0x37, 0x36, 0x35}), "12345678");
  // A short text is filled with '0'.
  EXPECT_EQ(Frame_Data_Of_Text("14"), (Frame_Data{'0', '0', '4', '1', '0', '0', '0', '0'}));
}

TEST(BootProtocol, EndFrameDigits) {
  EXPECT_EQ(End_Frame_Text(14), "01400000");
  EXPECT_EQ(End_Frame_Text(144), "14400000");
  EXPECT_EQ(End_Frame_Text(24), "02400000");
  EXPECT_EQ(Frame_Data_Of_Text(End_Frame_Text(14)), (Frame_Data{'0', '4', '1', '0', '0', '0', '0', '0'}));
  EXPECT_EQ(Frame_Data_Of_Text(End_Frame_Text(144)), (Frame_Data{'0', '4', '4', '1', '0', '0', '0', '0'}));
}

TEST(BootProtocol, DataFieldDecoding) {
  EXPECT_EQ(Decode_Data_Field("3433323138373635"), (Frame_Data{0x34, 0x33, 0x32, 0x31, 0x38, 0x37, 0x36, 0x35}));
  EXPECT_EQ(Decode_Data_Field("abcdefABCDEF0199"), (Frame_Data{0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF, 0x01, 0x99}));
  EXPECT_FALSE(Decode_Data_Field("343332313837363"));
  EXPECT_FALSE(Decode_Data_Field("34333231383736G5"));
  EXPECT_FALSE(Decode_Data_Field("343332313837 635"));
}

TEST(BootProtocol, IdentifyCheckLooksAtTheSecondRecord) {
  struct Case {
    const char* settled;
    bool found;
  };
  const Case cases[] = {
      {"", false},
      {"220559FF 3030303030303030\r\n", false},
      {"PR=220559FF 3030303030303030\r\nPR=220559FF 3131313131313131\r\n", true},
      {"PR=12345678 3030303030303030\r\nPR=220559FF 3131313131313131\r\n", true},
      {"PR=220559FF 3030303030303030\r\nPR=12345678 3131313131313131\r\n", false},
      // One record: the second cut keeps the text from its third character.
      {"PR=xx220559FF 3030", true},
      {"PR=220559FF 3030303030303030\r\n", false},
      {"PR=220559ff 3030PR=220559ff 3131", false},
      {"OK\r\nPR=1PR=220559FF", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Converter_Answered(c.settled), c.found) << c.settled;
}

TEST(Protection, AcceptsZeroAndTheBuildCode) {
  EXPECT_EQ(Accepted_Protection_Code, 0x48u);
  EXPECT_TRUE(Protection_Accepted(0));
  EXPECT_TRUE(Protection_Accepted(0x48));
  EXPECT_FALSE(Protection_Accepted(0x49));
  EXPECT_FALSE(Protection_Accepted(0x48000000));
  EXPECT_FALSE(Protection_Accepted(0xFFFFFFFF));
}

// The message layer on a fake port, without the worker thread.
class Messages : public testing::Test {
 protected:
  Messages() : can_("ttyUSB0", Make_Setup()) {
    can_.Open_Port();
    port_->Clear_Events();
  }
  Link_Setup Make_Setup() {
    Link_Setup setup;
    setup.port_factory = [this] {
      auto port = std::make_unique<Fake_Port>(clock_);
      port_ = port.get();
      return port;
    };
    setup.clock = &clock_;
    return setup;
  }
  void Set_Message(const std::string& text) {
    can_.Message_Text.fill('0');
    std::copy(text.begin(), text.end(), can_.Message_Text.begin());
  }

  Virtual_Clock clock_;
  Fake_Port* port_ = nullptr;
  TUSB_CAN can_;
};

TEST_F(Messages, ReadRequestTravelsAsTwoDataFramesAndTheEndFrame) {
  Set_Message("00008000030040");
  const auto start = clock_.Now();
  ASSERT_TRUE(can_.Send_Message(14).ok());
  using K = Wire_Event::Kind;
  const auto events = port_->Events();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].kind, K::kPurgeTransmit);
  EXPECT_EQ(events[1].kind, K::kPurgeReceive);
  EXPECT_EQ(events[2].bytes, Frame(0x22055000, {0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x38}));
  EXPECT_EQ(events[3].bytes, Frame(0x22055008, {0x30, 0x30, 0x33, 0x30, 0x30, 0x30, 0x30, 0x34}));
  EXPECT_EQ(events[4].kind, K::kPurgeReceive);
  EXPECT_EQ(events[5].bytes, Frame(0x220559FE, {0x30, 0x34, 0x31, 0x30, 0x30, 0x30, 0x30, 0x30}));
  // 10 ms after each data frame and 10 ms before the end frame.
  EXPECT_EQ(clock_.Now() - start, std::chrono::milliseconds(30));
}

TEST_F(Messages, IdentifyAndGoToApplicationSecondFrames) {
  Set_Message(Command_Request(0, kIdentifyCommand));
  ASSERT_TRUE(can_.Send_Message(14).ok());
  EXPECT_EQ(port_->Writes()[1], Frame(0x22055008, {0x30, 0x30, 0x30, 0x35, 0x30, 0x30, 0x30, 0x30}));
  port_->Clear_Events();
  Set_Message(Command_Request(0, kGoToApplicationCommand));
  ASSERT_TRUE(can_.Send_Message(14).ok());
  EXPECT_EQ(port_->Writes()[1], Frame(0x22055008, {0x30, 0x30, 0x31, 0x34, 0x30, 0x30, 0x30, 0x30}));
}

TEST_F(Messages, BlockWriteIsEighteenFramesAndEndFrame) {
  std::uint8_t block[64] = {};
  Set_Message(Write_Request(0, 0x8000, kAreaWriteCommand, block));
  ASSERT_TRUE(can_.Send_Message(144).ok());
  const auto writes = port_->Writes();
  ASSERT_EQ(writes.size(), 19u);
  for (int k = 0; k < 18; ++k) EXPECT_EQ(writes[k].substr(12, 8), Hex_Text(0x22055000 + 8 * k, 8)) << k;
  EXPECT_EQ(writes[18], Frame(0x220559FE, {0x30, 0x34, 0x34, 0x31, 0x30, 0x30, 0x30, 0x30}));
}

TEST_F(Messages, ProtectionWriteIsThreeDataFrames) {
  const std::uint8_t zeros[4] = {};
  Set_Message(Write_Request(0, 0x78000, kWordWriteCommand, zeros));
  ASSERT_TRUE(can_.Send_Message(24).ok());
  const auto writes = port_->Writes();
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[0], Frame(0x22055000, Frame_Data_Of_Text("00078000")));
  EXPECT_EQ(writes[1], Frame(0x22055008, Frame_Data_Of_Text("0B000400")));
  EXPECT_EQ(writes[2], Frame(0x22055010, Frame_Data_Of_Text("00000000")));
  EXPECT_EQ(writes[3], Frame(0x220559FE, Frame_Data_Of_Text("02400000")));
}

TEST_F(Messages, SendingStopsAtThePortsFailure) {
  Set_Message("00008000030040");
  port_->Fail(EIO);
  const common::Status sent = can_.Send_Message(14);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().message, "Write error (Error: 5) ");
  EXPECT_TRUE(port_->Writes().empty());
}

std::string Record(const std::string& identifier, const std::string& text8) {
  std::string digits;
  for (std::uint8_t b : Frame_Data_Of_Text(text8)) digits += Hex_Text(b, 2);
  return "PR=" + identifier + " " + digits + "\r\n";
}

struct Data_Case {
  const char* name;
  std::string collected;
  int count;
  bool ok;
};

class ReceiveData : public Messages, public testing::WithParamInterface<Data_Case> {};

TEST_P(ReceiveData, DecodesOrRefuses) {
  port_->Queue_Input(GetParam().collected, std::chrono::milliseconds(1));
  EXPECT_EQ(can_.Receive_Data(GetParam().count), GetParam().ok);
  if (GetParam().ok) {
    EXPECT_EQ(can_.Payload_Count, GetParam().count);
    EXPECT_EQ(can_.Payload[0], 0x12);
    EXPECT_EQ(can_.Payload[3], 0x78);
    EXPECT_EQ(can_.Payload[GetParam().count - 1], 0xEF);
  }
}

std::string Records(int n, const std::string& identifier = "220559FF") {
  std::string text = Record(identifier, "12345678");
  for (int i = 1; i < n - 1; ++i) text += Record(identifier, "00000000");
  return text + Record(identifier, "89ABCDEF");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveData,
    testing::Values(
        Data_Case{"SixteenRecords", Records(16), 64, true},
        Data_Case{"FourRecords", Records(4), 16, true},
        Data_Case{"FifteenRecordsAreTooFew", Records(15), 64, false},
        Data_Case{"LaterRecordsIgnored", Records(4) + Record("220559FF", "zzzzzzzz"), 16, true},
        Data_Case{"OtherIdentifiersPassedOver",
                  Record("12345678", "zzzzzzzz") + Record("220559FF", "12345678") + Record("220559FE", "00000000") +
                      Record("220559FF", "00000000") + Record("220559ff", "zzzzzzzz") + Record("220559FF", "000000EF"),
                  12, true},
        Data_Case{"LowerCaseDigitsInFrameText",
                  Record("220559FF", "12345678") + Record("220559FF", "00000000") +
                      Record("220559FF", "abcdef00") + Record("220559FF", "000000ef"),
                  16, true},
        Data_Case{"ShortDataField", Record("220559FF", "12345678") + "PR=220559FF 3433\r\n" + Records(4), 16, false},
        Data_Case{"NoHexInFrameText", Record("220559FF", "12345678") + Record("220559FF", "1234567G") + Records(4),
                  16, false},
        Data_Case{"NoHexInDataField", "PR=220559FF 343332313837363X\r\n" + Records(4), 16, false},
        Data_Case{"NothingCollected", "", 16, false},
        Data_Case{"NoRecordsAtAll", "OK\r\nERROR\r\n", 16, false},
        Data_Case{"RecordsInOneLine", "PR=220559FF 3433323138373635PR=220559FF 3030303030303030"
                                      "PR=220559FF 3030303030303030PR=220559FF 3030303046454443",
                  16, true}),
    [](const auto& info) { return info.param.name; });

struct Ack_Case {
  const char* name;
  std::string collected;
  bool ok;
};

class ReceiveAck : public Messages, public testing::WithParamInterface<Ack_Case> {};

TEST_P(ReceiveAck, FindsTheAcknowledgement) {
  port_->Queue_Input(GetParam().collected, std::chrono::milliseconds(1));
  EXPECT_EQ(can_.Receive_Ack(), GetParam().ok);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveAck,
    testing::Values(Ack_Case{"Plain", Record("220559FF", "O.K.0000"), true},
                    Ack_Case{"AnywhereInTheText", Record("220559FF", "xxxO.K.x"), true},
                    Ack_Case{"AfterOtherRecords",
                             Record("220559FF", "ERR00000") + Record("12345678", "O.K.0000") +
                                 "PR=220559FF 4F2E4B2E\r\n" + Record("220559FF", "0000O.K."),
                             true},
                    Ack_Case{"OtherIdentifier", Record("220559FE", "O.K.0000"), false},
                    Ack_Case{"SplitOverTwoRecords", Record("220559FF", "000000O.") + Record("220559FF", "K.000000"),
                             false},
                    Ack_Case{"LowerCase", Record("220559FF", "o.k.0000"), false},
                    Ack_Case{"DataNotHex", "PR=220559FF 2E4B2E4F3030303G\r\n", false},
                    Ack_Case{"NothingCollected", "", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
