/*
 * Drives the simulated converter with the text an updater would write to its port and checks the
 * answers, the logged violations, the memory report and the converter's state. A fixture owns one
 * converter at a time and hands it strings directly, so no terminal, event loop or reply delay
 * takes part. Protocol requests are answered only after the BOOT frame has arrived at the
 * converter's application rate and the adapter has moved on to 1000000 bit/s, so a test that wants
 * replies goes through that entry first. The later tests put the same converter behind an slcan
 * adapter.
 */
#include "converter_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "updater_side.h"

namespace {

using busflash::sim::Converter_Sim;
using busflash::sim::Fault_Rule;
using busflash::sim::kFirmwareArea;
using busflash::sim::kProjectArea;
using busflash::sim::Log_Kind;
using busflash::sim::Request_Kind;
using busflash::sim::Sim_Settings;
namespace up = updater_side;

// Counts up from `first`, so that a shifted or swapped byte shows in a comparison; Bytes(3, 0x80)
// gives 80 81 82. Values wrap to 0 after 255.
std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t first) {
  std::vector<std::uint8_t> bytes(count);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

// Records of an answer that acknowledge a write.
int Acks(const std::string& out) {
  // Both the reply identifier and the text have to match, so a record with other text is not
  // counted.
  const auto records = up::Records(out);
  return static_cast<int>(std::count_if(records.begin(), records.end(), [](const up::Record& r) {
    return r.id == "220559FF" && r.text.find("O.K.") != std::string::npos;
  }));
}

// The newlines on both sides make only a whole line match: "violations 1" is not found in
// "violations 12". The added first newline lets the report's first line match too.
bool Has_Line(const std::string& report, const std::string& line) {
  return ("\n" + report).find("\n" + line + "\n") != std::string::npos;
}

// Holds the converter under test and sorts its log into violations and other events. The log
// callback captures the fixture, so the converter must not be used beyond it.
class Sim : public testing::Test {
 protected:
  // May be called several times in one test: each call replaces the converter and forgets the
  // violations so far, while events_ keeps its lines.
  void Start(Sim_Settings settings = {}) {
    violations_.clear();
    sim_ = std::make_unique<Converter_Sim>(settings, [this](Log_Kind kind, const std::string& line) {
      (kind == Log_Kind::Violation ? violations_ : events_).push_back(line);
    });
  }
  // Returns the answers joined in order, at once; the reply delay belongs to the server loop,
  // which is not used here.
  std::string Send(const std::string& bytes) {
    std::string out;
    for (const std::string& answer : sim_->Receive(bytes)) out += answer;
    return out;
  }
  // Brings a converter (application at 250000 bit/s unless set otherwise)
  // into its boot-loader.
  void Enter_Boot_Loader(Sim_Settings settings = {}) {
    Start(settings);
    // Takes the rate from the same settings, because a BOOT frame at any other rate would be lost.
    // A failed ASSERT below leaves only this helper, not the test that called it.
    EXPECT_EQ(Send(up::Boot_Entry(settings.converter.application_rate)), "");
    ASSERT_TRUE(sim_->Converter().In_Boot_Loader());
  }
  std::string Report() const { return sim_->Memory_Report(); }
  std::string All_Violations() const {
    std::string text;
    for (const std::string& v : violations_) text += v + "\n";
    return text;
  }

  std::unique_ptr<Converter_Sim> sim_;
  std::vector<std::string> events_;
  std::vector<std::string> violations_;
};

// The read request of 64 bytes at 0x8000 exactly as it travels, frame by
// frame; a reply frame with data 34 33 32 31 38 37 36 35 carries the frame
// text 12345678, i.e. the bytes 12 34 56 78.
TEST_F(Sim, ReadRequestOfTheWorkedExampleIsAnsweredInFrameTextOrder) {
  // Only these four bytes are written, so of the 16 records that answer a read of 64 bytes, 4
  // bytes each, the first one alone differs from erased flash.
  Enter_Boot_Loader();
  ASSERT_EQ(Acks(Send(up::Write(0x8000, "02", {0x12, 0x34, 0x56, 0x78}))), 1);

  // With each group of four characters put back in order, the frames read 00008000, 03004000 and
  // 01400000. That is header 00, address 008000, command 03 and count 0040 (64 bytes), then two
  // zeros of filling; the end frame gives the length 014, the 14 characters before the filling.
  const std::string out = Send(up::Data_Line(0x22055000, "3030303030303038") +
                               up::Data_Line(0x22055008, "3030333030303034") +
                               up::Data_Line(0x220559FE, "3034313030303030"));
  EXPECT_EQ(All_Violations(), "");
  const auto records = up::Records(out);
  ASSERT_EQ(records.size(), 16u);
  EXPECT_EQ(out.substr(0, 30), "PR=220559FF 3433323138373635\r\n");
  for (std::size_t i = 1; i < records.size(); ++i) {
    EXPECT_EQ(records[i].id, "220559FF");
    EXPECT_EQ(records[i].text, "FFFFFFFF") << "erased flash reads 0xFF";
  }
  // A record takes 30 characters: 12 for "PR=220559FF ", 16 data digits and CR LF. The total shows
  // that nothing was sent besides the records.
  EXPECT_EQ(out.size(), 16u * 30u);
}

// Identify as it travels: its second frame carries 30 30 30 35 30 30 30 30.
TEST_F(Sim, IdentifyIsAnsweredOnlyByTheBootLoaderWithTwoRecords) {
  // In message order this is 00000000500000: header 00, address 000000, command 50 and count 0000,
  // again 14 characters.
  const std::string identify = up::Data_Line(0x22055000, "3030303030303030") +
                               up::Data_Line(0x22055008, "3030303530303030") +
                               up::Data_Line(0x220559FE, "3034313030303030");
  Start();
  EXPECT_EQ(Send(up::Set_Up_Lines(1000000) + identify), "") << "the application does not speak the protocol";

  Enter_Boot_Loader();
  const auto records = up::Records(Send(identify));
  // Has to be an ASSERT, since the next line reads the second record.
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[1].id, "220559FF");
  EXPECT_EQ(All_Violations(), "");
}

