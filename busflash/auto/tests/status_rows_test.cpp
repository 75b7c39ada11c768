/*
 * Checks the fixed table that turns a status row and its numeric code into a text and a colour,
 * and the table that names a found bit rate. One parameterized test takes a Row_Case at a time and
 * asks both Row_Status and Row_Text, so the two must agree on which codes a row lacks.
 */
#include "busflash/auto/status_rows.h"

#include <gtest/gtest.h>

#include <string>

namespace busflash {
namespace {

struct Row_Case {
  Status_Row row;
  int code;
  const char* text;  // empty: the row never gets the code
  std::uint32_t colour;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Row_Case. Without it a failed case would be printed as raw bytes.
void PrintTo(const Row_Case& c, std::ostream* os) { *os << static_cast<int>(c.row) << "/" << c.code; }

class Row_Status_Test : public ::testing::TestWithParam<Row_Case> {};

TEST_P(Row_Status_Test, Gives_Text_And_Colour) {
  const Row_Case& c = GetParam();
  const std::optional<Status_Text> status = Row_Status(c.row, c.code);
  // For a code the row never gets, the colour in the table is ignored; Row_Status must be empty
  // and Row_Text an empty string.
  if (std::string(c.text).empty()) {
    EXPECT_FALSE(status.has_value());
    EXPECT_EQ(Row_Text(c.row, c.code), "");
    return;
  }
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->text, c.text);
  EXPECT_EQ(status->colour, c.colour);
}

constexpr auto kI = Status_Row::kInit;
constexpr auto kF = Status_Row::kFirmware;
constexpr auto kP = Status_Row::kProject;

// One code means different things per row: 1 is "OK" for kInit but "Waiting..." for the other two,
// and "PROTECTION" is 3, 8 or 9 depending on the row. A new code needs an entry for each row that
// can get it.
INSTANTIATE_TEST_SUITE_P(
    Table, Row_Status_Test,
    ::testing::Values(Row_Case{kI, 0, "Waiting...", kColourBlack}, Row_Case{kF, 0, "Not Used", kColourGrey},
                      Row_Case{kP, 0, "Not Used", kColourGrey}, Row_Case{kI, 1, "OK", kColourBrightGreen},
                      Row_Case{kF, 1, "Waiting...", kColourBlack}, Row_Case{kP, 1, "Waiting...", kColourBlack},
                      Row_Case{kI, 2, "Device Not Found", kColourRed}, Row_Case{kF, 2, "OK", kColourBrightGreen},
                      Row_Case{kP, 2, "OK", kColourBrightGreen}, Row_Case{kI, 3, "PROTECTION", kColourRed},
                      Row_Case{kF, 3, "Write in Progress...", kColourDarkGreen},
                      Row_Case{kP, 3, "Write in Progress...", kColourDarkGreen}, Row_Case{kI, 4, "", 0},
                      Row_Case{kF, 4, "Read in Progress...", kColourBlue},
                      Row_Case{kP, 4, "Read in Progress...", kColourBlue}, Row_Case{kF, 5, "Error", kColourRed},
                      Row_Case{kP, 5, "Error", kColourRed}, Row_Case{kF, 6, "Error After Read", kColourRed},
                      Row_Case{kP, 6, "Error After Read", kColourRed},
                      Row_Case{kF, 7, "File Firmware not found", kColourRed},
                      Row_Case{kP, 7, "File Project not found", kColourRed}, Row_Case{kF, 8, "PROTECTION", kColourRed},
                      Row_Case{kP, 8, "", 0}, Row_Case{kF, 9, "", 0}, Row_Case{kP, 9, "PROTECTION", kColourRed},
                      Row_Case{kI, 10, "", 0}, Row_Case{kF, -1, "", 0}));

// 1 and 11 are the ends of the named range, so 0 and 12 check the first index outside it on either
// side.
TEST(Bit_Rate_Text, Names_The_Found_Rate_And_Nothing_Else) {
  EXPECT_EQ(Bit_Rate_Text(1), "5 Kbit/s");
  EXPECT_EQ(Bit_Rate_Text(5), "62.5 Kbit/s");
  EXPECT_EQ(Bit_Rate_Text(8), "250 Kbit/s");
  EXPECT_EQ(Bit_Rate_Text(11), "1 Mbit/s");
  for (const std::int32_t other : {-1, 0, 12, 1000}) EXPECT_EQ(Bit_Rate_Text(other), "") << other;
}

}  // namespace
}  // namespace busflash
