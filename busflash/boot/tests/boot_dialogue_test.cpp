// The boot-loader dialogue over a channel: request messages as frames on the
// exact wire, reply decoding, and the boot entry with its search over every
// kind of interface, against converter-sim's converter in-process (on a
// virtual clock for the serial kinds).
#include "busflash/boot/boot_dialogue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <tuple>

#include "busflash/adapter/adapter_commands.h"
#include "busflash/adapter/usb_can_channel.h"
#include "busflash/boot/boot_protocol.h"
#include "busflash/testing/simulated_interface.h"

namespace busflash {
namespace {

using namespace std::chrono_literals;
using common::serial::testing::Fake_Port;
using common::serial::testing::Virtual_Clock;
using Kind = common::serial::testing::Wire_Event::Kind;

// The adapter's complete line for one frame, with its two-character line end, as the fake port
// records it.
std::string Frame(std::uint32_t identifier, Frame_Data data) { return Frame_Line(identifier, data); }

// The message layer on a fake port.
class Messages : public ::testing::Test {
 protected:
  // Opening the channel writes its set-up lines. Clearing the events afterwards lets the tests
  // count from the dialogue's own first event.
  Messages() {
    EXPECT_TRUE(channel_.Open().ok());
    port_->Clear_Events();
  }

  // Members are built in this order and destroyed in reverse, so the clock exists before the
  // channel and port that use it and outlives them both.
  Virtual_Clock clock_;
  // Not owned: the factory below hands the port to the channel and keeps only this pointer. It
  // must stand before channel_, so that its nullptr initializer cannot run after the factory has
  // set it.
  Fake_Port* port_ = nullptr;
  Usb_Can_Channel channel_{"ttyUSB0",
                           [this] {
                             auto port = std::make_unique<Fake_Port>(clock_);
                             port_ = port.get();
                             return port;
                           },
                           Channel_Setup{&clock_, {}}};
  Boot_Dialogue dialogue_{channel_};
};

TEST_F(Messages, ReadRequestTravelsAsTwoDataFramesAndTheEndFrame) {
  const auto start = clock_.Now();
  // The text is "00", "008000", "03" and "0040", 14 characters in all. It splits into "00008000"
  // and "030040", the latter filled up to "03004000".
  ASSERT_TRUE(dialogue_.Send_Message(Read_Request(0, 0x8000, 64)).ok());
  const auto events = port_->Events();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].kind, Kind::kPurgeTransmit);
  EXPECT_EQ(events[1].kind, Kind::kPurgeReceive);
  // Each half of the text is reversed on the wire, so the '8', fifth character of "00008000",
  // travels as the last byte.
  EXPECT_EQ(events[2].bytes, Frame(0x22055000, {0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x38}));
  EXPECT_EQ(events[3].bytes, Frame(0x22055008, {0x30, 0x30, 0x33, 0x30, 0x30, 0x30, 0x30, 0x34}));
  // Received bytes are discarded a second time right before the end frame, so that anything that
  // came in during the data frames does not mix with the reply.
  EXPECT_EQ(events[4].kind, Kind::kPurgeReceive);
  // The length counts the 14 characters before filling, not the 16 that were sent: "01400000",
  // with its first half reversed to "0410".
  EXPECT_EQ(events[5].bytes, Frame(0x220559FE, {0x30, 0x34, 0x31, 0x30, 0x30, 0x30, 0x30, 0x30}));
  // 10 ms after each data frame and 10 ms before the end frame.
  EXPECT_EQ(clock_.Now() - start, 30ms);
}