TEST_F(Sim, WritesAreAcknowledgedStoredAndReadBack) {
  Enter_Boot_Loader();
  const auto block = Bytes(64, 0x80);
  const std::string request = up::Write(0x67800, "02", block);
  // 14 characters of header, address, command and count, 128 for the 64 data bytes and 2 for the
  // check byte make 144. Divided by 8 that is 18 frames, and every line is 40 characters long with
  // its CR LF.
  EXPECT_EQ(request.size(), 19u * 40u) << "144 characters travel as 18 frames and an end frame";
  // Put back in order, the end frame reads 14400000, so its first three digits are the length 144.
  EXPECT_EQ(request.substr(18 * 40), up::Data_Line(0x220559FE, "3034343130303030"));
  EXPECT_EQ(Acks(Send(request)), 1);
  EXPECT_EQ(up::Read_Bytes(Send(up::Read(0x67800, 64))), block);

  // The protection word travels most significant byte first; the read of 16
  // bytes gives it and 12 more bytes.
  EXPECT_EQ(Acks(Send(up::Message_Lines("000780000B00040000000000"))), 1);
  // Written over the zeros just stored there; both the read and the report must give this later
  // value.
  EXPECT_EQ(Acks(Send(up::Write(0x78000, "0B", {0x12, 0x34, 0x56, 0x78}))), 1);
  const auto protection = up::Read_Bytes(Send(up::Read(0x78000, 16)));
  ASSERT_EQ(protection.size(), 16u);
  EXPECT_EQ(std::vector<std::uint8_t>(protection.begin(), protection.begin() + 4),
            (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78}));
  EXPECT_TRUE(Has_Line(Report(), "protection_word 0x12345678"));
  EXPECT_EQ(All_Violations(), "");
}

TEST_F(Sim, ProtectionWordOfTheOptionIsReadMostSignificantFirst) {
  // The setting is a number, while a read returns bytes in address order: 0x48 must appear as 00
  // 00 00 48, with erased bytes after it.
  Sim_Settings settings;
  settings.converter.protection_word = 0x48;
  Enter_Boot_Loader(settings);
  const auto records = up::Records(Send(up::Read(0x78000, 16)));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].text, "00000048");
  EXPECT_EQ(records[1].text, "FFFFFFFF");
}

// One pairing of rates, and whether the converter should be found with it.
struct Rate_Case {
  std::uint32_t converter_rate;
  std::uint32_t adapter_rate;
  bool found;
};

// Joins the fixture's helpers with the parameter, so each rate pair runs as a test of its own with
// a fresh converter.
class Bit_Rate : public Sim, public testing::WithParamInterface<Rate_Case> {};

// Frames reach the converter only at its own bit rate: a BOOT frame sent at
// another rate is lost, and the identify that follows goes unanswered.
TEST_P(Bit_Rate, BootFrameReachesTheConverterOnlyAtItsRate) {
  Sim_Settings settings;
  settings.converter.application_rate = GetParam().converter_rate;
  Start(settings);
  // The given rate applies to the BOOT frame only; the entry ends with the adapter at 1000000
  // bit/s, where the boot-loader listens. A missing answer therefore means that the BOOT frame was
  // lost.
  const std::string out = Send(up::Boot_Entry(GetParam().adapter_rate) + up::Identify());
  EXPECT_EQ(!up::Records(out).empty(), GetParam().found);
  EXPECT_EQ(sim_->Converter().In_Boot_Loader(), GetParam().found);
  // A wrong rate is no violation, because an updater searching for the converter has to try some.
  EXPECT_EQ(All_Violations(), "");
}

