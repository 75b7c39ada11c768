/*
 * Pins down the names given to read-back copies and the percentage shown during a transfer. A
 * Local_Time becomes a digit string, which the two name functions build into a path in the folder
 * of the written file. Nothing here touches the disk.
 */
#include "busflash/auto/read_back_names.h"

#include <gtest/gtest.h>

#include "busflash/auto/auto_sequence.h"

namespace busflash {
namespace {

TEST(Time_Stamp, Joins_The_Fields_Without_Leading_Zeros) {
  EXPECT_EQ(Time_Stamp(Local_Time{2024, 3, 5, 9, 7, 2, 45}), "20243597245");
  EXPECT_EQ(Time_Stamp(Local_Time{2025, 12, 31, 23, 59, 59, 999}), "20251231235959999");
  EXPECT_EQ(Time_Stamp(Local_Time{2024, 1, 1, 0, 0, 0, 0}), "2024110000");
}

// The other fields depend on the time zone of the machine, so the test leaves them out.
TEST(Time_Stamp, Takes_The_Milliseconds_Of_The_Time) {
  const auto time = std::chrono::system_clock::from_time_t(1700000000) + std::chrono::milliseconds(45);
  EXPECT_EQ(Local_Time_Of(time).millisecond, 45);
}

// The firmware copy keeps just the folder of its file; the project copy appends to the whole file
// name.
TEST(Read_Back_Names, Lie_Beside_Their_Files) {
  EXPECT_EQ(Firmware_Read_Back_Name("/w/MASTER/sim52830.sim", "20243597245"), "/w/MASTER/USB20243597245.b79");
  EXPECT_EQ(Firmware_Read_Back_Name("sim52830.sim", "1"), "USB1.b79");
  EXPECT_EQ(Project_Read_Back_Name("/w/P/bin/bank1.bin", "20243597245"),
            "/w/P/bin/bank1.binParGen_20243597245.b79");
}

struct Position_Case {
  std::uint32_t address, start, end;
  int position;
};

// The share is cut to a whole percent and held at 100: 4095 of 4096 bytes is 99.97 and gives 99,
// and 4160 of 4096 gives 100.
TEST(Progress_Position, Is_The_Share_Of_The_Range_Passed) {
  const Position_Case cases[] = {
      {0x67800, 0x67800, 0x67800 + 4096, 0},        // the first block under way
      {0x67800 + 2048, 0x67800, 0x67800 + 4096, 50},  // half the range behind
      {0x67800 + 4095, 0x67800, 0x67800 + 4096, 99},  // cut off, not rounded
      {0x67800 + 4160, 0x67800, 0x67800 + 4096, 100},  // past the end after the extra block
      {0x8000 + 64, 0x8000, 0x8000, 0},               // empty range
      {0x7FFF, 0x8000, 0x9000, 100},                   // a torn read across an update
  };
  for (const Position_Case& c : cases) {
    EXPECT_EQ(Progress_Position(c.address, c.start, c.end), c.position) << std::hex << c.address;
  }
}

}  // namespace
}  // namespace busflash
