/*
 * Checks the conversion between 32-bit identifier fields and frames in both directions, the
 * matching of a frame against a field, and the hex helpers for fixed-width text and single digits.
 */
#include "busflash/channel/can_frame.h"

#include <gtest/gtest.h>

#include "busflash/channel/hex_text.h"

namespace busflash {
namespace {

// Bit 29 of an identifier field marks an extended frame; the bus carries the
// low 29 bits.
TEST(CanFrame, AFieldWithBit29IsAnExtendedFrameOfItsLow29Bits) {
  const struct {
    std::uint32_t field;
    std::uint32_t id;
    bool extended;
  } cases[] = {{0x220559FF, 0x020559FF, true}, {0x2FFFFFFF, 0x0FFFFFFF, true}, {0x22055000, 0x02055000, true},
               {0x000007FF, 0x7FF, false},     {0x20000000, 0, true}};
  for (const auto& c : cases) {
    const Can_Frame frame = Frame_Of_Field(c.field, {});
    EXPECT_EQ(frame.id, c.id) << std::hex << c.field;
    EXPECT_EQ(frame.extended, c.extended) << std::hex << c.field;
    EXPECT_EQ(frame.length, 8);
    EXPECT_EQ(Field_Of(frame), c.field);
    EXPECT_TRUE(Comes_From(frame, c.field));
  }
  // The number equals the field's low 29 bits, so only the frame format can make the match fail.
  Can_Frame standard;
  standard.id = 0x020559FF;
  EXPECT_FALSE(Comes_From(standard, 0x220559FF)) << "a standard frame never stands for an extended field";
  // Built from the very field it is compared with, so the unreadable mark alone must prevent the
  // match.
  Can_Frame unreadable = Frame_Of_Field(0x220559FF, {});
  unreadable.id_unreadable = true;
  EXPECT_FALSE(Comes_From(unreadable, 0x220559FF));
}

TEST(HexText, UpperCaseZeroFilledAndReadInEitherCase) {
  EXPECT_EQ(Hex_Text(0x8000, 6), "008000");
  EXPECT_EQ(Hex_Text(0, 4), "0000");
  // The width also cuts: two digits of 0xABCDEF keep the lowest byte, EF.
  EXPECT_EQ(Hex_Text(0xABCDEF, 2), "EF");
  EXPECT_EQ(Hex_Digit_Value('a'), 10);
  EXPECT_EQ(Hex_Digit_Value('F'), 15);
  EXPECT_EQ(Hex_Digit_Value('9'), 9);
  EXPECT_EQ(Hex_Digit_Value('g'), -1);
  EXPECT_EQ(Hex_Digit_Value(' '), -1);
}

}  // namespace
}  // namespace busflash
