/*
 * Exercises the conversion between rows of text and Typed_Frame in both directions.
 * Read_Stored_Frame is lenient: it makes a frame from what a row holds, cutting numbers to the
 * width of their field and replacing unreadable ones. Check_Frame is strict: it lists a fault for
 * each field it refuses and types those it accepts. The way back turns a typed frame into texts,
 * which both readers must take as the same frame. The last test covers the values given to blank
 * cells of a new row.
 */
#include "marlith/model/typed_frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace marlith {
namespace {

constexpr const char* kStandard = "2.0A (11 bits)";
constexpr const char* kExtended = "2.0B (29 bits)";

// The compilers' reading of saved rows that the editors would not save:
// each rule that stored files rely on, one case each.
struct Stored_Case {
  const char* name;
  Transmit_Frame row;
  Typed_Frame expected;
  // The Dim before it is cut to 8 bits, or nullopt when it is blank or unreadable. frame.dim alone
  // could not tell a written 8 from the 8 used as a fallback.
  std::optional<std::int32_t> dim_as_written;
};

void PrintTo(const Stored_Case& c, std::ostream* os) { *os << c.name; }

class Stored_Reading : public ::testing::TestWithParam<Stored_Case> {};

TEST_P(Stored_Reading, TakesWhatTheImageTakes) {
  const Stored_Frame stored = Read_Stored_Frame(GetParam().row);
  EXPECT_EQ(stored.frame, GetParam().expected);
  EXPECT_EQ(stored.dim_as_written, GetParam().dim_as_written);
}

// time_out is not among the parameters and keeps its initial value, since the rows compared with
// these frames are transmit rows.
Typed_Frame Typed(std::uint32_t identifier, bool extended, std::uint8_t dim, std::uint8_t swap, bool on_change,
                  bool on_timer, std::uint32_t time, const char* mnemonic = "") {
  Typed_Frame frame;
  frame.identifier = identifier;
  frame.extended = extended;
  frame.dim = dim;
  frame.swap = swap;
  frame.on_change = on_change;
  frame.on_timer = on_timer;
  frame.time = time;
  frame.mnemonic = mnemonic;
  return frame;
}

// Numbers are cut, not refused: Dim 300 is 256 + 44 and gives 44, SWAP 0x1FF gives 0xFF, CobID
// 0x100000123 gives 0x123, and Time -1 gives 0xFFFFFFFF. The trailing blank makes "8 " unreadable,
// so that Dim falls back to 8, while the other unreadable numbers become 0. The type is trimmed
// but its case counts. Check boxes are not even trimmed: "y" and " Y" are both read as off.
INSTANTIATE_TEST_SUITE_P(Cases, Stored_Reading,
                         ::testing::Values(Stored_Case{"as_typed",
                                                       {"0x12345", kExtended, "4", "0x1B", "N", "Y", "500", "m"},
                                                       Typed(0x12345, true, 4, 0x1B, false, true, 500, "m"),
                                                       4},
                                           Stored_Case{"missing_dim_counts_as_8",
                                                       {"1", kStandard, "", "0", "Y", "N", "", ""},
                                                       Typed(1, false, 8, 0, true, false, 0),
                                                       std::nullopt},
                                           Stored_Case{"unreadable_dim_counts_as_8",
                                                       {"1", kStandard, "8 ", "0", "Y", "N", "", ""},
                                                       Typed(1, false, 8, 0, true, false, 0),
                                                       std::nullopt},
                                           Stored_Case{"dim_keeps_its_low_8_bits",
                                                       {"1", kStandard, "300", "0", "Y", "N", "", ""},
                                                       Typed(1, false, 44, 0, true, false, 0),
                                                       300},
                                           Stored_Case{"swap_keeps_its_low_8_bits_or_is_0",
                                                       {"1", kStandard, "8", "0x1FF", "Y", "N", "", ""},
                                                       Typed(1, false, 8, 0xFF, true, false, 0),
                                                       8},
                                           Stored_Case{"unreadable_numbers_are_0",
                                                       {"x", kStandard, "8", "y", "Y", "Y", "z", ""},
                                                       Typed(0, false, 8, 0, true, true, 0),
                                                       8},
                                           Stored_Case{"cobid_and_time_keep_their_low_32_bits",
                                                       {"0x100000123", kStandard, "8", "0", "Y", "Y", "-1", ""},
                                                       Typed(0x123, false, 8, 0, true, true, 0xFFFFFFFF),
                                                       8},
                                           Stored_Case{"type_trimmed_29_is_extended",
                                                       {"5", " 2.0B (29 bits)\t", "8", "0", "Y", "N", "", ""},
                                                       Typed(5, true, 8, 0, true, false, 0),
                                                       8},
                                           Stored_Case{"any_other_type_is_11_bit",
                                                       {"5", "2.0b (29 bits)", "8", "0", "Y", "N", "", ""},
                                                       Typed(5, false, 8, 0, true, false, 0),
                                                       8},
                                           Stored_Case{"check_boxes_only_by_exactly_Y",
                                                       {"5", kStandard, "8", "0", "y", " Y", "10", ""},
                                                       Typed(5, false, 8, 0, false, false, 10),
                                                       8}),
                         [](const auto& info) { return std::string(info.param.name); });

// 0x1F4 is 500, and a blank TimeOut becomes 0. The suite name does not clash with the
// parameterised one, whose tests run under Cases/Stored_Reading.
TEST(Stored_Reading, ReceiveTimeOutKeepsItsLow32BitsOrIs0) {
  EXPECT_EQ(Read_Stored_Frame(Receive_Frame{"1", kStandard, "8", "0", "0x1F4", ""}).frame.time_out, 500u);
  EXPECT_EQ(Read_Stored_Frame(Receive_Frame{"1", kStandard, "8", "0", "", ""}).frame.time_out, 0u);
}

// The confirm-time reading reports every fault of a row as {row, field,
// text}, in the order the check reports them, and types what it accepts.
TEST(Checked_Reading, NamesEachFaultWithItsRowFieldAndText) {
  // The row number 4 is passed in and comes back in each fault, next to the text as typed. 0x800
  // is 2048, one above the 11-bit limit. OnTimer "y" counts as ticked here, so Time is judged, and
  // its single blank is reported as empty with text 607.
  const Checked_Frame bad = Check_Frame(Transmit_Frame{"0x800", kStandard, "9", "", "N", "y", " ", ""}, 4);
  EXPECT_EQ(bad.faults, (std::vector<Frame_Fault>{{4, Frame_Field::COBID, "0x800", 1834},
                                                  {4, Frame_Field::Dim, "9", 1836},
                                                  {4, Frame_Field::SWAP, "", 606},
                                                  {4, Frame_Field::Time, " ", 607}}));
  // A fault touches only its own field: the type of the same row is still accepted.
  EXPECT_FALSE(bad.Accepted(Frame_Field::Dim));
  EXPECT_TRUE(bad.Accepted(Frame_Field::CAN_Type));

  // Leading blanks and other notations are accepted: x3C is read as 0x3C and $8 as 8.
  const Checked_Frame good = Check_Frame(Receive_Frame{" 0x7FF", kStandard, "$8", "x3C", "1000", "m"}, 1);
  EXPECT_TRUE(good.faults.empty());
  // Fields not set below must equal the initial values of Typed_Frame, so reading a receive row
  // has to leave the transmit fields alone.
  Typed_Frame expected;
  expected.identifier = 0x7FF;
  expected.dim = 8;
  expected.swap = 0x3C;
  expected.time_out = 1000;
  expected.mnemonic = "m";
  EXPECT_EQ(good.frame, expected);

  // An unknown type is a fault of its own; the COB-ID is judged by the
  // 29-bit range then.
  const Checked_Frame untyped = Check_Frame(Receive_Frame{"0x1FFFFFFF", "CAN FD", "8", "0", "0", ""}, 2);
  // 0x1FFFFFFF is the top of the 29-bit range and far above 2047, so the 11-bit limit would have
  // added a second fault.
  EXPECT_EQ(untyped.faults, (std::vector<Frame_Fault>{{2, Frame_Field::CAN_Type, "CAN FD", 1736}}));
}

// Frames from elsewhere come back in the texts the editors write, and read
// back to the same frame.
TEST(Frame_Texts, AreWhatTheEditorsWriteAndReadBackAlike) {
  // The identifier and SWAP are written in hexadecimal, Dim and Time in decimal. Both the strict
  // and the lenient reader must give back the starting frame.
  Typed_Frame frame = Typed(0x18FF1234, true, 3, 0x80, true, true, 250, "Valves");
  const Transmit_Frame texts = Transmit_Frame_Texts(frame);
  EXPECT_EQ(texts, (Transmit_Frame{"0x18FF1234", kExtended, "3", "0x80", "Y", "Y", "250", "Valves"}));
  EXPECT_EQ(Check_Frame(texts, 1).frame, frame);
  EXPECT_EQ(Read_Stored_Frame(texts).frame, frame);

  // A SWAP of 0 is written with two digits, as 0x00. The frame is not marked extended, so it gets
  // the 11-bit type.
  Typed_Frame receive;
  receive.identifier = 0x181;
  receive.dim = 8;
  receive.time_out = 100;
  EXPECT_EQ(Receive_Frame_Texts(receive), (Receive_Frame{"0x181", kStandard, "8", "0x00", "100", ""}));
}

// Blank SWAP and TimeOut cells get 0 and a blank OnChange gets N, where a cell of spaces counts as
// blank. The type, Dim and a transmit row's Time have no default and stay blank. Cells with
// content, such as OnTimer Y, are left as they are.
TEST(New_Row_Defaults, FillOnlyTheBlankCells) {
  EXPECT_EQ(With_New_Row_Defaults(Receive_Frame{"0x181", "", "", "", "", ""}),
            (Receive_Frame{"0x181", "", "", "0", "0", ""}));
  EXPECT_EQ(With_New_Row_Defaults(Receive_Frame{"1", kStandard, "8", "0x80", "50", "m"}),
            (Receive_Frame{"1", kStandard, "8", "0x80", "50", "m"}));
  EXPECT_EQ(With_New_Row_Defaults(Transmit_Frame{"0x181", "", "", " ", "", "Y", "", ""}),
            (Transmit_Frame{"0x181", "", "", "0", "N", "Y", "", ""}));
}

}  // namespace
}  // namespace marlith