TEST_F(Messages, IdentifyAndGoToApplicationSecondFrames) {
  ASSERT_TRUE(dialogue_.Send_Message(Command_Request(0, kIdentifyCommand)).ok());
  // Header and address are all zeros and fill the first frame, so the command shows only in the
  // second: "500000" filled up to "50000000", whose '5' travels as the fourth byte.
  EXPECT_EQ(port_->Writes()[1], Frame(0x22055008, {0x30, 0x30, 0x30, 0x35, 0x30, 0x30, 0x30, 0x30}));
  // Without this, index 1 below would still be the identify message's frame.
  port_->Clear_Events();
  ASSERT_TRUE(dialogue_.Send_Message(Command_Request(0, kGoToApplicationCommand)).ok());
  EXPECT_EQ(port_->Writes()[1], Frame(0x22055008, {0x30, 0x30, 0x31, 0x34, 0x30, 0x30, 0x30, 0x30}));
}

TEST_F(Messages, BlockWriteIsEighteenFramesAndEndFrame) {
  std::uint8_t block[64] = {};
  // 14 characters of header, address, command and count, 128 for the data and 2 for the check byte
  // make 144, which is exactly 18 frames without filling.
  ASSERT_TRUE(dialogue_.Send_Message(Write_Request(0, 0x8000, kAreaWriteCommand, block)).ok());
  const auto writes = port_->Writes();
  ASSERT_EQ(writes.size(), 19u);
  for (std::size_t k = 0; k < 18; ++k) {
    // The identifier's 8 digits follow the 12 characters of "SEND_PACKET=". They rise by 8 per
    // frame, so the last one, k = 17, is 22055088.
    EXPECT_EQ(writes[k].substr(12, 8), Hex_Text(0x22055000 + 8 * static_cast<std::uint32_t>(k), 8)) << k;
  }
  EXPECT_EQ(writes[18], Frame(0x220559FE, {0x30, 0x34, 0x34, 0x31, 0x30, 0x30, 0x30, 0x30}));
}

TEST_F(Messages, ProtectionWriteIsThreeDataFramesFilledWithZeroCharacters) {
  const std::uint8_t zeros[4] = {};
  // 14 + 8 + 2 = 24 characters fill three frames exactly. The zeros of the third frame are the
  // last three data bytes and the check byte, which is 0 because the data is all zeros.
  ASSERT_TRUE(dialogue_.Send_Message(Write_Request(0, 0x78000, kWordWriteCommand, zeros)).ok());
  const auto writes = port_->Writes();
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[0], Frame(0x22055000, Frame_Data_Of_Text("00078000")));
  EXPECT_EQ(writes[1], Frame(0x22055008, Frame_Data_Of_Text("0B000400")));
  EXPECT_EQ(writes[2], Frame(0x22055010, Frame_Data_Of_Text("00000000")));
  EXPECT_EQ(writes[3], Frame(0x220559FE, Frame_Data_Of_Text("02400000")));
}

TEST_F(Messages, SendingStopsAtThePortsFailure) {
  port_->Fail(EIO);
  const common::Status sent = dialogue_.Send_Message(Read_Request(0, 0x8000, 64));
  ASSERT_FALSE(sent.ok());
  // The 5 is EIO's number on Linux, passed on from the port. The whole message is compared,
  // including the space at its end.
  EXPECT_EQ(sent.error().message, "Write error (Error: 5) ");
  EXPECT_TRUE(port_->Writes().empty());
}

// Builds a received line as the adapter gives it. The text goes through Frame_Data_Of_Text first,
// so "12345678" appears as the digits 3433323138373635, in wire order.
std::string Record(const std::string& identifier, const std::string& text8) {
  std::string digits;
  for (std::uint8_t b : Frame_Data_Of_Text(text8)) digits += Hex_Text(b, 2);
  return "PR=" + identifier + " " + digits + "\r\n";
}

// A reply of n records, each carrying 8 hex characters and so 4 bytes: 16 records make 64 bytes.
// The first and last differ from the zeros between them, which lets a test recognise both ends. n
// must be at least 2, since these two are added in any case.
std::string Records(int n, const std::string& identifier = "220559FF") {
  std::string text = Record(identifier, "12345678");
  for (int i = 1; i < n - 1; ++i) text += Record(identifier, "00000000");
  return text + Record(identifier, "89ABCDEF");
}

