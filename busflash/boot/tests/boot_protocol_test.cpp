/*
 * Pins the boot protocol's text and frame helpers to fixed values, with no port or converter
 * involved. A request is built as hex text, its eight-character pieces become frame data, and an
 * end frame carries the text's length; these steps are tested one by one, so a failure points at
 * the step that broke. The last tests cover how an answer to the identify request is judged and
 * which protection codes are accepted.
 */
#include <gtest/gtest.h>


#include "busflash/boot/boot_protocol.h"
#include "busflash/boot/protection.h"

using namespace busflash;

namespace {

TEST(BootProtocol, BitRateOfIndex) {
  const std::uint32_t expected[] = {250000, 250000, 250000, 20000,  50000,  62500,
                                    100000, 125000, 250000, 500000, 800000, 1000000};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Bit_Rate_Of_Index(i), expected[i]) << i;
  // Indexes on either side of the table fall back to 250000 and do not read outside it.
  EXPECT_EQ(Bit_Rate_Of_Index(-1), 250000u);
  EXPECT_EQ(Bit_Rate_Of_Index(12), 250000u);
}

TEST(BootProtocol, RequestTexts) {
  // After two leading digits come six of address, two of command and four of count: 00 008000 03
  // 0040, where 0040 is 64 in hex.
  EXPECT_EQ(Read_Request(0, 0x8000, 64), "00008000030040");
  EXPECT_EQ(Read_Request(0, 0x78000, 16), "00078000030010");
  EXPECT_EQ(Command_Request(0, kIdentifyCommand), "00000000500000");
  EXPECT_EQ(Command_Request(0, kGoToApplicationCommand), "00000000410000");
  const std::uint8_t zeros[4] = {};
  EXPECT_EQ(Write_Request(0, 0x78000, kWordWriteCommand, zeros), "000780000B00040000000000");
  const std::uint8_t bytes[3] = {0x12, 0xAB, 0x0F};
  // The last two digits are the XOR of the data bytes: 12 ^ AB = B9, and B9 ^ 0F = B6.
  EXPECT_EQ(Write_Request(0, 0x67800, kAreaWriteCommand, bytes), "00067800020003" "12AB0F" "B6");
  std::uint8_t block[64];
  for (int i = 0; i < 64; ++i) block[i] = static_cast<std::uint8_t>(i);
  // 14 digits of header, 128 for the 64 bytes and 2 for the check make 144.
  EXPECT_EQ(Write_Request(0, 0x8000, kAreaWriteCommand, block).size(), 144u);
}

TEST(BootProtocol, FrameTextTravelsInSwappedHalves) {
  EXPECT_EQ(Frame_Data_Of_Text("00008000"), (Frame_Data{'0', '0', '0', '0', '0', '0', '0', '8'}));
  // Each half of four characters is reversed by itself: 0300 becomes 0030 and 4000 becomes 0004.
  EXPECT_EQ(Frame_Data_Of_Text("03004000"), (Frame_Data{'0', '0', '3', '0', '0', '0', '0', '4'}));
  EXPECT_EQ(Frame_Text_Of_Data({0x34, 0x33, 0x32, 0x31, 0x38, 0x37, 0x36, 0x35}), "12345678");
  // A short text is filled with '0'.
  EXPECT_EQ(Frame_Data_Of_Text("14"), (Frame_Data{'0', '0', '4', '1', '0', '0', '0', '0'}));
}

TEST(BootProtocol, EndFrameDigits) {
  // The length is written as three decimal digits and then filled with zeros, so 14 gives 014 and
  // 00000.
  EXPECT_EQ(End_Frame_Text(14), "01400000");
  EXPECT_EQ(End_Frame_Text(144), "14400000");
  EXPECT_EQ(End_Frame_Text(24), "02400000");
  EXPECT_EQ(Frame_Data_Of_Text(End_Frame_Text(14)), (Frame_Data{'0', '4', '1', '0', '0', '0', '0', '0'}));
  EXPECT_EQ(Frame_Data_Of_Text(End_Frame_Text(144)), (Frame_Data{'0', '4', '4', '1', '0', '0', '0', '0'}));
}

TEST(BootProtocol, IdentifyCheckLooksAtTheSecondFrame) {
  const Can_Frame reply = Frame_Of_Field(kBootIdentifier, Frame_Data_Of_Text("READY000"));
  const Can_Frame other = Frame_Of_Field(0x22345678, Frame_Data_Of_Text("READY000"));
  Can_Frame unreadable = reply;
  unreadable.id_unreadable = true;
  struct Case {
    const char* name;
    std::vector<Can_Frame> answer;
    bool found;
  };
  const Case cases[] = {
      {"nothing", {}, false},
      {"one reply only", {reply}, false},
      {"two replies", {reply, reply}, true},
      {"another identifier first", {other, reply}, true},
      {"another identifier second", {reply, other}, false},
      {"unreadable identifier second", {reply, unreadable}, false},
      {"third frame does not count", {reply, other, reply}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Converter_Answered(c.answer), c.found) << c.name;
}

TEST(Protection, AcceptsZeroAndTheBuildCode) {
  EXPECT_EQ(Accepted_Protection_Code, 0x48u);
  EXPECT_TRUE(Protection_Accepted(0));
  EXPECT_TRUE(Protection_Accepted(0x48));
  EXPECT_FALSE(Protection_Accepted(0x49));
  // The accepted code with its four bytes reversed is refused, which catches a word assembled in
  // the wrong byte order.
  EXPECT_FALSE(Protection_Accepted(0x48000000));
  EXPECT_FALSE(Protection_Accepted(0xFFFFFFFF));
}

}  // namespace
