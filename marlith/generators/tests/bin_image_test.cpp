/*
 * Checks the binary image that Compile_Bin builds from three XML files, and the helpers that save
 * it or refuse an update. Tests write small XML files into a temporary folder, compile them and
 * compare raw bytes or little-endian words of the result. The image starts with 64 entries of 32
 * bytes, receive frames from offset 0x000 and transmit frames from 0x400, followed by a 2048-byte
 * parameter block whose last word is a checksum. The expected numbers are tied together: a changed
 * default, count or length also changes the checksum. A final test compares a large configuration
 * with a stored image.
 */
#include "marlith/generators/bin_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/testing/temp_folder.h"
#include "marlith/generators/bin_image_layout.h"

namespace marlith {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fixture whose writers each wrap a fragment in the root element of one input file. A file that a
// test doesn't write stays absent, and the compiler accepts that, so tests set up only the inputs
// they care about.
class Bin_Image_Test : public common::testing_support::Temp_Folder_Test {
 protected:
  common::Result<Bin_Image> Compile() {
    return Compile_Bin(File("ParGen.xml"), File("CAN_Rec_Frames.xml"), File("CAN_Send_Frames.xml"));
  }
  // ASSERT macros return without a value and so can't be used in a function that returns an image.
  // A failed compilation is recorded with ADD_FAILURE instead, and the test goes on with an
  // all-zero image.
  Bin_Image Compile_Ok() {
    auto image = Compile();
    if (!image.ok()) {
      ADD_FAILURE() << image.error().message;
      return Bin_Image{};
    }
    return *image;
  }
  void Par_Gen(const std::string& inside) { Write("ParGen.xml", "<Par_Gen>" + inside + "</Par_Gen>"); }
  void Receive(const std::string& rows) { Write("CAN_Rec_Frames.xml", "<Receive_Frames>" + rows + "</Receive_Frames>"); }
  void Transmit(const std::string& rows) { Write("CAN_Send_Frames.xml", "<Transmit_Frames>" + rows + "</Transmit_Frames>"); }
};

Bytes Slice(const Bin_Image& image, std::size_t at, std::size_t size) {
  return Bytes(image.begin() + static_cast<std::ptrdiff_t>(at), image.begin() + static_cast<std::ptrdiff_t>(at + size));
}

using image_layout::Get_Param;
using image_layout::Get_U32;

// An unused entry has 16 zero bytes and then 16 bytes of 0xFF. It differs from a used one at 0x10
// and 0x11, where a used entry holds its data offset.
Bytes Empty_Entry() {
  Bytes entry(16, 0x00);
  entry.resize(32, 0xFF);
  return entry;
}

// Entry bytes 0x00..0x11 as given, then the seven reserved words 0xFFFF.
Bytes Entry(Bytes head) {
  head.resize(32, 0xFF);
  return head;
}

// No input file is written, so this pins the defaults. The checksum is the sum of the block's
// other bytes: 125000 is 0x1E848, giving 0x01 + 0xE8 + 0x48 = 305, twice; 9600 gives 165, 0x67800
// gives 126 and 0x67C00 gives 130. Together that is 610 + 165 + 126 + 130 = 1031, or 0x407, stored
// low byte first.
TEST_F(Bin_Image_Test, EmptyConfigurationHasEmptyEntriesAndChecksum1031) {
  const Bin_Image image = Compile_Ok();
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(Slice(image, static_cast<std::size_t>(i) * 32, 32), Empty_Entry()) << "entry " << i;
  }
  EXPECT_EQ(Get_Param(image, 0x000), 125000u);
  EXPECT_EQ(Get_Param(image, 0x004), 125000u);
  EXPECT_EQ(Get_Param(image, 0x008), 9600u);
  EXPECT_EQ(Get_Param(image, 0x028), 0u);
  EXPECT_EQ(Get_Param(image, 0x0C4), 0x67800u);
  EXPECT_EQ(Get_Param(image, 0x0C8), 0x67C00u);
  EXPECT_EQ(Slice(image, 0xFFC, 4), (Bytes{0x07, 0x04, 0x00, 0x00}));
  // Every other byte of the parameter block is 0.
  Bin_Image expected_block{};
  // These fields are copied from the image itself, so the comparison below proves only that the
  // rest is zero. Their values are checked above.
  for (std::size_t field : {0x000, 0x004, 0x008, 0x0C4, 0x0C8, 0x7FC}) {
    for (std::size_t i = 0; i < 4; ++i) expected_block[field + i] = image[kParamBlockOffset + field + i];
  }
  EXPECT_EQ(Slice(image, kParamBlockOffset, 2048), Slice(expected_block, 0, 2048));
}

