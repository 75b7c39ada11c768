/*
 * Pins the exact text of the command lines, character by character, since the adapter gets them as
 * they are built. Expected strings are written out in full for rates and frames, while the two
 * long map lines are checked by size, prefix and filler.
 */
#include <gtest/gtest.h>

#include "busflash/adapter/adapter_commands.h"

using namespace busflash;

namespace {

struct Rate_Case {
  std::uint32_t bit_rate;
  const char* line;
};

class BitRateLine : public testing::TestWithParam<Rate_Case> {};

// Compares the whole line, so a missing leading zero or a lower-case digit fails.
TEST_P(BitRateLine, EightUpperCaseDigits) { EXPECT_EQ(Bit_Rate_Line(GetParam().bit_rate), GetParam().line); }

// For example 250000 is 0x3D090 and is filled to 0003D090.
INSTANTIATE_TEST_SUITE_P(EveryRate, BitRateLine,
                         testing::Values(Rate_Case{20000, "BAUDRATE_CAN=00004E20"},
                                         Rate_Case{50000, "BAUDRATE_CAN=0000C350"},
                                         Rate_Case{62500, "BAUDRATE_CAN=0000F424"},
                                         Rate_Case{100000, "BAUDRATE_CAN=000186A0"},
                                         Rate_Case{125000, "BAUDRATE_CAN=0001E848"},
                                         Rate_Case{250000, "BAUDRATE_CAN=0003D090"},
                                         Rate_Case{500000, "BAUDRATE_CAN=0007A120"},
                                         Rate_Case{800000, "BAUDRATE_CAN=000C3500"},
                                         Rate_Case{1000000, "BAUDRATE_CAN=000F4240"}));

TEST(AdapterCommands, IdentifierMaps) {
  const std::string map29 = Map_29_Line();
  // The name and "=" take 8 characters; 8 digits and 252 times "FF" make the other 512.
  EXPECT_EQ(map29.size(), 8u + 512u);
  EXPECT_EQ(map29.substr(0, 16), "MAPPA29=01000000");
  EXPECT_EQ(map29.find_first_not_of('F', 16), std::string::npos);

  const std::string map11 = Map_11_Line();
  EXPECT_EQ(map11.size(), 8u + 512u);
  EXPECT_EQ(map11.substr(0, 8), "MAPPA11=");
  EXPECT_EQ(map11.find_first_not_of('0', 8), std::string::npos);
}

TEST(AdapterCommands, FrameLineIsFortyBytesByteZeroFirst) {
  const std::string line = Frame_Line(0x220559FF, {0x42, 0x4F, 0x4F, 0x54, 0x42, 0x4F, 0x4F, 0x54});
  EXPECT_EQ(line, "SEND_PACKET=220559FF424F4F54424F4F5408\r\n");
  EXPECT_EQ(line.size(), kFrameLineLength);
  // Omitted data bytes are zero, and the length still defaults to 8.
  EXPECT_EQ(Frame_Line(0x2FFFFFFF, {}), "SEND_PACKET=2FFFFFFF000000000000000008\r\n");
  // Short values are filled with zeros: 0xABC becomes 00000ABC and 0xb becomes 0B.
  EXPECT_EQ(Frame_Line(0x0000ABC, {0xA, 0xb, 0, 0, 0, 0, 0, 0xFF}), "SEND_PACKET=00000ABC0A0B0000000000FF08\r\n");
}


}  // namespace