// The last pair already uses the boot-loader's own rate, so there the entry changes nothing about
// the speed.
INSTANTIATE_TEST_SUITE_P(Rates, Bit_Rate,
                         testing::Values(Rate_Case{250000, 250000, true}, Rate_Case{125000, 250000, false},
                                         Rate_Case{125000, 125000, true}, Rate_Case{20000, 50000, false},
                                         Rate_Case{1000000, 1000000, true}));

TEST_F(Sim, SearchOverRatesFindsTheConverterAndNothingAnswersBeforeCanIsOn) {
  Sim_Settings settings;
  // 62500 is 0000F424 in the hexadecimal form of the rate command.
  settings.converter.application_rate = 62500;
  Start(settings);
  // Sent at the right rate on purpose, so that only the CAN channel being off can explain the
  // silence.
  EXPECT_EQ(Send(up::Line("BAUDRATE_CAN=0000F424") + up::Boot_Lines()), "");
  EXPECT_FALSE(sim_->Converter().In_Boot_Loader()) << "CAN is not on yet";

  EXPECT_EQ(Send(up::Set_Up_Lines(250000)), "");
  std::string found_at;
  // In decimal 20000, 50000, 62500 and 100000. The match is third, so two failed tries must leave
  // the converter still able to enter its boot-loader.
  for (const char* rate : {"00004E20", "0000C350", "0000F424", "000186A0"}) {
    // Each round sets the rate to try, sends the BOOT frames and then moves to 1000000 (000F4240)
    // for the identify, which the boot-loader answers only there.
    const std::string out = Send(up::Line(std::string("BAUDRATE_CAN=") + rate) + up::Boot_Lines() +
                                 up::Line("BAUDRATE_CAN=000F4240") + up::Identify());
    if (!up::Records(out).empty()) {
      found_at = rate;
      break;
    }
  }
  EXPECT_EQ(found_at, "0000F424");
  EXPECT_EQ(All_Violations(), "");
}

TEST_F(Sim, AbsentConverterAnswersNothing) {
  Sim_Settings settings;
  settings.converter_present = false;
  Start(settings);
  // The default application rate is used, which would otherwise bring an answer.
  EXPECT_EQ(Send(up::Boot_Entry(250000) + up::Identify()), "");
}

TEST_F(Sim, GoToApplicationLeavesTheBootLoaderForTheApplicationRate) {
  Enter_Boot_Loader();
  // The request itself gets no reply, so an updater cannot wait for one.
  EXPECT_EQ(Send(up::Go_To_Application()), "");
  EXPECT_FALSE(sim_->Converter().In_Boot_Loader());
  EXPECT_EQ(Send(up::Identify()), "") << "the adapter still runs at 1000000 bit/s";
  EXPECT_TRUE(Has_Line(Report(), "state application"));
  EXPECT_TRUE(Has_Line(Report(), "go_to_application 1"));

  // The next run of an updater finds it again through the BOOT frame.
  EXPECT_EQ(up::Records(Send(up::Boot_Entry(250000) + up::Identify())).size(), 2u);
  EXPECT_EQ(All_Violations(), "");
}

// `name` becomes part of the test's name, so it must be unique in the list and made of letters,
// digits or underscores.
struct Bad_Line {
  const char* name;
  std::string bytes;
};

// Starts from an untouched adapter, with no rate set and CAN off, so that any effect of a bad line
// would show.
class Malformed_Line : public Sim, public testing::WithParamInterface<Bad_Line> {};

// Each line breaks the form once, is reported with its text, and changes
// nothing: the BOOT entry that follows at 250000 bit/s still works.
TEST_P(Malformed_Line, IsReportedAndIgnored) {
  Start();
  EXPECT_EQ(Send(GetParam().bytes), "");
  ASSERT_EQ(violations_.size(), 1u) << All_Violations();
  EXPECT_TRUE(violations_[0].starts_with("VIOLATION: line: ")) << violations_[0];
  // A bad rate line must not be applied in part: the rate is still unset.
  EXPECT_EQ(sim_->Adapter().Bit_Rate(), 0u);
  EXPECT_FALSE(sim_->Adapter().Can_On());
  EXPECT_EQ(up::Records(Send(up::Boot_Entry(250000) + up::Identify())).size(), 2u);
  // Still one: the good entry after the bad line added no violation, so nothing of the bad line
  // was left in the buffer.
  EXPECT_EQ(violations_.size(), 1u) << All_Violations();
}

