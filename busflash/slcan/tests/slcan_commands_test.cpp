// The slcan wire: bit-rate codes, frame commands, and the reading of the
// adapter's output with its acknowledgements, time stamps and noise.
#include "busflash/slcan/slcan_commands.h"

#include <gtest/gtest.h>

namespace busflash {
namespace {

// Checks the text sent to an slcan adapter and the frames read back from its output. The plain
// tests compare whole command strings, carriage return included. The parameterized suite feeds
// each case's pieces in turn to a fresh Slcan_Reader, then drains it through Pending and Take and
// compares the whole list, so a missing, surplus or misplaced frame fails the case.
TEST(SlcanCommands, EveryBitRateOfTheUpdaterHasACodeBut62500) {
  const struct {
    std::uint32_t rate;
    const char* command;
  } cases[] = {{10000, "S0\r"},  {20000, "S1\r"},  {50000, "S2\r"},  {100000, "S3\r"},  {125000, "S4\r"},
               {250000, "S5\r"}, {500000, "S6\r"}, {800000, "S7\r"}, {1000000, "S8\r"}, {62500, ""},
               {5000, ""},       {0, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(Slcan_Bit_Rate_Command(c.rate), c.command) << c.rate;
    // An empty command in the table marks a rate without a code, as for 62500, 5000 and 0.
    EXPECT_EQ(Slcan_Rate_Code(c.rate).has_value(), *c.command != '\0') << c.rate;
  }
}

TEST(SlcanCommands, FramesAreUpperCaseWithTheirLength) {
  // The identifier keeps the low 29 bits of the field, so 0x220559FF is written 020559FF; the 8
  // after it is the length, and 424F4F54 is BOOT.
  EXPECT_EQ(Slcan_Frame_Command(Frame_Of_Field(0x220559FF, {'B', 'O', 'O', 'T', 'B', 'O', 'O', 'T'})),
            "T020559FF8424F4F54424F4F54\r");
  // Empty data still makes a full frame: length 8 and eight zero bytes.
  EXPECT_EQ(Slcan_Frame_Command(Frame_Of_Field(0x2FFFFFFF, {})), "T0FFFFFFF80000000000000000\r");
  Can_Frame standard;
  standard.id = 0x7AB;
  standard.length = 2;
  standard.data = {0xDE, 0xAD};
  EXPECT_EQ(Slcan_Frame_Command(standard), "t7AB2DEAD\r");
  // The array still holds DE AD, but the length alone decides how many bytes are written.
  standard.length = 0;
  EXPECT_EQ(Slcan_Frame_Command(standard), "t7AB0\r");
}

struct Reader_Case {
  const char* name;
  // Each piece is one Feed call; a line may run across several.
  std::vector<std::string> pieces;
  // In the order expected; empty when the reader must drop all of the input.
  std::vector<Can_Frame> frames;
  // Listening: remote frames are handed over too.
  bool keep_remote = false;
};

Can_Frame Reply(Frame_Data data) { return Frame_Of_Field(0x220559FF, data); }

class SlcanReader : public ::testing::TestWithParam<Reader_Case> {};

TEST_P(SlcanReader, TakesFramesAndPassesOverEverythingElse) {
  Slcan_Reader reader;
  reader.Keep_Remote(GetParam().keep_remote);
  for (const std::string& piece : GetParam().pieces) reader.Feed(piece);
  std::vector<Can_Frame> frames;
  while (reader.Pending() > 0) frames.push_back(reader.Take());
  EXPECT_EQ(frames, GetParam().frames);
}

const Frame_Data kData = {0x34, 0x33, 0x32, 0x31, 0x38, 0x37, 0x36, 0x35};

Can_Frame Standard(std::uint32_t id, std::uint8_t length, Frame_Data data = {}) {
  Can_Frame frame;
  frame.id = id;
  frame.length = length;
  frame.data = data;
  return frame;
}

// The length is kept though no data follows: r1232 is expected as length 2 with the data left at
// its default.
Can_Frame Remote(std::uint32_t id, bool extended, std::uint8_t length) {
  Can_Frame frame = Standard(id, length);
  frame.extended = extended;
  frame.remote = true;
  return frame;
}

// Digits left after the data count as a time stamp only when there are four: EA5f is passed over,
// but length 7 before eight bytes leaves just 35, and the line is dropped. Identifiers must fit
// their kind, so 220559FF (over 29 bits) and 800 (over 11) yield nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlcanReader,
    ::testing::Values(
        Reader_Case{"OneExtendedFrame", {"T020559FF83433323138373635\r"}, {Reply(kData)}},
        Reader_Case{"LowerCaseDigits", {"T020559ff83433323138373635\r"}, {Reply(kData)}},
        Reader_Case{"TimeStampAfterTheData", {"T020559FF83433323138373635EA5f\r"}, {Reply(kData)}},
        Reader_Case{"SplitAcrossReads", {"T0205", "59FF834333231", "38373635", "\r"}, {Reply(kData)}},
        Reader_Case{"AcknowledgementsAndEmptyAnswers", {"\r\aZ\rz\rT020559FF83433323138373635\r\r"}, {Reply(kData)}},
        Reader_Case{"BellEndsABrokenLine", {"xyz\aT020559FF83433323138373635\r"}, {Reply(kData)}},
        Reader_Case{"LineFeedsIgnored", {"T020559FF83433323138373635\r\n"}, {Reply(kData)}},
        Reader_Case{
            "StandardFrames", {"t1232ABCD\r", "t7FF0\r"}, {Standard(0x123, 2, {0xAB, 0xCD}), Standard(0x7FF, 0)}},
        Reader_Case{"WrongLengthForItsData", {"T020559FF73433323138373635\r"}, {}},
        Reader_Case{"IdentifierOutOfRange", {"T220559FF83433323138373635\r", "t8000\r"}, {}},
        Reader_Case{"NotHex", {"T020559FF8343332313837363G\r"}, {}},
        Reader_Case{"OtherRecords", {"r1230\r", "V1013\r", "F00\r", "N1234\r"}, {}},
        Reader_Case{
            "RemoteFramesWhenListening",
            {"r1232\r", "R18FF00018\r", "r7FF0EA5F\r", "r1232AB\r", "r8000\r", "t1231AB\r"},
            {Remote(0x123, false, 2), Remote(0x18FF0001, true, 8), Remote(0x7FF, false, 0), Standard(0x123, 1, {0xAB})},
            true},
        Reader_Case{
            "OverlongNoiseIsDropped", {std::string(5000, 'T'), "\rT020559FF83433323138373635\r"}, {Reply(kData)}}),
    [](const auto& info) { return info.param.name; });

TEST(SlcanReader, ClearForgetsHalfALineAndWaitingFrames) {
  Slcan_Reader reader;
  reader.Feed("t1230\rT0205");
  reader.Clear();
  // With T0205 forgotten, 59FF8 is a line of its own and gives no frame; the single pending frame
  // is therefore the second t1230.
  reader.Feed("59FF8\rt1230\r");
  ASSERT_EQ(reader.Pending(), 1u);
  EXPECT_EQ(reader.Take(), Standard(0x123, 0));
}

}  // namespace
}  // namespace busflash
