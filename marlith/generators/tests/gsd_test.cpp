/*
 * Checks the path from the three XML files to a GSD text file: Load_GSD_Modules fills a
 * GSD_Layout, Render_GSD turns it into text and Write_GSD stores that text. Loading has three
 * outcomes, which the tests keep apart: an error, success with false when ParGen.xml is absent,
 * and success with true when there is a layout to write. Whole outputs are compared with golden
 * files, while smaller tests pin line format, length limits and the file name rule.
 */
#include "marlith/generators/gsd.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/testing/temp_folder.h"

namespace marlith {
namespace {

// Fixture that writes the inputs from plain values: a mapping text and two lists of frame lengths.
// Tests that need odd rows write the XML themselves.
class Gsd_Test : public common::testing_support::Temp_Folder_Test {
 protected:
  common::Result<bool> Load(GSD_Layout& layout) {
    return Load_GSD_Modules(File("ParGen.xml"), File("CAN_Rec_Frames.xml"), File("CAN_Send_Frames.xml"), layout);
  }
  void Mapping(const char* text) {
    Write("ParGen.xml", std::string("<Par_Gen><CAN_BAUDRATE>9</CAN_BAUDRATE><PROFIBUS_ID_Device>10</PROFIBUS_ID_Device>"
                                    "<PROFIBUS_GDS_CAN_Mapping>") +
                            text + "</PROFIBUS_GDS_CAN_Mapping></Par_Gen>");
  }
  static std::string Rows(const std::vector<int>& dims) {
    std::string rows;
    for (int dim : dims) rows += "<row COBID=\"1\" CAN_Type=\"2.0A (11 bits)\" Dim=\"" + std::to_string(dim) + "\"/>";
    return rows;
  }
  void Lists(const std::vector<int>& receive, const std::vector<int>& transmit) {
    Write("CAN_Rec_Frames.xml", "<Receive_Frames>" + Rows(receive) + "</Receive_Frames>");
    Write("CAN_Send_Frames.xml", "<Transmit_Frames>" + Rows(transmit) + "</Transmit_Frames>");
  }
  // Looks below SUITE_TEST_DATA, or below the working directory when the variable isn't set.
  static std::string Golden(const std::string& name) {
    const char* root = std::getenv("SUITE_TEST_DATA");
    return Read(std::filesystem::path(root != nullptr ? root : ".") / "data" / name);
  }
};

// One golden file with the mapping text and the frame lengths that must reproduce it.
struct Golden_Case {
  const char* golden;
  const char* mapping;
  std::vector<int> receive;
  std::vector<int> transmit;
};

void PrintTo(const Golden_Case& c, std::ostream* os) { *os << c.golden; }

class Gsd_Golden : public Gsd_Test, public ::testing::WithParamInterface<Golden_Case> {};

// Load must give both success and true before anything is written. The check for an empty golden
// text reports a missing file by name instead of as a long text difference.
TEST_P(Gsd_Golden, WholeFileMatchesByteForByte) {
  Mapping(GetParam().mapping);
  Lists(GetParam().receive, GetParam().transmit);
  GSD_Layout layout;
  const auto loaded = Load(layout);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  ASSERT_TRUE(*loaded);
  const std::string expected = Golden(GetParam().golden);
  ASSERT_FALSE(expected.empty()) << "golden file missing: " << GetParam().golden;
  ASSERT_TRUE(Write_GSD(File("out.gsd"), layout).ok());
  EXPECT_EQ(Read(File("out.gsd")), expected);
}

// The receive lengths without mapping add up to 130 in one case and exactly 128 in another, so
// they sit on both sides of that size. The " 1" of the latter is read as no mapping, because only
// the exact text "1" turns it on.
INSTANTIATE_TEST_SUITE_P(
    Cases, Gsd_Golden,
    ::testing::Values(Golden_Case{"mapping_true_8_4_2.gsd", "1", {8, 4}, {2}},
                      Golden_Case{"mapping_false_130_64.gsd", "0", {64, 64, 2}, {32, 32}},
                      Golden_Case{"mapping_false_exactly_128.gsd", " 1", {64, 64}, {}},
                      Golden_Case{"no_frames.gsd", "1", {}, {}},
                      Golden_Case{"mapping_true_module_10_and_above.gsd", "1", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                  {64, 12}}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so the extension is cut off.
      std::string name = info.param.golden;
      return name.substr(0, name.find('.'));
    });

TEST_F(Gsd_Test, EveryLineEndsWithCrLfAndBoxLinesCloseInColumn85) {
  const std::string text = Render_GSD(GSD_Layout{});
  // Must come first: with fewer than two characters, size() - 2 would wrap around and substr would
  // throw.
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  std::size_t start = 0;
  int line_number = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    // Has to stop the test, since npos + 2 wraps to 1 and the loop would start over near the
    // beginning.
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(start, end - start);
    ++line_number;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line_number;
    if (line_number >= 2 && line_number <= 21) {
      EXPECT_EQ(line.size(), 85u) << line_number << ": " << line;
      EXPECT_EQ(line.back(), '*') << line_number;
    }
    if (line_number == 9) {
      EXPECT_EQ(line.substr(0, 20), ";*           Tel. : ");
    }
    start = end + 2;
  }
}

// Receive frames become inputs and transmit frames outputs: {8, 4} gives an input length of 12 in
// 2 modules, {2} an output length of 2 in 1 module.
TEST_F(Gsd_Test, LayoutFollowsTheFilesAndTheMappingFlag) {
  Mapping("1");
  Lists({8, 4}, {2});
  GSD_Layout layout;
  // A leftover value, to show that loading replaces the list instead of adding to it.
  layout.Receive_Dims = {99};
  ASSERT_TRUE(Load(layout).ok());
  EXPECT_TRUE(layout.Mapping);
  EXPECT_EQ(layout.Receive_Dims, (std::vector<int>{8, 4}));
  EXPECT_EQ(layout.Transmit_Dims, (std::vector<int>{2}));
  EXPECT_EQ(layout.Input_Length, 12);
  EXPECT_EQ(layout.Output_Length, 2);
  EXPECT_EQ(layout.Input_Modules, 2);
  EXPECT_EQ(layout.Output_Modules, 1);

  // The layout still has Mapping set from the load above, so each text must actively clear it.
  for (const char* text : {" 1", "true", "1 "}) {
    Mapping(text);
    ASSERT_TRUE(Load(layout).ok());
    EXPECT_FALSE(layout.Mapping) << text;
  }
}

// An absent ParGen.xml is not an error: the load succeeds but returns false. Absent frame lists
// still return true, with no modules.
TEST_F(Gsd_Test, MissingParGenMeansNoGsdAndMissingListsMeanNoModules) {
  Lists({8}, {8});
  GSD_Layout layout;
  const auto without = Load(layout);
  ASSERT_TRUE(without.ok());
  EXPECT_FALSE(*without);

  std::filesystem::remove(File("CAN_Rec_Frames.xml"));
  std::filesystem::remove(File("CAN_Send_Frames.xml"));
  Mapping("1");
  const auto bare = Load(layout);
  ASSERT_TRUE(bare.ok());
  EXPECT_TRUE(*bare);
  EXPECT_TRUE(layout.Receive_Dims.empty());
  EXPECT_EQ(layout.Input_Modules + layout.Output_Modules, 0);
}

// A frame row whose Dim must be refused, and a name for the test.
struct Bad_Dim_Case {
  const char* name;
  const char* row;
};

void PrintTo(const Bad_Dim_Case& c, std::ostream* os) { *os << c.name; }

class Gsd_Bad_Dim : public Gsd_Test, public ::testing::WithParamInterface<Bad_Dim_Case> {};

// Lengths must be whole numbers from 1 to 64, with or without mapping. This is stricter than the
// binary image, where a missing Dim counts as 8. The valid row is row 1 and the comment isn't
// counted, so the bad one must be reported as row 2.
TEST_P(Gsd_Bad_Dim, IsRefusedNamingFileAndRow) {
  for (const char* mapping : {"1", "0"}) {
    Mapping(mapping);
    Write("CAN_Rec_Frames.xml", "<Receive_Frames>" + std::string("<row Dim=\"8\"/><!-- c -->") + GetParam().row +
                                    "</Receive_Frames>");
    GSD_Layout layout;
    const auto loaded = Load(layout);
    ASSERT_FALSE(loaded.ok()) << mapping;
    EXPECT_NE(loaded.error().message.find(File("CAN_Rec_Frames.xml").string()), std::string::npos);
    EXPECT_NE(loaded.error().message.find("row 2"), std::string::npos) << loaded.error().message;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Gsd_Bad_Dim,
                         ::testing::Values(Bad_Dim_Case{"missing", "<row COBID=\"1\"/>"},
                                           Bad_Dim_Case{"word", "<row Dim=\"eight\"/>"},
                                           Bad_Dim_Case{"zero", "<row Dim=\"0\"/>"},
                                           Bad_Dim_Case{"sixty_five", "<row Dim=\"65\"/>"},
                                           Bad_Dim_Case{"trailing_blank", "<row Dim=\"8 \"/>"}),
                         [](const auto& info) { return std::string(info.param.name); });

// 64 is the largest length allowed, and 0x10 is read as 16. In the module line the second byte is
// the length minus one, 0x3F for 64 and 0x0F for 16, and the last byte matches the port number.
TEST_F(Gsd_Test, SixtyFourAndHexDimsAreAccepted) {
  Mapping("1");
  Write("CAN_Send_Frames.xml", "<Transmit_Frames><row Dim=\"64\"/><row Dim=\"0x10\"/></Transmit_Frames>");
  GSD_Layout layout;
  ASSERT_TRUE(Load(layout).ok());
  EXPECT_EQ(layout.Transmit_Dims, (std::vector<int>{64, 16}));
  const std::string text = Render_GSD(layout);
  EXPECT_NE(text.find("Module=\"DO  (PORT1)    \" 0x82,0x3F,0x00,0x01\r\n1\r\nEndModule\r\n"), std::string::npos);
  EXPECT_NE(text.find("Module=\"DO  (PORT2)    \" 0x82,0x0F,0x00,0x02\r\n"), std::string::npos);
}

// The row is never closed, so the file isn't well-formed XML; the error must name that file even
// though ParGen.xml is good.
TEST_F(Gsd_Test, MalformedFileIsAnErrorAndNothingIsLoaded) {
  Mapping("1");
  Write("CAN_Send_Frames.xml", "<Transmit_Frames><row Dim=\"8\"></Transmit_Frames>");
  GSD_Layout layout;
  const auto loaded = Load(layout);
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.error().message.find(File("CAN_Send_Frames.xml").string()), std::string::npos);
}

// The old content must be gone completely, not just overwritten at the start. The folder `no`
// doesn't exist and isn't created, so the second write fails with the file named in the message.
TEST_F(Gsd_Test, WriteReplacesTheFileAndReportsFailure) {
  Write("x.gsd", "old");
  ASSERT_TRUE(Write_GSD(File("x.gsd"), GSD_Layout{}).ok());
  EXPECT_EQ(Read(File("x.gsd")), Render_GSD(GSD_Layout{}));
  const common::Status failed = Write_GSD(File("no/x.gsd"), GSD_Layout{});
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message.find("x.gsd"), std::string::npos);
}