// Each case differs from an accepted line in one point. 3D090 is 250000 but lacks the three
// leading zeros of the 8 digits; FrameTooShort carries 7 data bytes before its 08, and
// FrameLengthNot08 carries 8 bytes but says 07. The map line has 512 digits, 256 bytes, and only
// the last byte is not 00.
INSTANTIATE_TEST_SUITE_P(
    Lines, Malformed_Line,
    testing::Values(Bad_Line{"LowerCaseCommand", "disable bin mode\r\n"},
                    Bad_Line{"UnknownCommand", "ENABLE CAN\r\n"},
                    Bad_Line{"LfWithoutCr", "ENABLE CAN RXTX\n"},
                    Bad_Line{"EmptyLine", "\r\n"},
                    Bad_Line{"RateTooShort", "BAUDRATE_CAN=3D090\r\n"},
                    Bad_Line{"RateLowerCase", "BAUDRATE_CAN=0003d090\r\n"},
                    Bad_Line{"FrameLowerCase", "SEND_PACKET=220559ff424F4F54424F4F5408\r\n"},
                    Bad_Line{"FrameTooShort", "SEND_PACKET=220559FF424F4F54424F4F08\r\n"},
                    Bad_Line{"FrameLengthNot08", "SEND_PACKET=220559FF424F4F54424F4F5407\r\n"},
                    Bad_Line{"MapWithWrongByte", "MAPPA11=" + std::string(510, '0') + "01\r\n"},
                    Bad_Line{"OverlongLine", std::string(700, 'A') + "\r\n"}),
    [](const testing::TestParamInfo<Bad_Line>& info) { return info.param.name; });

// 00001388 is 5000. Unlike a malformed line, a well-formed rate that is merely unexpected takes
// effect, so the simulator goes on as an adapter would.
TEST_F(Sim, RateOutsideTheUpdatersListIsReportedButSet) {
  Start();
  EXPECT_EQ(Send(up::Line("BAUDRATE_CAN=00001388")), "");
  EXPECT_EQ(sim_->Adapter().Bit_Rate(), 5000u);
  ASSERT_EQ(violations_.size(), 1u);
}

TEST_F(Sim, BootFrameWithoutThreePreamblesIsReportedButEntersTheBootLoader) {
  Start();
  // One preamble frame instead of three. The data bytes of the second frame are the ASCII letters
  // BOOT twice.
  EXPECT_EQ(Send(up::Set_Up_Lines(250000) + up::Data_Line(0x2FFFFFFF, "0000000000000000") +
                 up::Data_Line(0x220559FF, "424F4F54424F4F54")),
            "");
  EXPECT_TRUE(sim_->Converter().In_Boot_Loader());
  ASSERT_EQ(violations_.size(), 1u);
  EXPECT_NE(violations_[0].find("after 1 preamble frames"), std::string::npos) << violations_[0];
}

// As with the lines above, `name` ends up in the test's name; `bytes` holds the complete request,
// ready to send.
struct Bad_Message {
  const char* name;
  std::string bytes;
};

// Begins inside the boot-loader, since the application answers no request and silence would then
// prove nothing.
class Malformed_Message : public Sim, public testing::WithParamInterface<Bad_Message> {};

// A request that breaks the message form is reported once, not answered, and
// writes nothing; a good request right after it is served normally.
TEST_P(Malformed_Message, IsReportedOnceAndNotAnswered) {
  Enter_Boot_Loader();
  const std::string before = Report();
  EXPECT_EQ(Send(GetParam().bytes), "");
  ASSERT_EQ(violations_.size(), 1u) << All_Violations();
  // Compares the reports only up to the violation count, which this test raises itself. What
  // stands before it, the written ranges included, must be unchanged.
  EXPECT_EQ(Report().substr(0, Report().find("violations")), before.substr(0, before.find("violations")));
  EXPECT_EQ(up::Records(Send(up::Identify())).size(), 2u);
  EXPECT_EQ(violations_.size(), 1u) << All_Violations();
}

// Replaces the last two characters, the check byte, and only then splits the text into frames, so
// length and framing stay right and the check alone is wrong.
std::string With_Check(std::uint32_t address, const char* command, std::vector<std::uint8_t> data,
                       std::uint8_t check) {
  std::string text = up::Write_Text(address, command, data);
  text.replace(text.size() - 2, 2, up::Hex(check, 2));
  return up::Message_Lines(text);
}

// Has an effect only on text with a digit from A to F, which is why its case writes 0xAB.
std::string Lower_Case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A 14-character message whose end frame claims 22 characters.
std::string Wrong_Length() {
  // The first 80 characters are the two data lines of 40 each; the original end line is cut off
  // and replaced.
  const std::string lines = up::Read(0x8000, 64);
  return lines.substr(0, 80) + up::Text_Line(0x220559FE, "02200000");
}