// `collected` is the raw input from the port, `count` the number of bytes asked for, and `ok`
// whether a payload is expected.
struct Data_Case {
  const char* name;
  std::string collected;
  int count;
  bool ok;
};

class ReceiveData : public Messages, public ::testing::WithParamInterface<Data_Case> {};

TEST_P(ReceiveData, DecodesOrRefuses) {
  port_->Queue_Input(GetParam().collected, 1ms);
  const std::optional<std::vector<std::uint8_t>> payload = dialogue_.Receive_Data(GetParam().count);
  // Stops the test on a mismatch, so a payload that should have been refused is not looked into
  // any further.
  ASSERT_EQ(payload.has_value(), GetParam().ok);
  if (payload) {
    ASSERT_EQ(payload->size(), static_cast<std::size_t>(GetParam().count));
    // These positions show that the byte order was undone and the end reached: left in wire order,
    // "43218765" would give 0x43 as the first byte.
    EXPECT_EQ(payload->front(), 0x12);
    EXPECT_EQ((*payload)[3], 0x78);
    EXPECT_EQ(payload->back(), 0xEF);
  }
}

// A count of 16 needs four records from 220559FF and a count of 12 needs three. Among the needed
// records, one with a short field or a character that is not hex refuses the whole reply, even if
// enough good records follow. Records after the last needed one, or from another identifier, do no
// harm. The identifier must match in upper case, so 220559ff counts as another, while digits in
// the frame text may be lower case. Line ends are not needed between records.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveData,
    ::testing::Values(
        Data_Case{"SixteenRecords", Records(16), 64, true}, Data_Case{"FourRecords", Records(4), 16, true},
        Data_Case{"FifteenRecordsAreTooFew", Records(15), 64, false},
        Data_Case{"LaterRecordsIgnored", Records(4) + Record("220559FF", "zzzzzzzz"), 16, true},
        Data_Case{"OtherIdentifiersPassedOver",
                  Record("12345678", "zzzzzzzz") + Record("220559FF", "12345678") + Record("220559FE", "00000000") +
                      Record("220559FF", "00000000") + Record("220559ff", "zzzzzzzz") + Record("220559FF", "000000EF"),
                  12, true},
        Data_Case{"LowerCaseDigitsInFrameText",
                  Record("220559FF", "12345678") + Record("220559FF", "00000000") + Record("220559FF", "abcdef00") +
                      Record("220559FF", "000000ef"),
                  16, true},
        Data_Case{"ShortDataField", Record("220559FF", "12345678") + "PR=220559FF 3433\r\n" + Records(4), 16, false},
        Data_Case{"NoHexInFrameText", Record("220559FF", "12345678") + Record("220559FF", "1234567G") + Records(4), 16,
                  false},
        Data_Case{"NoHexInDataField", "PR=220559FF 343332313837363X\r\n" + Records(4), 16, false},
        Data_Case{"NothingCollected", "", 16, false}, Data_Case{"NoRecordsAtAll", "OK\r\nERROR\r\n", 16, false},
        Data_Case{"RecordsInOneLine",
                  "PR=220559FF 3433323138373635PR=220559FF 3030303030303030"
                  "PR=220559FF 3030303030303030PR=220559FF 3030303046454443",
                  16, true}),
    [](const auto& info) { return info.param.name; });

struct Ack_Case {
  const char* name;
  std::string collected;
  bool ok;
};

// Shares the fixture of the data tests, so acknowledgements are read through the same channel and
// fake port.
class ReceiveAck : public Messages, public ::testing::WithParamInterface<Ack_Case> {};

TEST_P(ReceiveAck, FindsTheAcknowledgement) {
  port_->Queue_Input(GetParam().collected, 1ms);
  EXPECT_EQ(dialogue_.Receive_Ack(), GetParam().ok);
}

