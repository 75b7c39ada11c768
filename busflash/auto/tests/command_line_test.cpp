/*
 * Checks how the updater's positional arguments are read into a port, a bit rate index, four
 * requests and two file paths. Reading has no error result: an index that is no integer becomes
 * -1, a code that is not recognised requests nothing, and missing arguments leave their fields
 * empty. A read-back counts only together with the write it belongs to, and a line without any
 * write asks for nothing. An empty list is the sign for manual mode.
 */
#include "busflash/auto/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace busflash {
namespace {

struct Line_Case {
  const char* name;
  std::vector<std::string> arguments;
  std::int32_t baud_index;
  bool firmware_write, firmware_read_back, project_write, project_read_back;
};

// GoogleTest finds this by its name and prints the case name when a check fails, where it would
// otherwise dump the raw bytes of the structure.
void PrintTo(const Line_Case& c, std::ostream* os) { *os << c.name; }

class Read_Command_Line_Test : public ::testing::TestWithParam<Line_Case> {};

TEST_P(Read_Command_Line_Test, Reads_The_Index_And_The_Requests) {
  const Line_Case& c = GetParam();
  const Command_Line line = Read_Command_Line(c.arguments);
  EXPECT_EQ(line.Baud_Index, c.baud_index);
  EXPECT_EQ(line.Do_Firmware_Write, c.firmware_write);
  EXPECT_EQ(line.Do_Firmware_Read_Back, c.firmware_read_back);
  EXPECT_EQ(line.Do_Project_Write, c.project_write);
  EXPECT_EQ(line.Do_Project_Read_Back, c.project_read_back);
  // Counts the arguments as given, so the short line has 3 and not 8.
  EXPECT_EQ(line.Param_Count, static_cast<std::int32_t>(c.arguments.size()));
  EXPECT_TRUE(line.Auto_Mode);
}

// Fills in a complete line of eight arguments, so that a case needs to spell out only the index
// and the four codes.
std::vector<std::string> Line(std::string baud, std::string c1, std::string c2, std::string c3, std::string c4) {
  return {"ttyUSB0", baud, c1, c2, c3, c4, "/w/MASTER/sim52830.sim", "/w/P/bin/bank1.bin"};
}

// Codes match in either case but must match whole: a blank before or after one spoils it. For the
// index, blanks in front are skipped while one behind makes it -1, and both "0x" and "$" introduce
// hexadecimal. A bad index leaves the requests as they were. The names become parts of test names,
// so they have to be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Read_Command_Line_Test,
    ::testing::Values(
        Line_Case{"everything", Line("0", "FW", "FR", "PW", "PR"), 0, true, true, true, true},
        Line_Case{"project_only", Line("8", "NO", "NO", "PW", "PR"), 8, false, false, true, true},
        Line_Case{"read_back_without_write_is_dropped", Line("11", "NO", "FR", "NO", "PR"), 11, false, false, false,
                  false},
        Line_Case{"codes_ignore_case", Line("3", "fw", "Fr", "pW", "pr"), 3, true, true, true, true},
        Line_Case{"near_codes_are_not_codes", Line("3", "FWX", "F", " PW", "PR "), 3, false, false, false, false},
        Line_Case{"hexadecimal_index", Line("0x0B", "FW", "NO", "NO", "NO"), 11, true, false, false, false},
        Line_Case{"dollar_index_and_leading_blanks", Line("  $7", "NO", "NO", "PW", "NO"), 7, false, false, true,
                  false},
        Line_Case{"index_no_integer", Line("COM", "FW", "FR", "NO", "NO"), -1, true, true, false, false},
        Line_Case{"index_with_trailing_blank", Line("8 ", "FW", "FR", "NO", "NO"), -1, true, true, false, false},
        Line_Case{"index_empty", Line("", "FW", "FR", "NO", "NO"), -1, true, true, false, false},
        Line_Case{"short_line_leaves_the_rest_empty", {"ttyUSB0", "8", "FW"}, 8, true, false, false, false}),
    [](const ::testing::TestParamInfo<Line_Case>& info) { return std::string(info.param.name); });

TEST(Read_Command_Line, Keeps_The_Texts_As_Given) {
  // The paths with blanks in them arrive as single arguments and must not be split or quoted
  // again.
  const Command_Line line = Read_Command_Line(std::vector<std::string>{
      "/dev/ttyUSB1", "0", "FW", "FR", "PW", "PR", "/my tools/MASTER/sim52830.sim", "/p q/bin/bank1.bin"});
  EXPECT_EQ(line.Port_Name, "/dev/ttyUSB1");
  EXPECT_EQ(line.Firmware_File, "/my tools/MASTER/sim52830.sim");
  EXPECT_EQ(line.Project_File, "/p q/bin/bank1.bin");
  EXPECT_TRUE(line.Anything_Requested());
}

TEST(Read_Command_Line, Without_Arguments_Is_The_Manual_Tool) {
  const Command_Line line = Read_Command_Line({});
  EXPECT_FALSE(line.Auto_Mode);
  EXPECT_EQ(line.Param_Count, 0);
  // The same value as for an index that cannot be read, so only Auto_Mode tells the two situations
  // apart.
  EXPECT_EQ(line.Baud_Index, -1);
  EXPECT_FALSE(line.Anything_Requested());
}

TEST(Read_Command_Line, Arguments_Without_A_Write_Request_Nothing) {
  // Both read-backs are dropped for want of their writes. The line still counts as automatic mode,
  // since that depends on there being arguments and not on what they ask for.
  const Command_Line line = Read_Command_Line(Line("0", "NO", "FR", "NO", "PR"));
  EXPECT_TRUE(line.Auto_Mode);
  EXPECT_FALSE(line.Anything_Requested());
}

}  // namespace
}  // namespace busflash