// Addresses are chosen at the edges. A write of 64 bytes at 0x677F0 runs to 0x6782F, past the
// project area's start at 0x67800; one at 0x7FC0 ends just below the firmware area at 0x8000; a
// read at 0x7FFF0 would run to 0x8002F. ShorterThan14 has 13 characters, and FillingNotZero puts
// 11 behind the 14 of a good read. FramesOutOfOrder leaves out identifier 0x22055008, and
// EndFrameNotDecimal has an E among its length digits.
INSTANTIATE_TEST_SUITE_P(
    Messages, Malformed_Message,
    testing::Values(
        Bad_Message{"WrongCheckByte", With_Check(0x8000, "02", {1, 2, 3, 4}, 0x05)},
        Bad_Message{"WriteBehindProtectionWord", up::Write(0x78004, "0B", {1, 2, 3, 4})},
        Bad_Message{"WriteAcrossAreas", up::Write(0x677F0, "02", Bytes(64, 0))},
        Bad_Message{"WriteIntoBootLoader", up::Write(0x7FC0, "02", Bytes(64, 0))},
        Bad_Message{"FirmwareCommandOnProtectionWord", up::Write(0x78000, "02", {0, 0, 0, 0})},
        Bad_Message{"InformationCommandOnFirmwareArea", up::Write(0x8000, "0B", {0, 0, 0, 0})},
        Bad_Message{"LowerCaseDigits", up::Message_Lines(Lower_Case(up::Write_Text(0x8000, "02", {0xAB})))},
        Bad_Message{"HeaderNot00", up::Message_Lines("01008000030040")},
        Bad_Message{"ReadCountNotMultipleOf4", up::Read(0x8000, 6)},
        Bad_Message{"ReadBeyondFlash", up::Read(0x7FFF0, 64)},
        Bad_Message{"UnknownCommand", up::Message_Lines("00000000070000")},
        Bad_Message{"IdentifyWithAddress", up::Message_Lines("00000100500000")},
        Bad_Message{"EndFrameLengthMismatch", Wrong_Length()},
        Bad_Message{"ShorterThan14", up::Message_Lines("0000800003004")},
        Bad_Message{"FillingNotZero", up::Text_Line(0x22055000, "00008000") +
                                          up::Text_Line(0x22055008, "03004011") +
                                          up::Text_Line(0x220559FE, "01400000")},
        Bad_Message{"FramesOutOfOrder", up::Text_Line(0x22055000, "00008000") +
                                            up::Text_Line(0x22055010, "03004000") +
                                            up::Text_Line(0x220559FE, "01400000")},
        Bad_Message{"EndFrameAlone", up::Text_Line(0x220559FE, "01400000")},
        Bad_Message{"EndFrameNotDecimal", up::Text_Line(0x22055000, "00008000") +
                                              up::Text_Line(0x22055008, "03004000") +
                                              up::Text_Line(0x220559FE, "0E000000")},
        Bad_Message{"ForeignIdentifier", up::Data_Line(0x22055004, "3030303030303030")}),
    [](const testing::TestParamInfo<Bad_Message>& info) { return info.param.name; });

TEST_F(Sim, NewRequestWithoutEndFrameIsReportedAndTheNewOneServed) {
  Enter_Boot_Loader();
  const std::string identify = up::Identify();
  // The first 40 characters are the first data frame's line. The complete request then starts
  // again at identifier 0x22055000, which must drop the unfinished one instead of adding to it.
  const std::string out = Send(identify.substr(0, 40) + identify);
  EXPECT_EQ(up::Records(out).size(), 2u);
  EXPECT_EQ(violations_.size(), 1u) << All_Violations();
}

TEST_F(Sim, LinesMayArriveInPieces) {
  Enter_Boot_Loader();
  const std::string request = up::Identify();
  std::string out;
  // One byte per call puts a break at every possible place, even between CR and LF, so the
  // buffered line and the frames gathered so far must both survive from call to call.
  for (const char c : request) out += Send(std::string(1, c));
  EXPECT_EQ(up::Records(out).size(), 2u);
}

// Drops fall on the N-th request of a kind and the K - 1 after it, so that
// an updater's retries of one block fail K times and then succeed. The write
// is stored even when its acknowledgement is lost.
TEST_F(Sim, DroppedRepliesFollowTheOrdinalAndCount) {
  Sim_Settings settings;
  // Ordinal 2 and count 2 drop the replies to the second and third write, hence the
  // acknowledgements 1, 0, 0, 1.
  settings.converter.drops = {Fault_Rule{Request_Kind::Write, 2, 2}};
  Enter_Boot_Loader(settings);
  std::vector<int> acks;
  for (int i = 0; i < 4; ++i) acks.push_back(Acks(Send(up::Write(0x8000 + 64 * i, "02", Bytes(64, 1)))));
  EXPECT_EQ(acks, (std::vector<int>{1, 0, 0, 1}));
  // Four blocks of 64 bytes make 0x100, and the end shown is the last byte written. A block stored
  // without its acknowledgement would leave a gap here if it were missing.
  EXPECT_TRUE(Has_Line(Report(), "written firmware 0x00008000 0x000080FF"));
}

TEST_F(Sim, DropCountZeroDropsForever) {
  Sim_Settings settings;
  // Ordinal 1 with count 0: from the first read on, without an end.
  settings.converter.drops = {Fault_Rule{Request_Kind::Read, 1, 0}};
  Enter_Boot_Loader(settings);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Send(up::Read(0x8000, 64)), "");
  EXPECT_EQ(up::Records(Send(up::Identify())).size(), 2u) << "other kinds are not affected";
}

