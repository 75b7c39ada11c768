/*
 * Checks the DBC export against stored frame lists: the text that Render_Dbc makes, the refusals
 * of Write_Dbc and the file name that Dbc_File_Name completes. The expected blocks are exact text,
 * spaces and line ends included, so a change of format in the writer has to be made here too.
 */
#include "marlith/dbc/dbc_export.h"

#include <gtest/gtest.h>

#include "common/testing/temp_folder.h"
#include "marlith/dbc/dbc_names.h"
#include "marlith/testing/english_texts.h"

namespace marlith {
namespace {

namespace fs = std::filesystem;
using common::testing_support::Temp_Folder_Test;

using testing_support::English;

const fs::path kLine = fs::path(DBC_TEST_DATA) / "line";

// A failed export is reported here and gives an empty string, so the caller's searches fail
// instead of reading a missing value.
std::string Render_Line(std::string_view node = kDefaultDbcNode) {
  const auto text = Render_Dbc(kLine / "CAN_Rec_Frames.xml", kLine / "CAN_Send_Frames.xml", node, English());
  EXPECT_TRUE(text.ok()) << text.error().message;
  return text.ok() ? *text : std::string();
}

// Each message: its identifier (bit 31 for 29-bit), name, length, sender,
// and one signal per byte named after the PROFIBUS byte it lands in.
TEST(Dbc_Export, MessagesAndSignalsFollowTheImagesPlacement) {
  // Signal numbers run on through a list: receive messages of 8, 4 and 2 bytes take PB_IN_0 to 7,
  // 8 to 11 and 12 to 13. For a 29-bit frame bit 31 is added: 0x18FF0001 is written as 0x98FF0001,
  // which is 2566848513.
  const std::string text = Render_Line();
  EXPECT_NE(text.find("\nBU_: Converter\n"), std::string::npos);
  for (const char* block : {
           "BO_ 385 Drive_status: 8 Vector__XXX\n SG_ PB_IN_0 : 0|8@1+ (1,0) [0|255] \"\" Converter\n",
           " SG_ PB_IN_7 : 56|8@1+ (1,0) [0|255] \"\" Converter\n\n",
           // The mnemonic is no DBC name: the identifier names it, the
           // mnemonic stays as its comment.
           "BO_ 2566848513 RX_18FF0001: 4 Vector__XXX\n SG_ PB_IN_8 : 0|8@1+",
           // A name already taken is numbered.
           "BO_ 291 Drive_status_2: 2 Vector__XXX\n SG_ PB_IN_12 : 0|8@1+ (1,0) [0|255] \"\" Converter\n"
           " SG_ PB_IN_13 : 8|8@1+ (1,0) [0|255] \"\" Converter\n\n",
           // The transmit area starts again at 0.
           "BO_ 513 Set_point: 3 Converter\n SG_ PB_OUT_0 : 0|8@1+ (1,0) [0|255] \"\" Vector__XXX\n",
           "BO_ 2565799952 TX_18EF0010: 2 Converter\n SG_ PB_OUT_3 : 0|8@1+",
           "CM_ BO_ 2566848513 \"Temperatures & \\\"levels\\\"\";\n",
           "BA_DEF_ BO_  \"GenMsgCycleTime\" INT 0 100000000;\n",
           "BA_ \"GenMsgCycleTime\" BO_ 2565799952 100;\n",
       }) {
    EXPECT_NE(text.find(block), std::string::npos) << block;
  }
  // Only frames sent on their timer have a cycle time.
  EXPECT_EQ(text.find("BA_ \"GenMsgCycleTime\" BO_ 513"), std::string::npos);
  // The chosen node replaces the default as the sender.
  EXPECT_NE(Render_Line("PLC_Gateway").find("BO_ 513 Set_point: 3 PLC_Gateway\n"), std::string::npos);
}

class Dbc_Refusals : public Temp_Folder_Test {};

TEST_F(Dbc_Refusals, NodesThatAreNoNameAndListsTheCheckRefusesWriteNothing) {
  // One reason each: empty, a leading digit, a space, a keyword, the name that stands for no node,
  // a letter outside ASCII and 33 characters.
  for (const char* node :
       {"", "1st", "Con verter", "BO_", "Vector__XXX", "Ünit", "A_name_of_thirty_three_characters"}) {
    const common::Status written =
        Write_Dbc(File("out.dbc"), kLine / "CAN_Rec_Frames.xml", kLine / "CAN_Send_Frames.xml", node, English());
    ASSERT_FALSE(written.ok()) << node;
    EXPECT_NE(written.error().message.find("cannot name a node"), std::string::npos) << written.error().message;
  }
  // Dim 9 is one above the largest length.
  const fs::path bad =
      Write("CAN_Send_Frames.xml",
            "<Transmit_Frames><row COBID=\"1\" CAN_Type=\"2.0A (11 bits)\" Dim=\"9\" SWAP=\"0\" OnChange=\"Y\" "
            "OnTimer=\"N\" Time=\"\" Mnemonic=\"\"/></Transmit_Frames>");
  // The test never creates none.xml, yet the error expected is the transmit list's, so a missing
  // receive list must not be reported in its place.
  const common::Status written = Write_Dbc(File("out.dbc"), File("none.xml"), bad, kDefaultDbcNode, English());
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message, "\"" + bad.string() + "\": Error row 1!! Dimension must be between 1 and 8");
  // Both loops of refusals aim at this same path, so one check at the end covers the bad nodes as
  // well as the bad list.
  EXPECT_FALSE(fs::exists(File("out.dbc")));
}

// Case is ignored, and only the end of the last path part counts: neither "Line1.dbc.txt" nor a
// folder called "p.dbc" saves the name from getting the extension.
TEST(Dbc_File_Name, AddsTheExtensionWhenTheNameLacksIt) {
  EXPECT_EQ(Dbc_File_Name("/p/Line1"), fs::path("/p/Line1.dbc"));
  EXPECT_EQ(Dbc_File_Name("/p/Line1.DBC"), fs::path("/p/Line1.DBC"));
  EXPECT_EQ(Dbc_File_Name("/p/Line1.dbc.txt"), fs::path("/p/Line1.dbc.txt.dbc"));
  EXPECT_EQ(Dbc_File_Name("/p.dbc/x"), fs::path("/p.dbc/x.dbc"));
}

}  // namespace
}  // namespace marlith