// "O.K." must stand in upper case within the text of one record from 220559FF, at any position.
// Texts of neighbouring records are not joined, so "O." and "K." in two records do not count. An
// earlier "ERR00000" does not end the search for it. In DataNotHex the first digits do spell
// "O.K.", but the bad last digit spoils the record.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveAck,
    ::testing::Values(Ack_Case{"Plain", Record("220559FF", "O.K.0000"), true},
                      Ack_Case{"AnywhereInTheText", Record("220559FF", "xxxO.K.x"), true},
                      Ack_Case{"AfterOtherRecords",
                               Record("220559FF", "ERR00000") + Record("12345678", "O.K.0000") +
                                   "PR=220559FF 4F2E4B2E\r\n" + Record("220559FF", "0000O.K."),
                               true},
                      Ack_Case{"OtherIdentifier", Record("220559FE", "O.K.0000"), false},
                      Ack_Case{"SplitOverTwoRecords",
                               Record("220559FF", "000000O.") + Record("220559FF", "K.000000"), false},
                      Ack_Case{"LowerCase", Record("220559FF", "o.k.0000"), false},
                      Ack_Case{"DataNotHex", "PR=220559FF 2E4B2E4F3030303G\r\n", false},
                      Ack_Case{"NothingCollected", "", false}),
    [](const auto& info) { return info.param.name; });

// --- Boot entry against the simulator's converter ------------------------

using common::updater::Interface_Kind;

// Runs each test once per interface kind. A test calls Connect first, which builds the simulator,
// the channel it hands out and the dialogue on that channel; until then all three pointers are
// null.
class Boot_Entry : public ::testing::TestWithParam<Interface_Kind> {
 protected:
  void Connect(std::uint32_t application_rate, bool present = true) {
    sim::Sim_Settings settings;
    settings.converter.application_rate = application_rate;
    // With `present` false there is no converter to answer at any rate, so a search runs through
    // to its end.
    settings.converter_present = present;
    converter_ = std::make_unique<testing::Simulated_Interface>(GetParam(), settings);
    channel_ = converter_->Open_Channel();
    ASSERT_NE(channel_, nullptr);
    dialogue_ = std::make_unique<Boot_Dialogue>(*channel_);
  }

  // Index 0 asks for a search, here without hints. The observer is called while Enter_Boot runs,
  // so the events are complete and in order when it returns; the result itself goes out through
  // `found`.
  std::vector<Search_Event> Search(common::Result<std::int32_t>& found) {
    std::vector<Search_Event> events;
    found = dialogue_->Enter_Boot(0, [&events](const Search_Event& e) { events.push_back(e); });
    return events;
  }

  // Ends the channel before the converter behind it.
  void TearDown() override {
    // The dialogue holds a reference to the channel and therefore goes first.
    dialogue_.reset();
    channel_.reset();
  }

  std::unique_ptr<testing::Simulated_Interface> converter_;
  std::unique_ptr<Can_Channel> channel_;
  std::unique_ptr<Boot_Dialogue> dialogue_;
};

TEST_P(Boot_Entry, AKnownRateMakesOneAttemptThatTheConverterAnswers) {
  Connect(250000);
  const auto start = converter_->Clock().Now();
  // Index 8 stands for 250000 bit/s, the rate the converter was connected with.
  const common::Result<std::int32_t> found = dialogue_->Enter_Boot(8);
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(*found, 8);
  EXPECT_TRUE(converter_->In_Boot_Loader());
  EXPECT_EQ(converter_->Counts().identify, 1u);
  // Four frames, the BOOT pause, the switch and the boot-loader's start, the
  // identify message (two frames and the end frame).
  const Link_Timing& timing = channel_->Timing();
  // Seven line pauses in all, plus the three longer waits. This is a lower bound only, because the
  // virtual clock serves just the serial kinds and the others may take longer.
  EXPECT_GE(converter_->Clock().Now() - start, 4 * timing.line_pause + timing.boot_pause + timing.bit_rate_pause +
                                                   timing.boot_loader_start + 3 * timing.line_pause);
  // On a failure the simulator's log is printed along with the count.
  EXPECT_EQ(converter_->Violations(), 0) << ::testing::PrintToString(converter_->Log());
}