TEST_F(Sim, CorruptedRepliesAreDetectableOnlyByACarefulUpdater) {
  Sim_Settings settings;
  // Each kind of request has its own rule and its own ordinal, so the writes below do not use up
  // the fault meant for the read.
  settings.converter.corruptions = {Fault_Rule{Request_Kind::Read, 1, 1}, Fault_Rule{Request_Kind::Write, 1, 1},
                                    Fault_Rule{Request_Kind::Identify, 1, 1}};
  Start(settings);
  const auto identify = up::Records(Send(up::Boot_Entry(250000) + up::Identify()));
  // The boot-loader sends two records, but only one still parses after the corruption.
  EXPECT_EQ(identify.size(), 1u) << "the second record is the one that counts";

  EXPECT_EQ(Acks(Send(up::Write(0x8000, "02", Bytes(64, 0)))), 0);
  // The same block again, as a retry would send it: the fault covered one reply only.
  EXPECT_EQ(Acks(Send(up::Write(0x8000, "02", Bytes(64, 0)))), 1) << "the count defaults to one";

  const auto records = up::Records(Send(up::Read(0x8000, 64)));
  ASSERT_EQ(records.size(), 16u);
  // Here the damage stays within a record's text. All 16 records still parse, and only the G,
  // which is no hexadecimal digit, gives the bad one away.
  const auto bad = std::count_if(records.begin(), records.end(),
                                 [](const up::Record& r) { return r.text.find('G') != std::string::npos; });
  EXPECT_EQ(bad, 1);
}

TEST_F(Sim, ReadbackFlipChangesWhatReadsReturnNotMemory) {
  Sim_Settings settings;
  // The flip inverts the whole byte at this address: 0x15 is read as 0xEA, while the memory
  // checked at the end keeps 0x15.
  settings.converter.readback_flips = {0x8005};
  Enter_Boot_Loader(settings);
  EXPECT_EQ(Acks(Send(up::Write(0x8000, "02", Bytes(8, 0x10)))), 1);
  const auto bytes = up::Read_Bytes(Send(up::Read(0x8000, 8)));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15 ^ 0xFF, 0x16, 0x17}));
  EXPECT_EQ(sim_->Converter().Memory().At(0x8005), 0x15);
}

TEST_F(Sim, HangupFallsOnTheNthBlockRequestWhichStaysUnanswered) {
  Sim_Settings settings;
  // Counts block requests, so the identify before them leaves the count alone and the second write
  // is the one that cuts the line.
  settings.converter.hangup_after = 2;
  Enter_Boot_Loader(settings);
  EXPECT_EQ(up::Records(Send(up::Identify())).size(), 2u) << "identify is no block request";
  EXPECT_EQ(Acks(Send(up::Write(0x8000, "02", Bytes(64, 0)))), 1);
  EXPECT_FALSE(sim_->Hangup_Due());
  // The identify in the same string stays unanswered too: once the hang-up is due, nothing more is
  // served.
  EXPECT_EQ(Send(up::Write(0x8040, "02", Bytes(64, 0)) + up::Identify()), "");
  EXPECT_TRUE(sim_->Hangup_Due());
  // The range ends with the first block, so the write that met the hang-up was not stored, unlike
  // one whose reply is merely dropped.
  EXPECT_TRUE(Has_Line(Report(), "written firmware 0x00008000 0x0000803F"));
}

// A firmware of 100 bytes as the updater sends it: two blocks (the second
// padded with zeros) and the firmware information block.
TEST_F(Sim, MemoryReportShowsWrittenRangesAndFirmwareInformation) {
  Enter_Boot_Loader();
  // The values 1 to 100 add up to 5050, or 0x13BA, the byte sum in the information block below;
  // the zeros of the padding leave it unchanged.
  auto firmware = Bytes(100, 1);
  firmware.resize(128, 0);
  EXPECT_EQ(Acks(Send(up::Write(0x8000, "02", std::vector<std::uint8_t>(firmware.begin(), firmware.begin() + 64)))), 1);
  EXPECT_EQ(Acks(Send(up::Write(0x8040, "02", std::vector<std::uint8_t>(firmware.begin() + 64, firmware.end())))), 1);
  // Three numbers, least significant byte first, unlike the protection word: start 0x8000, end
  // 0x8064 and byte sum 0x13BA. The end lies one past the last of the 100 (0x64) bytes and leaves
  // the padding out.
  EXPECT_EQ(Acks(Send(up::Write(0x78100, "0B", {0x00, 0x80, 0, 0, 0x64, 0x80, 0, 0, 0xBA, 0x13, 0, 0}))), 1);
  // Zeros differ from erased flash, which reads 0xFF, so these 16 bytes must count as written.
  EXPECT_EQ(Acks(Send(up::Write(0x67800, "02", std::vector<std::uint8_t>(16, 0)))), 1);

  const std::string report = Report();
  // The two ends differ in kind: firmware_end is the value from the information block, exclusive
  // and without padding, while a written range names its last byte and includes the padding,
  // 0x807F.
  for (const char* line : {"state boot-loader", "application_rate 250000", "boot_entries 1", "write_requests 4",
                           "protection_word 0x00000048", "firmware_info_written 1", "firmware_start 0x00008000",
                           "firmware_end 0x00008064", "firmware_byte_sum 0x000013BA",
                           "written firmware 0x00008000 0x0000807F", "written project 0x00067800 0x0006780F",
                           "written firmware_info 0x00078100 0x0007810B", "violations 0"}) {
    EXPECT_TRUE(Has_Line(report, line)) << line << "\n" << report;
  }
  // The contents stop at the last written byte, not at the end of the area: 128 bytes here and 16
  // for the project.
  const std::string dump = sim_->Converter().Memory().Area_Contents(kFirmwareArea);
  EXPECT_EQ(dump, std::string(firmware.begin(), firmware.end()));
  EXPECT_EQ(sim_->Converter().Memory().Area_Contents(kProjectArea), std::string(16, '\0'));
}

