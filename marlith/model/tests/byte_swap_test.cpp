/*
 * Tests for the SWAP byte: the role each of the eight data bytes gets from its mark bits, the
 * groups those roles form, the changes made by the mark buttons, the hex text, and the rules for
 * opening the SWAP editor on a table row. One table of codes with their eight expected roles
 * drives both Swap_Roles tests, so roles, marks and groups are checked against the same data. The
 * remaining tests give their expected values directly.
 */
#include "marlith/model/byte_swap.h"

#include <gtest/gtest.h>

#include "marlith/texts/text_table.h"

namespace marlith {
namespace {

// A SWAP code with the expected role text of bytes 1 to 8, byte 1 first.
struct Roles_Case {
  std::uint8_t code;
  std::array<const char*, 8> roles;
};

// Found by GoogleTest through its argument type, so a failing case is reported by its hex code.
void PrintTo(const Roles_Case& c, std::ostream* os) { *os << Swap_Value_Text(c.code); }

class Swap_Roles : public ::testing::TestWithParam<Roles_Case> {};

TEST_P(Swap_Roles, FollowTheMarkBits) {
  Text_Table english;
  english.Load_Default_Texts();
  const auto roles = Byte_Roles(GetParam().code);
  for (int byte = 1; byte <= kSwapBytes; ++byte) {
    const std::string_view expected = GetParam().roles[static_cast<std::size_t>(byte - 1)];
    const Byte_Role& role = roles[static_cast<std::size_t>(byte - 1)];
    EXPECT_EQ(role.text, expected) << "byte " << byte;
    // The window shows the role through the text table, in English the same.
    EXPECT_EQ(english[role.text_index], expected) << "byte " << byte;
    EXPECT_EQ(role.red, expected != "NO SWAP") << "byte " << byte;
    // The END byte has no mark of its own: it closes the group because the byte before it is
    // marked and it is not. 0xC0 marks bytes 1 and 2, yet joins bytes 1 to 3.
    EXPECT_EQ(Byte_Marked(GetParam().code, byte), expected == "START" || expected == "SWAP") << "byte " << byte;
  }
}

// The groups are the editor's START..END spans, so the map and the editor
// can never disagree about which bytes a code joins.
TEST_P(Swap_Roles, GroupsRunFromStartToEnd) {
  std::vector<Swap_Group> expected;
  for (int byte = 1; byte <= kSwapBytes; ++byte) {
    const std::string_view role = GetParam().roles[static_cast<std::size_t>(byte - 1)];
    // The group starts with its own first byte as last, and END fills in the real one. Each END in
    // the cases must therefore follow a START, or back() would be called on an empty vector.
    if (role == "START") expected.push_back({byte, byte});
    if (role == "END") expected.back().last = byte;
  }
  EXPECT_EQ(Swap_Groups(GetParam().code), expected);
}

constexpr const char* N = "NO SWAP";
constexpr const char* S = "START";
constexpr const char* W = "SWAP";
constexpr const char* E = "END";

// Byte 1 is bit 0x80 and byte 7 is bit 0x02. 0xA0 marks bytes 1 and 3, which gives two separate
// pairs, while 0xE0 marks 1 to 3 and gives one group of four. 0x01 belongs to no byte and joins
// nothing.
INSTANTIATE_TEST_SUITE_P(Cases, Swap_Roles,
                         ::testing::Values(Roles_Case{0x00, {N, N, N, N, N, N, N, N}},
                                           Roles_Case{0x01, {N, N, N, N, N, N, N, N}},
                                           Roles_Case{0x80, {S, E, N, N, N, N, N, N}},
                                           Roles_Case{0xC0, {S, W, E, N, N, N, N, N}},
                                           Roles_Case{0xE0, {S, W, W, E, N, N, N, N}},
                                           Roles_Case{0xA0, {S, E, S, E, N, N, N, N}},
                                           Roles_Case{0xAA, {S, E, S, E, S, E, S, E}},
                                           Roles_Case{0xFE, {S, W, W, W, W, W, W, E}},
                                           Roles_Case{0x02, {N, N, N, N, N, N, S, E}}),
                         [](const auto& info) { return Swap_Value_Text(info.param.code); });

// Byte 2 is bit 0x40, so marking it turns 0x80 into 0xC0; clearing byte 7, bit 0x02, turns 0xFF
// into 0xFD.
TEST(Swap_Marks, ButtonsChangeOnlyTheirOwnBit) {
  EXPECT_EQ(Set_Byte_Mark(0x80, 2, true), 0xC0);
  EXPECT_EQ(Toggle_Byte_Mark(0x80, 2), 0xC0);
  EXPECT_EQ(Toggle_Byte_Mark(0xC0, 1), 0x40);
  EXPECT_EQ(Set_Byte_Mark(0xFF, 7, false), 0xFD);
  // Byte 8 has no bit, and bit 0x01 passes through every change.
  EXPECT_EQ(Set_Byte_Mark(0x01, 8, true), 0x01);
  EXPECT_EQ(Toggle_Byte_Mark(0x00, 8), 0x00);
  EXPECT_EQ(Set_Byte_Mark(0x01, 1, true), 0x81);
  EXPECT_FALSE(Byte_Marked(0xFF, 8));
}

TEST(Swap_Value, IsHexWithTwoUpperCaseDigits) {
  EXPECT_EQ(Swap_Value_Text(0x00), "0x00");
  EXPECT_EQ(Swap_Value_Text(0x01), "0x01");
  EXPECT_EQ(Swap_Value_Text(0x3C), "0x3C");
  EXPECT_EQ(Swap_Value_Text(0xFF), "0xFF");
}

TEST(Create_Swap, StartsFromTheLowEightBitsOfTheField) {
  EXPECT_EQ(Create_Swap_Start_Value("0x3c"), 0x3C);
  EXPECT_EQ(Swap_Value_Text(Create_Swap_Start_Value("0x3c")), "0x3C");
  // 300 is 0x12C, and only 0x2C is kept. Text that is no number starts the editor at 0, and -1
  // gives all eight bits set.
  EXPECT_EQ(Create_Swap_Start_Value("300"), 0x2C);
  EXPECT_EQ(Create_Swap_Start_Value(""), 0x00);
  EXPECT_EQ(Create_Swap_Start_Value("swap"), 0x00);
  EXPECT_EQ(Create_Swap_Start_Value("-1"), 0xFF);
}

struct Applies_Case {
  int row;
  const char* cobid;
  const char* type;
  const char* dim;
  bool applies;
};

void PrintTo(const Applies_Case& c, std::ostream* os) {
  *os << c.row << " [" << c.cobid << "] [" << c.type << "] [" << c.dim << "]";
}

class Create_Swap_Applies_Test : public ::testing::TestWithParam<Applies_Case> {};

TEST_P(Create_Swap_Applies_Test, NeedsAFilledDataRow) {
  const auto& c = GetParam();
  EXPECT_EQ(Create_Swap_Applies(c.row, c.cobid, c.type, c.dim), c.applies);
}

// The type only has to be non-empty: a single blank or "x" will do. COBID and Dim must be numbers,
// where 0 is accepted but -1 as COBID is not. Row 0, the header, is refused even with good fields.
INSTANTIATE_TEST_SUITE_P(Cases, Create_Swap_Applies_Test,
                         ::testing::Values(Applies_Case{1, "0x10", "2.0A (11 bits)", "8", true},
                                           Applies_Case{0, "0x10", "2.0A (11 bits)", "8", false},
                                           Applies_Case{1, "0x10", "2.0A (11 bits)", "", false},
                                           Applies_Case{1, "", "2.0A (11 bits)", "8", false},
                                           Applies_Case{1, "1", "", "8", false},
                                           Applies_Case{1, "1", " ", "8", true},
                                           Applies_Case{1, "-1", "x", "8", false},
                                           Applies_Case{1, "1", "x", "a", false},
                                           Applies_Case{1, "0", "x", "0", true}),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

}  // namespace
}  // namespace marlith