TEST_P(Boot_Entry, AnUnreadableIndexTriesOnceAt250000AndNeverReportsSuccess) {
  Connect(250000);
  // Bit_Rate_Of_Index gives 250000 for -1, which is this converter's rate, so it does enter its
  // boot-loader. The result is -1 all the same, the value that also means no answer, so a caller
  // cannot tell the two apart.
  const common::Result<std::int32_t> found = dialogue_->Enter_Boot(-1);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, -1);
  EXPECT_EQ(converter_->Counts().boot_entries, 1);
}

TEST_P(Boot_Entry, NoAnswerAtAKnownRateIsMinusOne) {
  Connect(125000);
  // Index 9 is 500000 bit/s while the converter runs at 125000, so BOOT never reaches it. No
  // answer is a valid result holding -1; an error is kept for a channel that fails.
  const common::Result<std::int32_t> found = dialogue_->Enter_Boot(9);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, -1);
  EXPECT_EQ(converter_->Counts().boot_entries, 0);
}

TEST_P(Boot_Entry, ASearchReportsEachRateAndFindsTheFirstThatAnswers) {
  Connect(100000);
  common::Result<std::int32_t> found = -1;
  const std::vector<Search_Event> events = Search(found);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, 6);
  std::vector<std::uint32_t> tried;
  std::vector<int> remaining;
  for (const Search_Event& e : events) {
    if (e.kind == Search_Event::Kind::kTrying) {
      tried.push_back(e.bit_rate);
      remaining.push_back(e.remaining);
    }
  }
  // slcan has no code for 62500: it is passed over, and the search counts
  // only the rates it tries.
  if (GetParam() == Interface_Kind::kSlcan) {
    // Here the total is eight rates, so the first attempt leaves seven. Both kinds still have five
    // untried when the converter answers.
    EXPECT_EQ(tried, (std::vector<std::uint32_t>{20000, 50000, 100000}));
    EXPECT_EQ(remaining, (std::vector<int>{7, 6, 5}));
  } else {
    // Indexes 3 to 11 are nine rates, so eight remain when the first is tried. The search ends at
    // index 6, the first that answers.
    EXPECT_EQ(tried, (std::vector<std::uint32_t>{20000, 50000, 62500, 100000}));
    EXPECT_EQ(remaining, (std::vector<int>{8, 7, 6, 5}));
  }
}

TEST_P(Boot_Entry, ASearchTriesItsHintsFirstEachOnceThenTheUsualOrderWithoutThem) {
  Connect(100000);
  std::vector<Search_Event> events;
  // 500000 remembered, 100000 configured and remembered twice over, 62500
  // (which slcan cannot set), and an index a search never tries.
  const std::vector<Search_Hint> hints = {{9, Search_Reason::kRemembered},
                                          {6, Search_Reason::kConfigured},
                                          {9, Search_Reason::kConfigured},
                                          {5, Search_Reason::kConfigured},
                                          {1, Search_Reason::kRemembered}};
  const common::Result<std::int32_t> found = dialogue_->Enter_Boot(
      0, [&events](const Search_Event& e) { events.push_back(e); }, hints);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, 6);
  std::vector<std::tuple<std::uint32_t, Search_Reason, int>> tried;
  for (const Search_Event& e : events) {
    // Skipped rates are left out, because slcan may report one and the other kinds none.
    if (e.kind == Search_Event::Kind::kTrying) tried.emplace_back(e.bit_rate, e.why, e.remaining);
  }
  // The hints change the order but not the total: neither the repeated 9 and the unusable 1 nor
  // the hints moved to the front alter how many rates there are to try.
  const int all = GetParam() == Interface_Kind::kSlcan ? 8 : 9;
  // The second hint for index 9 brings no new attempt and leaves the first one's reason in place.
  // The converter answers at 100000, so the search ends there, before 62500 or the usual order is
  // tried.
  const std::vector<std::tuple<std::uint32_t, Search_Reason, int>> expected = {
      {500000, Search_Reason::kRemembered, all - 1}, {100000, Search_Reason::kConfigured, all - 2}};
  EXPECT_EQ(tried, expected);
}