// A file name as chosen and the name expected to be written.
struct Name_Case {
  const char* chosen;
  const char* written;
};

void PrintTo(const Name_Case& c, std::ostream* os) { *os << '"' << c.chosen << '"'; }

class Gsd_Name : public ::testing::TestWithParam<Name_Case> {};

// An empty `written`: refused, ".gsd" alone is no name.
TEST_P(Gsd_Name, GetsTheExtensionOnlyWhenTheFirstGsdIsNotAtTheEnd) {
  const std::optional<std::filesystem::path> written = GSD_File_Name(GetParam().chosen);
  if (std::string(GetParam().written).empty()) {
    EXPECT_EQ(written, std::nullopt);
  } else {
    EXPECT_EQ(written, std::filesystem::path(GetParam().written));
  }
}

// In "x.gsd.gsd" the first match is followed by more text, so a third extension is added. "..gsd"
// is accepted because a dot remains in front of the extension, while ".gsd" and ".GSD" leave
// nothing and are refused.
INSTANTIATE_TEST_SUITE_P(Cases, Gsd_Name,
                         ::testing::Values(Name_Case{"plant", "plant.gsd"}, Name_Case{"plant.gsd", "plant.gsd"},
                                           Name_Case{"PLANT.GSD", "PLANT.GSD"}, Name_Case{"x.Gsd", "x.Gsd"},
                                           Name_Case{"x.gsd.txt", "x.gsd.txt.gsd"},
                                           Name_Case{"x.gsd.gsd", "x.gsd.gsd.gsd"}, Name_Case{"x.gs", "x.gs.gsd"},
                                           Name_Case{"/home/u/out.gsd/plant.gsd", "/home/u/out.gsd/plant.gsd"},
                                           Name_Case{"/home/u/out.gsd/plant", "/home/u/out.gsd/plant.gsd"},
                                           Name_Case{".gsd", ""}, Name_Case{"/home/u/.GSD", ""},
                                           Name_Case{"/home/u/..gsd", "/home/u/..gsd"}),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

}  // namespace
}  // namespace marlith