namespace slcan_side {

// An extended frame command carrying 8 characters of message text.
std::string Text_Frame(std::uint32_t field, std::string_view text) {
  // Each group of four characters travels reversed: 12345678 is sent as 43218765.
  static constexpr int kOrder[] = {3, 2, 1, 0, 7, 6, 5, 4};
  // The mask removes bit 29, which marks an extended frame in the dialogue's fields but is not
  // part of the identifier: 0x220559FF is sent as 020559FF. The 8 after it is the length digit.
  std::string command = "T" + up::Hex(field & 0x1FFFFFFF, 8) + "8";
  for (const int i : kOrder) command += up::Hex(static_cast<unsigned char>(text[static_cast<std::size_t>(i)]), 2);
  return command + "\r";
}

// Pads with '0' to whole frames but gives the unpadded length in the end frame. The 14 characters
// of an identify become 16, two frames at 0x22055000 and 0x22055008, and the end frame's text is
// 01400000.
std::string Message(std::string_view message) {
  std::string padded(message);
  padded.resize((message.size() + 7) / 8 * 8, '0');
  std::string commands;
  for (std::size_t k = 0; k < padded.size() / 8; ++k) {
    commands += Text_Frame(0x22055000 + 8 * static_cast<std::uint32_t>(k), std::string_view(padded).substr(8 * k, 8));
  }
  // Three digits and the terminator, so messages may have up to 999 characters.
  char length[4];
  std::snprintf(length, sizeof length, "%03zu", message.size());
  return commands + Text_Frame(0x220559FE, std::string(length) + "00000");
}

// The leading CR ends whatever half command the adapter may hold. S5 is the application's 250000
// bit/s and S8 the boot-loader's 1000000; the C before S8 is needed because an open channel
// refuses a new rate.
std::string Boot_Entry() {
  return "\rC\rS5\rO\r"
         "T0FFFFFFF80000000000000000\r"
         "T0FFFFFFF80000000000000000\r"
         "T0FFFFFFF80000000000000000\r"
         "T020559FF8424F4F54424F4F54\rC\rS8\rO\r";
}

}  // namespace slcan_side

// Runs the same converter behind the slcan adapter, keeping the base fixture's Send and its
// violation list.
class Slcan_Sim : public Sim {
 protected:
  void Start_Slcan(busflash::sim::Slcan_Style style = {}) {
    Sim_Settings settings;
    settings.protocol = busflash::sim::Sim_Protocol::kSlcan;
    settings.slcan = style;
    Start(settings);
  }
};

TEST_F(Slcan_Sim, AnswersCommandsEntersTheBootLoaderAndReportsFramesAsTRecords) {
  Start_Slcan();
  // The empty command gets BEL, C S O a CR each, every frame a "Z".
  EXPECT_EQ(Send(slcan_side::Boot_Entry()), "\a\r\r\rZ\rZ\rZ\rZ\r\r\r\r");
  EXPECT_TRUE(sim_->Converter().In_Boot_Loader());
  const std::string answer = Send(slcan_side::Message("00000000500000"));
  // Three frames acknowledged, then the boot-loader's two replies, each
  // carrying its text in the swapped order.
  ASSERT_TRUE(answer.starts_with("Z\rZ\rZ\r")) << answer;
  // Skips the three acknowledgements of two characters each and takes the first record without its
  // CR.
  const std::string first = answer.substr(6, answer.find('\r', 6) - 6);
  // substr(10, 16) passes over T, eight identifier digits and the length digit, leaving the 16
  // data digits of the text in travelling order.
  EXPECT_EQ(first, "T020559FF8" + slcan_side::Text_Frame(0x220559FF, "BOOT0100").substr(10, 16));
  // T counts records reliably, as neither hexadecimal digits nor the Z acknowledgements contain
  // one.
  EXPECT_EQ(std::count(answer.begin(), answer.end(), 'T'), 2);
  EXPECT_EQ(All_Violations(), "");
}