TEST_P(Boot_Entry, ASearchWithoutConverterTriesEveryRateItCanSet) {
  Connect(250000, false);
  // Starts at 0 because -1 is the result expected below; with -1 here the check would pass even if
  // nothing had been stored.
  common::Result<std::int32_t> found = 0;
  const std::vector<Search_Event> events = Search(found);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, -1);
  const auto count = [&events](Search_Event::Kind kind) {
    return std::count_if(events.begin(), events.end(), [kind](const Search_Event& e) { return e.kind == kind; });
  };
  // Tried and skipped rates add up to the nine indexes on each kind: 9 + 0, or 8 + 1 for slcan.
  EXPECT_EQ(count(Search_Event::Kind::kTrying), GetParam() == Interface_Kind::kSlcan ? 8 : 9);
  EXPECT_EQ(count(Search_Event::Kind::kSkipped), GetParam() == Interface_Kind::kSlcan ? 1 : 0);
}

TEST_P(Boot_Entry, GoToApplicationSendsTheConverterBack) {
  Connect(250000);
  // ok() would hold without an answer too. That the converter really was in its boot-loader shows
  // in the counter below, which its go-to-application request raises.
  ASSERT_TRUE(dialogue_->Enter_Boot(8).ok());
  // The request has no reply, so a good status says only that it was sent; the simulator's own
  // state tells whether it took effect.
  ASSERT_TRUE(dialogue_->Go_To_Application().ok());
  EXPECT_EQ(converter_->Counts().go_to_application, 1);
  EXPECT_FALSE(converter_->In_Boot_Loader());
  EXPECT_EQ(converter_->Violations(), 0) << ::testing::PrintToString(converter_->Log());
}

// Expectations in these tests must hold for each interface kind; where slcan differs, the test
// asks GetParam().
INSTANTIATE_TEST_SUITE_P(Interfaces, Boot_Entry, ::testing::ValuesIn(testing::All_Interface_Kinds()),
                         [](const auto& info) { return testing::Test_Name(info.param); });

TEST(Usb_Can_Boot_Entry, AChannelThatDidNotOpenFailsWithThePortsWriteError) {
  testing::Simulated_Converter converter;
  converter.Refuse_Open(ENOENT);
  Usb_Can_Channel channel("ttyUSB0", converter.Ports(), Channel_Setup{&converter.Clock(), {}});
  EXPECT_EQ(channel.Open().error_number, ENOENT);
  // Although index 0 asks for a search, a channel that cannot write gives an error and not the -1
  // of a search that found nothing.
  const common::Result<std::int32_t> found = Boot_Dialogue(channel).Enter_Boot(0);
  ASSERT_FALSE(found.ok());
  // 9 is EBADF on Linux: the message comes from writing to a port that is not open, not from the
  // ENOENT of the failed opening.
  EXPECT_EQ(found.error().message, "Write error (Error: 9) ");
}

