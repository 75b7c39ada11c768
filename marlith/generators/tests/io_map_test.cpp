/*
 * Tests the I/O map that Build_IO_Map makes from a receive and a send frame list. The first two
 * tests compare it with a stored binary image and with the lengths that Load_GSD_Modules works out
 * from the same folders. The other two write small XML lists to pin down the lookups by byte and
 * the files named in errors. ASSERT guards what later lines read through, because it ends the
 * test, while EXPECT lets the remaining comparisons run.
 */
#include "marlith/generators/io_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/testing/temp_folder.h"
#include "marlith/generators/bin_image_layout.h"
#include "marlith/generators/gsd.h"

namespace marlith {
namespace {

std::filesystem::path Data(const std::string& name) {
  // Without the variable the data folder is looked for under the current directory, so the tests
  // then depend on where they are started.
  const char* root = std::getenv("SUITE_TEST_DATA");
  return std::filesystem::path(root != nullptr ? root : ".") / "data" / name;
}

class IO_Map_Test : public common::testing_support::Temp_Folder_Test {};

using image_layout::Get_U16;
using image_layout::Get_U32;

// Every frame of the map against its entry in the golden image: the map is
// what the converter reads, for both tables of a full configuration.
TEST_F(IO_Map_Test, FramesMatchTheEntriesOfTheGoldenImage) {
  const std::filesystem::path folder = Data("full_configuration");
  const auto map = Build_IO_Map(folder / "CAN_Rec_Frames.xml", folder / "CAN_Send_Frames.xml");
  ASSERT_TRUE(map.ok()) << map.error().message;
  const std::string image = Read(Data("full_configuration_bank1.bin"));
  ASSERT_EQ(image.size(), 4096u);

  const struct {
    const Map_Area& area;
    std::size_t table;
    std::size_t count_at;
    std::size_t length_at;
  } directions[] = {{map->inputs, 0x000, 0x800 + 0x0CC, 0x800 + 0x02C},
                    {map->outputs, 0x400, 0x800 + 0x0D0, 0x800 + 0x030}};
  for (const auto& direction : directions) {
    // Must hold before the loop, which takes its bound from the map and would otherwise read
    // entries the image does not count.
    ASSERT_EQ(direction.area.frames.size(), Get_U32(image, direction.count_at));
    EXPECT_EQ(static_cast<std::uint32_t>(direction.area.length), Get_U32(image, direction.length_at));
    for (std::size_t n = 0; n < direction.area.frames.size(); ++n) {
      SCOPED_TRACE("table at " + std::to_string(direction.table) + ", frame " + std::to_string(n + 1));
      const Map_Frame& frame = direction.area.frames[n];
      // Entries are 32 bytes apart: the third output frame starts at 0x400 + 32 * 2 = 0x440.
      const std::size_t entry = direction.table + 32 * n;
      const std::uint32_t word = Get_U32(image, entry);
      const int dim = static_cast<unsigned char>(image[entry + 0x0E]);
      const int offset = Get_U16(image, entry + 0x10);
      EXPECT_EQ(frame.row, static_cast<int>(n + 1));
      // The low 29 bits hold the identifier and bit 31 the extended flag, so both are masked out
      // of the same word.
      EXPECT_EQ(frame.cob_id, word & 0x1FFFFFFFu);
      EXPECT_EQ(frame.extended, (word & 0x80000000u) != 0);
      EXPECT_EQ(frame.dim, dim);
      // A frame without data bytes has no first offset; the two lines below dereference first and
      // last.
      ASSERT_TRUE(frame.first.has_value());
      EXPECT_EQ(*frame.first, offset);
      // The last offset is inclusive: a frame of 2 bytes at offset 4 ends at 4 + 2 - 1 = 5.
      EXPECT_EQ(*frame.last, offset + dim - 1);
      EXPECT_EQ(frame.swap_groups, Swap_Groups(static_cast<std::uint8_t>(image[entry + 0x0F])));
    }
  }
}

// The lengths under the map are the GSD file's input and output lengths.
TEST_F(IO_Map_Test, LengthsAreTheGsdLengths) {
  for (const char* name : {"full_configuration", "mapping_true_8_4_2"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path folder = Data(name);
    const auto map = Build_IO_Map(folder / "CAN_Rec_Frames.xml", folder / "CAN_Send_Frames.xml");
    ASSERT_TRUE(map.ok()) << map.error().message;
    GSD_Layout layout;
    const auto loaded =
        Load_GSD_Modules(folder / "ParGen.xml", folder / "CAN_Rec_Frames.xml", folder / "CAN_Send_Frames.xml", layout);
    // The && keeps a failed load from being dereferenced, and a load that succeeds without a true
    // value fails the test too.
    ASSERT_TRUE(loaded.ok() && *loaded);
    EXPECT_EQ(map->inputs.length, layout.Input_Length);
    EXPECT_EQ(map->outputs.length, layout.Output_Length);
  }
}

TEST_F(IO_Map_Test, ByteLookupsFollowTheOffsetsAndGroups) {
  Write("CAN_Rec_Frames.xml",
        "<Receive_Frames><row COBID=\"0x10\" Dim=\"2\" SWAP=\"0\"/><row COBID=\"0x11\" Dim=\"0\" SWAP=\"0x80\"/>"
        "<row COBID=\"0x12\" Dim=\"3\" SWAP=\"0x60\"/></Receive_Frames>");
  // No send list is written in this test, which is why the outputs are expected to be 0 long.
  const auto map = Build_IO_Map(File("CAN_Rec_Frames.xml"), File("CAN_Send_Frames.xml"));
  ASSERT_TRUE(map.ok()) << map.error().message;
  ASSERT_EQ(map->inputs.length, 5);
  EXPECT_EQ(map->outputs.length, 0);
  // Offsets 0, 1 belong to row 1; the Dim 0 frame holds none; 2..4 to row 3.
  const int rows[] = {1, 1, 3, 3, 3};
  for (int offset = 0; offset < 5; ++offset) {
    const Map_Frame* frame = Frame_At(map->inputs, offset);
    ASSERT_NE(frame, nullptr) << offset;
    EXPECT_EQ(frame->row, rows[offset]) << offset;
  }
  // Length 5 means offsets 0 to 4, so 5 is the first one past the end.
  EXPECT_EQ(Frame_At(map->inputs, 5), nullptr);
  EXPECT_EQ(Frame_At(map->inputs, -1), nullptr);
  const Map_Frame& third = map->inputs.frames[2];
  EXPECT_EQ(Group_Of(third, 1), std::nullopt);
  // 0x60 is 0x40 and 0x20, the marks of bytes 2 and 3; byte 3 is joined to the one after it, so
  // the group runs from 2 to 4.
  EXPECT_EQ(Group_Of(third, 2), (Swap_Group{2, 4}));
  // Byte 4 lies beyond Dim 3, yet the code joins it.
  EXPECT_EQ(Group_Of(third, 4), (Swap_Group{2, 4}));
  EXPECT_EQ(Cob_Id_Text(third), "0x012");
}

TEST_F(IO_Map_Test, RefusesWhatTheImageRefuses) {
  std::string rows;
  // The image's tables start 0x400 bytes apart, room for 1024 / 32 = 32 entries, so 33 rows are
  // one too many.
  for (int i = 0; i < 33; ++i) rows += "<row COBID=\"1\" Dim=\"1\"/>";
  Write("CAN_Send_Frames.xml", "<Transmit_Frames>" + rows + "</Transmit_Frames>");
  const auto too_long = Build_IO_Map(File("CAN_Rec_Frames.xml"), File("CAN_Send_Frames.xml"));
  ASSERT_FALSE(too_long.ok());
  EXPECT_NE(too_long.error().message.find("CAN_Send_Frames.xml"), std::string::npos);

  // The overlong send list is still in the folder, yet the error has to name the receive file.
  Write("CAN_Rec_Frames.xml", "<Receive_Frames><row");
  const auto broken = Build_IO_Map(File("CAN_Rec_Frames.xml"), File("CAN_Send_Frames.xml"));
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().message.find("CAN_Rec_Frames.xml"), std::string::npos);
}

}  // namespace
}  // namespace marlith