// Entry layout, low bytes first: identifier at 0x00, with bit 31 set for a 29-bit frame; send time
// at 0x04; receive timeout at 0x08; flags at 0x0D; length at 0x0E; SWAP at 0x0F; data offset at
// 0x10. So 0x12345 as a 29-bit identifier becomes 45 23 01 80, and a timeout of 1000 becomes E8
// 03.
TEST_F(Bin_Image_Test, ReceiveAndTransmitEntriesOfTheWorkedExamples) {
  Receive("<row COBID=\"0x123\" CAN_Type=\"2.0A (11 bits)\" Dim=\"8\" SWAP=\"0\" TimeOut=\"1000\" Mnemonic=\"\"/>");
  Transmit("<row COBID=\"1\" CAN_Type=\"2.0A (11 bits)\" Dim=\"8\" SWAP=\"0\" OnChange=\"N\" OnTimer=\"N\" Time=\"\"/>"
           "<row COBID=\"0x12345\" CAN_Type=\"2.0B (29 bits)\" Dim=\"4\" SWAP=\"0x1B\" OnChange=\"N\" OnTimer=\"Y\" "
           "Time=\"500\" Mnemonic=\"\"/>");
  const Bin_Image image = Compile_Ok();
  EXPECT_EQ(Slice(image, 0, 32), Entry({0x23, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00,
                                        0x00, 0x00, 0x08, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Slice(image, 32, 32), Empty_Entry());
  // The first transmit frame: OnTimer "N" and a blank Time give Time 0 and
  // flags 1; its data offset starts again at 0.
  EXPECT_EQ(Slice(image, 0x400, 32), Entry({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0x00, 0x01, 0x08, 0x00, 0x00, 0x00}));
  // Flags 5 are the 1 that each transmit entry here carries plus 4 for OnTimer "Y". The offset is
  // 8 because the frame before it takes 8 bytes.
  EXPECT_EQ(Slice(image, 0x420, 32), Entry({0x45, 0x23, 0x01, 0x80, 0xF4, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0x00, 0x05, 0x04, 0x1B, 0x08, 0x00}));
  // 0x02C and 0x030 hold the total data bytes received and sent, here 8 and 8 + 4 = 12; 0x0CC and
  // 0x0D0 hold the frame counts.
  EXPECT_EQ(Get_Param(image, 0x02C), 8u);
  EXPECT_EQ(Get_Param(image, 0x030), 12u);
  EXPECT_EQ(Get_Param(image, 0x0CC), 1u);
  EXPECT_EQ(Get_Param(image, 0x0D0), 2u);
}

// Same byte sum with settings present: 500000 is 0x7A120 and adds 200, the second rate stays at
// 125000 and adds 305, then 165 + 126 + 130 for the fixed fields, 10 for the address, 8 and 4 for
// the data lengths, and three ones for mapping and counts, 951 in all.
TEST_F(Bin_Image_Test, ParameterBlockOfTheChecksum951Example) {
  Par_Gen("<CAN_BAUDRATE>7</CAN_BAUDRATE><PROFIBUS_ID_Device>10</PROFIBUS_ID_Device>"
          "<PROFIBUS_GDS_CAN_Mapping>1</PROFIBUS_GDS_CAN_Mapping>");
  Receive("<row COBID=\"1\" CAN_Type=\"2.0A (11 bits)\" Dim=\"8\" SWAP=\"0\" TimeOut=\"0\" Mnemonic=\"\"/>");
  Transmit("<row COBID=\"2\" CAN_Type=\"2.0A (11 bits)\" Dim=\"4\" SWAP=\"0\" OnChange=\"N\" OnTimer=\"N\" Time=\"\" "
           "Mnemonic=\"\"/>");
  const Bin_Image image = Compile_Ok();
  EXPECT_EQ(Get_Param(image, 0x000), 500000u);
  EXPECT_EQ(Get_Param(image, 0x028), 10u);
  EXPECT_EQ(Get_Param(image, 0x02C), 8u);
  EXPECT_EQ(Get_Param(image, 0x030), 4u);
  EXPECT_EQ(Get_Param(image, 0x09C), 1u);
  EXPECT_EQ(Get_Param(image, 0x0CC), 1u);
  EXPECT_EQ(Get_Param(image, 0x0D0), 1u);
  EXPECT_EQ(Get_Param(image, 0x7FC), 951u);
  // The same word read by its offset in the whole image: the block starts at 0x800, and 0x800 +
  // 0x7FC = 0xFFC.
  EXPECT_EQ(Get_U32(image, 0xFFC), 951u);
}

// One ParGen.xml content and the three parameters expected from it.
struct Par_Gen_Case {
  const char* name;
  const char* inside;  // nullptr: no ParGen.xml
  std::uint32_t bit_rate;
  std::uint32_t address;
  std::uint32_t mapping;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the struct's raw bytes.
void PrintTo(const Par_Gen_Case& c, std::ostream* os) { *os << c.name; }

class Bin_Par_Gen : public Bin_Image_Test, public ::testing::WithParamInterface<Par_Gen_Case> {};

TEST_P(Bin_Par_Gen, ValuesAndDefaults) {
  if (GetParam().inside != nullptr) Par_Gen(GetParam().inside);
  const Bin_Image image = Compile_Ok();
  EXPECT_EQ(Get_Param(image, 0x000), GetParam().bit_rate);
  // What the updater is told the configuration runs at.
  EXPECT_EQ(Image_Can_Bit_Rate(image), GetParam().bit_rate);
  EXPECT_EQ(Get_Param(image, 0x028), GetParam().address);
  EXPECT_EQ(Get_Param(image, 0x09C), GetParam().mapping);
}

// An absent file and an absent element have different defaults: without the file the rate is
// 125000 and the address 0, while an empty root gives 1000000 and 10. Codes 12, -1 and a word also
// fall back to 1000000. "$3" is read as hexadecimal, address 200 is kept as it is, and a mapping
// of " 1" or "true" counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bin_Par_Gen,
    ::testing::Values(Par_Gen_Case{"no_file", nullptr, 125000, 0, 0},
                      Par_Gen_Case{"empty_root", "", 1000000, 10, 0},
                      Par_Gen_Case{"code_0", "<CAN_BAUDRATE>0</CAN_BAUDRATE>", 10000, 10, 0},
                      Par_Gen_Case{"code_hex_3", "<CAN_BAUDRATE>$3</CAN_BAUDRATE>", 62500, 10, 0},
                      Par_Gen_Case{"code_12", "<CAN_BAUDRATE>12</CAN_BAUDRATE>", 1000000, 10, 0},
                      Par_Gen_Case{"code_minus_1", "<CAN_BAUDRATE>-1</CAN_BAUDRATE>", 1000000, 10, 0},
                      Par_Gen_Case{"code_word", "<CAN_BAUDRATE>fast</CAN_BAUDRATE>", 1000000, 10, 0},
                      Par_Gen_Case{"address_hex", "<PROFIBUS_ID_Device>0x7D</PROFIBUS_ID_Device>", 1000000, 125, 0},
                      Par_Gen_Case{"address_200", "<PROFIBUS_ID_Device>200</PROFIBUS_ID_Device>", 1000000, 200, 0},
                      Par_Gen_Case{"address_empty", "<PROFIBUS_ID_Device></PROFIBUS_ID_Device>", 1000000, 10, 0},
                      Par_Gen_Case{"mapping_blank_1", "<PROFIBUS_GDS_CAN_Mapping> 1</PROFIBUS_GDS_CAN_Mapping>",
                                   1000000, 10, 0},
                      Par_Gen_Case{"mapping_true", "<PROFIBUS_GDS_CAN_Mapping>true</PROFIBUS_GDS_CAN_Mapping>",
                                   1000000, 10, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Unusable numbers become 0 and oversized ones are cut: 4294967297 is 2^32 + 1 and leaves 1, SWAP
// 300 is 0x12C and leaves 0x2C, and Dim 0x102 leaves 2. Blanks around CAN_Type don't matter.
TEST_F(Bin_Image_Test, MissingAndOddAttributesFollowTheFieldRules) {
  Receive("<row COBID=\"0x100000123\" CAN_Type=\" 2.0B (29 bits) \" SWAP=\"300\" TimeOut=\"4294967297\"/>"
          "<row COBID=\"bad\" Dim=\"4\" TimeOut=\"1.5\"/>"
          "<row CAN_Type=\"2.0B (29 bits)\" Dim=\"0x102\"/>");
  Transmit("<row COBID=\"5\" Dim=\"2\" OnChange=\"y\" OnTimer=\"Y\" Time=\"-1\"/>"
           "<row COBID=\"6\" OnChange=\"Y\" OnTimer=\"y\"/>");
  const Bin_Image image = Compile_Ok();
  // Missing Dim counts 8; 64-bit values keep their low 32 bits; SWAP its low 8.
  EXPECT_EQ(Slice(image, 0, 32), Entry({0x23, 0x01, 0x00, 0x80, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08,
                                        0x2C, 0x00, 0x00}));
  EXPECT_EQ(Slice(image, 32, 32), Entry({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x04, 0x00, 0x08, 0x00}));
  EXPECT_EQ(Slice(image, 64, 32), Entry({0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x02, 0x00, 0x0C, 0x00}));
  // The total uses the lengths as stored, 8 + 4 + 2 = 14, which also explains the offsets 0, 8 and
  // 12.
  EXPECT_EQ(Get_Param(image, 0x02C), 14u);
  EXPECT_EQ(Get_Param(image, 0x0CC), 3u);
  // Only a capital "Y" sets a flag: OnChange "y" adds nothing and OnTimer "Y" adds 4, giving 5. In
  // the next row OnChange "Y" adds 2 and OnTimer "y" nothing, giving 3. A Time of -1 is stored as
  // four 0xFF bytes.
  EXPECT_EQ(Slice(image, 0x400, 32), Entry({0x05, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x00, 0x05, 0x02, 0x00,
                                            0x00, 0x00}));
  EXPECT_EQ(Slice(image, 0x420, 32), Entry({0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x03, 0x08, 0x00, 0x02, 0x00}));
  EXPECT_EQ(Get_Param(image, 0x030), 10u);
}

// Comments, text and processing instructions take no entry, while an element counts whatever its
// name, so `frame` lands directly after `row` in entry 1.
TEST_F(Bin_Image_Test, OnlyElementsCountAsFrames) {
  Receive("<!-- note --><row COBID=\"1\" Dim=\"1\"/>text<?pi x?><frame COBID=\"2\" Dim=\"2\"/>");
  const Bin_Image image = Compile_Ok();
  EXPECT_EQ(Get_Param(image, 0x0CC), 2u);
  EXPECT_EQ(Get_Param(image, 0x02C), 3u);
  EXPECT_EQ(image[32], 0x02);
}

// The last transmit entry is at 0x400 + 31 * 32 = 0x7E0 and ends where the parameter block begins,
// so a 33rd would run into it. The error must give the file and the count.
TEST_F(Bin_Image_Test, ThirtyTwoFramesFitAndMoreAreRefused) {
  std::string rows;
  for (int i = 0; i < 32; ++i) rows += "<row COBID=\"" + std::to_string(i) + "\" Dim=\"1\"/>";
  Transmit(rows);
  const Bin_Image image = Compile_Ok();
  EXPECT_EQ(Get_Param(image, 0x0D0), 32u);
  EXPECT_EQ(image[0x400 + 31 * 32], 31);

  Transmit(rows + "<row COBID=\"99\"/>");
  const auto refused = Compile();
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find(File("CAN_Send_Frames.xml").string()), std::string::npos);
  EXPECT_NE(refused.error().message.find("33"), std::string::npos);
}

TEST_F(Bin_Image_Test, MalformedFileEndsTheCompilationNamingTheFile) {
  for (const char* name : {"ParGen.xml", "CAN_Rec_Frames.xml", "CAN_Send_Frames.xml"}) {
    // The folder is emptied on each pass so that the malformed file is the only input and the
    // error can't come from an earlier one.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Write(name, "<root><unclosed></root>");
    const auto result = Compile();
    ASSERT_FALSE(result.ok()) << name;
    EXPECT_NE(result.error().message.find(File(name).string()), std::string::npos);
  }
}

// The one rule the main window and marlith-cli ask before an update.
TEST_F(Bin_Image_Test, UpdateIsRefusedWithoutParGen) {
  EXPECT_EQ(Update_Refusal(File("ParGen.xml")), 83);
  // A folder with the right name doesn't count as the file. It is removed again so that Par_Gen
  // can write a real file under that name.
  std::filesystem::create_directories(File("ParGen.xml"));
  EXPECT_EQ(Update_Refusal(File("ParGen.xml")), 83);
  std::filesystem::remove(File("ParGen.xml"));
  Text_Table texts;
  texts.Load_Default_Texts();
  EXPECT_EQ(Update_Refusal_Line(File("ParGen.xml"), texts),
            "\"" + File("ParGen.xml").string() +
                "\" does not exist; an update of this configuration is refused: " + texts[83]);
  Par_Gen("");
  EXPECT_EQ(Update_Refusal(File("ParGen.xml")), std::nullopt);
  EXPECT_EQ(Update_Refusal_Line(File("ParGen.xml"), texts), std::nullopt);
}

// Save_Bin writes to bin/bank1.bin below the given folder and doesn't create `bin` itself, so the
// first call has to fail.
TEST_F(Bin_Image_Test, SaveBinReplacesBank1AndReportsAMissingFolder) {
  const Bin_Image image = Compile_Ok();
  const common::Status missing = Save_Bin(dir_, image);
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message.find("bank1.bin"), std::string::npos);

  std::filesystem::create_directories(dir_ / "bin");
  Write("bin/bank1.bin", "old");
  ASSERT_TRUE(Save_Bin(dir_, image).ok());
  const std::string bytes = Read(dir_ / "bin" / "bank1.bin");
  ASSERT_EQ(bytes.size(), kBinImageSize);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), Bytes(image.begin(), image.end()));
}

// Thirty frames in each list, identifiers in every number form, both frame
// types, every length from 0 to 8: the image the converter gets, byte for
// byte, as laid out independently of the compiler.
TEST(Bin_Image_Golden, FullConfigurationMatchesByteForByte) {
  const char* root = std::getenv("SUITE_TEST_DATA");
  const std::filesystem::path data = std::filesystem::path(root != nullptr ? root : ".") / "data";
  const std::filesystem::path folder = data / "full_configuration";
  const auto image =
      Compile_Bin(folder / "ParGen.xml", folder / "CAN_Rec_Frames.xml", folder / "CAN_Send_Frames.xml");
  ASSERT_TRUE(image.ok()) << image.error().message;
  std::ifstream golden_file(data / "full_configuration_bank1.bin", std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration. A golden file
  // that can't be opened yields no bytes and fails the size check below, before the loop indexes
  // anything.
  const Bytes golden((std::istreambuf_iterator<char>(golden_file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(golden.size(), kBinImageSize);
  for (std::size_t at = 0; at < golden.size(); ++at) {
    // The casts make a mismatch print as numbers rather than characters, and ASSERT stops at the
    // first differing byte.
    ASSERT_EQ(int((*image)[at]), int(golden[at])) << "first difference at file offset " << at;
  }
}

}  // namespace
}  // namespace marlith