// The USB-CAN adapter's wire stays exactly as it always was.
TEST(Usb_Can_Boot_Entry, SendsTheSetUpAndOneAttemptLineForLine) {
  testing::Simulated_Converter converter;
  Usb_Can_Channel channel("ttyUSB0", converter.Ports(), Channel_Setup{&converter.Clock(), {}});
  ASSERT_TRUE(channel.Open().ok());
  const common::Result<std::int32_t> found = Boot_Dialogue(channel).Enter_Boot(1);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, 1);
  std::vector<std::string> lines;
  // Cuts off the two characters of the line end, so the expected lines can be written without
  // them.
  for (const std::string& w : converter.Port()->Writes()) lines.push_back(w.substr(0, w.size() - 2));
  // The first six lines come from opening the channel. 0x3D090 is 250000, already the rate of
  // index 1, so no further rate line precedes the preamble. The BOOT frame's data travels in plain
  // order, 42 4F 4F 54, while the identify message has its halves reversed. 0xF4240 is 1000000,
  // the boot-loader's rate. The cut at 38 keeps 12 + 8 + 16 + 2 characters and drops the line end.
  const std::vector<std::string> expected = {
      "DISABLE BIN MODE",
      "DISABLE INFO MESSAGE",
      "BAUDRATE_CAN=0003D090",
      "ENABLE CAN RXTX",
      Map_29_Line(),
      Map_11_Line(),
      "SEND_PACKET=2FFFFFFF000000000000000008",
      "SEND_PACKET=2FFFFFFF000000000000000008",
      "SEND_PACKET=2FFFFFFF000000000000000008",
      "SEND_PACKET=220559FF424F4F54424F4F5408",
      "BAUDRATE_CAN=000F4240",
      Frame(0x22055000, Frame_Data_Of_Text("00000000")).substr(0, 38),
      Frame(0x22055008, Frame_Data_Of_Text("50000000")).substr(0, 38),
      Frame(0x220559FE, Frame_Data_Of_Text("01400000")).substr(0, 38),
  };
  EXPECT_EQ(lines, expected);
}

TEST(Usb_Can_Boot_Entry, ASearchSetsEachRateThenTheBootLoadersRate) {
  sim::Sim_Settings settings;
  settings.converter.application_rate = 62500;
  testing::Simulated_Converter converter(settings);
  Usb_Can_Channel channel("ttyUSB0", converter.Ports(), Channel_Setup{&converter.Clock(), {}});
  ASSERT_TRUE(channel.Open().ok());
  const common::Result<std::int32_t> found = Boot_Dialogue(channel).Enter_Boot(0);
  ASSERT_TRUE(found.ok());
  // 62500 is index 5, so indexes 3 and 4 are tried in vain before it.
  EXPECT_EQ(*found, 5);
  std::vector<std::string> rates;
  for (const std::string& line : converter.Port()->Writes()) {
    // "BAUDRATE_CAN=" is 13 characters long and the rate follows as 8 hex digits: 00004E20 is
    // 20000, 0000F424 is 62500.
    if (line.starts_with("BAUDRATE_CAN=")) rates.push_back(line.substr(13, 8));
  }
  // The set-up's 250000, then index 3, 4 and 5, each followed by the switch
  // to the boot-loader's rate.
  const std::vector<std::string> expected = {"0003D090", "00004E20", "000F4240", "0000C350",
                                             "000F4240", "0000F424", "000F4240"};
  // One rate line from the set-up and two for each of the three attempts make seven. A failed
  // attempt also ends at 1000000, so the next one has to set its own rate again.
  EXPECT_EQ(rates, expected);
}

// With a hint the search goes to the hinted rate first; the lines around it
// are those of any attempt.
TEST(Usb_Can_Boot_Entry, AHintedSearchSetsTheHintedRateFirst) {
  sim::Sim_Settings settings;
  settings.converter.application_rate = 125000;
  testing::Simulated_Converter converter(settings);
  Usb_Can_Channel channel("ttyUSB0", converter.Ports(), Channel_Setup{&converter.Clock(), {}});
  ASSERT_TRUE(channel.Open().ok());
  // Index 7 is 125000 bit/s. In the usual order, indexes 3 to 6 would come before it.
  const std::vector<Search_Hint> hints = {{7, Search_Reason::kRemembered}};
  const common::Result<std::int32_t> found = Boot_Dialogue(channel).Enter_Boot(0, {}, hints);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, 7);
  std::vector<std::string> rates;
  for (const std::string& line : converter.Port()->Writes()) {
    if (line.starts_with("BAUDRATE_CAN=")) rates.push_back(line.substr(13, 8));
  }
  // 0x1E848 is 125000. Three rate lines are enough here; without the hint, five attempts would
  // make eleven.
  EXPECT_EQ(rates, (std::vector<std::string>{"0003D090", "0001E848", "000F4240"}));
}

}  // namespace
}  // namespace busflash