TEST_F(Slcan_Sim, AnswerStylesAndTimeStamps) {
  busflash::sim::Slcan_Style style;
  style.ack = busflash::sim::Slcan_Ack::kCarriageReturn;
  style.time_stamps = true;
  style.lower_case = true;
  Start_Slcan(style);
  // The answers are not compared here; sending the entry only brings the converter into its
  // boot-loader. The style affects acknowledgements and reports, not the upper-case form required
  // of commands.
  Send(slcan_side::Boot_Entry());
  const std::string answer = Send(slcan_side::Message("00000000500000"));
  // Three bare CRs for the frames, then records in lower case with a time stamp.
  ASSERT_TRUE(answer.starts_with("\r\r\rT020559ff8")) << answer;
  const std::size_t first_end = answer.find('\r', 3);
  // Letter, 8 identifier digits, length digit, 16 data digits and 4 digits of time stamp: 30
  // characters. The search starts at 3 to pass the bare CRs.
  EXPECT_EQ(first_end - 3, 1u + 8 + 1 + 16 + 4);
}

TEST_F(Slcan_Sim, WhatTheUpdaterNeverNeedsIsAViolation) {
  // Commands before the last one only prepare the state, and the last is the one refused, so each
  // answer has to end with BEL. The identifier 220559FF is out of range because it still has bit
  // 29 set, which goes beyond 1FFFFFFF.
  const struct {
    const char* sent;
    const char* reported;
  } cases[] = {
      {"V\r", "unknown slcan command: \"V\""},
      {"M00000000\r", "unknown slcan command"},
      {"S5\rO\rS6\r", "S while the channel is open"},
      {"C\rT020559FF8424F4F54424F4F54\r", "frame while the channel is closed"},
      {"C\rO\r", "O before any S"},
      {"S5\rO\rT020559ff8424F4F54424F4F54\r", "upper-case hexadecimal"},
      {"S5\rO\rT220559FF8424F4F54424F4F54\r", "identifier out of range"},
      {"S5\rL\rT020559FF8424F4F54424F4F54\r", "frame while the channel listens only"},
      {"C\rL\r", "L before any S"},
      {"S5\rL\rO\r", "O while the channel is open"},
  };
  for (const auto& c : cases) {
    // A fresh adapter for every case: "C, O" is refused only while no rate has ever been set, and
    // a violation from an earlier case would hide a missing one.
    Start_Slcan();
    const std::string answer = Send(c.sent);
    EXPECT_NE(All_Violations().find(c.reported), std::string::npos) << c.sent << ": " << All_Violations();
    EXPECT_EQ(answer.back(), '\a') << c.sent;
  }
}

TEST_F(Slcan_Sim, OtherNodesFramesReachTheUpdaterWhileTheAdapterHearsTheBusAtItsRate) {
  Sim_Settings settings;
  settings.protocol = busflash::sim::Sim_Protocol::kSlcan;
  using std::chrono::milliseconds;
  // Identifier, data length, remote flag and period. The adapter has to report the first as t, the
  // second as T and the third as r.
  settings.bus_traffic = {{0x123, 2, false, milliseconds(20)},
                          {0x18FF0001 | busflash::sim::kExtendedMark, 3, false, milliseconds(50)},
                          {0x7DF, 1, true, milliseconds(50)}};
  Start(settings);
  // CAN off: what falls due goes nowhere, and its time passes.
  EXPECT_TRUE(sim_->Bus_Traffic_Due(milliseconds(40)).empty());
  // The frames of 0x123 due at 20 and 40 ms have passed; the two with a period of 50 ms come next.
  EXPECT_EQ(sim_->Next_Traffic_Due(), milliseconds(50));
  // Listening at another bit rate than the bus's (250000).
  EXPECT_EQ(Send("S4\rL\r"), "\r\r");
  EXPECT_TRUE(sim_->Bus_Traffic_Due(milliseconds(50)).empty());
  // C comes first because S is refused on an open channel. S5 matches the bus, and listening is
  // enough to hear the other nodes.
  EXPECT_EQ(Send("C\rS5\rL\r"), "\r\r\r");
  EXPECT_NE(std::find(events_.begin(), events_.end(), "ADAPTER: L (channel open listen-only at 250000 bit/s)"),
            events_.end());
  // Each report numbers the frames of its identifier from 0.
  EXPECT_EQ(sim_->Bus_Traffic_Due(milliseconds(100)),
            (std::vector<std::string>{"t12320000\r", "t12320001\r", "t12320002\r", "T18FF00013000000\r", "r7DF1\r"}));
  // Only frames that reached the updater are counted: 0x123 at 60, 80 and 100 ms gives 3, and the
  // ones lost before have no part in it.
  EXPECT_TRUE(Has_Line(Report(), "bus_traffic 0x00000123 data 3"));
  // The mark stays in the identifier shown: 0x18FF0001 with bit 29 set is 0x38FF0001.
  EXPECT_TRUE(Has_Line(Report(), "bus_traffic 0x38FF0001 data 1"));
  EXPECT_TRUE(Has_Line(Report(), "bus_traffic 0x000007DF remote 1"));
  EXPECT_EQ(All_Violations(), "");
}

}  // namespace
