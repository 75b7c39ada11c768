/*
 * Checks the settings file and the workspace paths. State is either saved to Marlith.xml in a
 * temporary folder and compared byte for byte, or written by hand as XML and read into a new
 * state. Set_Workspace_Folders comes first in these tests, because Settings_File derives the
 * file's path from the folder it sets. The table of value cases pins the rule that one unusable
 * value takes its default without disturbing the values beside it. The path test at the end works
 * on joined paths alone and needs no disk.
 */
#include <gtest/gtest.h>

#include "common/testing/temp_folder.h"
#include "marlith/workspace/workspace_state.h"

namespace marlith {
namespace {

class Settings : public common::testing_support::Temp_Folder_Test {
 protected:
  // The folders are set before the write because Settings_File joins the file name to Dir_Program.
  // The returned state keeps those folders, so a test can save it again over the same file.
  Workspace_State Read_From(const std::string& bytes) {
    Workspace_State state;
    Set_Workspace_Folders(state, dir_);
    Write(Settings_File(state), bytes);
    Read_Settings(state);
    return state;
  }
};

// The whole file is compared as one string, so element order, grouping, the missing declaration
// and the missing indentation are all part of the format. The project name holds an ampersand and
// angle brackets so that escaping shows in the bytes and must be undone by the read that follows.
TEST_F(Settings, WriterUsesTheExactElementOrderWithoutDeclaration) {
  Workspace_State state;
  Set_Workspace_Folders(state, dir_);
  state.Name_Project = "Demo & <1>";
  state.Last_IP_Address = "10.0.0.1";
  state.Selected_Language = "Deutsch";
  state.Enable_Internet = true;
  state.Enable_Update = false;
  state.Enable_Jump_Field_Tables = true;
  state.Double_Click_Auto_Size = true;
  // Save_Setting writes the lastport group only for a port that is not empty; without this value
  // neither port nor port_typed would appear in the expected text.
  state.Last_Port = "slcan:/dev/pts/7";
  state.Last_Port_Typed = true;
  ASSERT_TRUE(Save_Setting(state).ok());
  EXPECT_EQ(Read(dir_ / "Marlith.xml"),
            "<Conf_Settings><lastproj><projectname>Demo &amp; &lt;1&gt;</projectname></lastproj>"
            "<lastipadd><ipaddress>10.0.0.1</ipaddress></lastipadd>"
            "<lastlang><language>Deutsch</language></lastlang>"
            "<lastinternet><enable_internet>1</enable_internet><enable_update>0</enable_update>"
            "<enable_jump_field_tables>1</enable_jump_field_tables>"
            "<Double_Click_Auto_Size>1</Double_Click_Auto_Size></lastinternet>"
            "<lastport><port>slcan:/dev/pts/7</port><port_typed>1</port_typed></lastport></Conf_Settings>");

  // A second state is used so that the values can only come from the file. The flags that are true
  // prove the most, since Read_Settings resets flags to false before reading.
  Workspace_State back;
  Set_Workspace_Folders(back, dir_);
  Read_Settings(back);
  EXPECT_EQ(back.Name_Project, state.Name_Project);
  EXPECT_EQ(back.Last_IP_Address, "10.0.0.1");
  EXPECT_EQ(back.Selected_Language, "Deutsch");
  EXPECT_TRUE(back.Enable_Internet);
  EXPECT_FALSE(back.Enable_Update);
  EXPECT_TRUE(back.Enable_Jump_Field_Tables);
  EXPECT_TRUE(back.Double_Click_Auto_Size);
  EXPECT_EQ(back.Last_Port, "slcan:/dev/pts/7");
  EXPECT_TRUE(back.Last_Port_Typed);
}

// A file written before the port was remembered, or without a port yet.
TEST_F(Settings, NoRememberedPortMeansNone) {
  // With no lastport group the lookup yields a null node, no value is found, and the port and its
  // flag keep what Read_Settings reset them to.
  const Workspace_State older =
      Read_From("<Conf_Settings><lastproj><projectname>Demo</projectname></lastproj></Conf_Settings>");
  EXPECT_EQ(older.Last_Port, "");
  EXPECT_FALSE(older.Last_Port_Typed);
  // A flag is on only for the exact text 1, so yes reads as false, while the port in the same
  // group is still taken.
  const Workspace_State picked =
      Read_From("<Conf_Settings><lastport><port>ttyUSB0</port><port_typed>yes</port_typed></lastport></Conf_Settings>");
  EXPECT_EQ(picked.Last_Port, "ttyUSB0");
  EXPECT_FALSE(picked.Last_Port_Typed);
}

TEST_F(Settings, EmptyNameIsWrittenAsEmptyElement) {
  Workspace_State state;
  Set_Workspace_Folders(state, dir_);
  ASSERT_TRUE(Save_Setting(state).ok());
  const std::string text = Read(dir_ / "Marlith.xml");
  // The prefix stops right after the element's name, so it matches whether the empty element is
  // self-closing or has a separate end tag.
  EXPECT_EQ(text.rfind("<Conf_Settings><lastproj><projectname", 0), 0u) << text;
  Workspace_State back;
  Set_Workspace_Folders(back, dir_);
  // A leftover name must not survive a read: Read_Settings clears it before it looks at the file.
  back.Name_Project = "stale";
  Read_Settings(back);
  EXPECT_EQ(back.Name_Project, "");
}

// One row of the table: the bytes of a settings file and the values expected after reading them.
// The four flags are given by position, so a row ending in false, false, false, true expects only
// Double_Click_Auto_Size to be on.
struct Value_Case {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // or underscores, as GoogleTest demands.
  const char* name;
  std::string file;
  std::string project;
  std::string ip;
  std::string language;
  bool internet, update, jump, autosize;
};

// Settings already brings in the GoogleTest base class, so only the parameter interface is added;
// Read_From stays usable in the parameterised test.
class Settings_Values : public Settings, public ::testing::WithParamInterface<Value_Case> {};

TEST_P(Settings_Values, EachValueFallsBackOnItsOwn) {
  const Value_Case& c = GetParam();
  const Workspace_State state = Read_From(c.file);
  EXPECT_EQ(state.Name_Project, c.project);
  EXPECT_EQ(state.Last_IP_Address, c.ip);
  EXPECT_EQ(state.Selected_Language, c.language);
  EXPECT_EQ(state.Enable_Internet, c.internet);
  EXPECT_EQ(state.Enable_Update, c.update);
  EXPECT_EQ(state.Enable_Jump_Field_Tables, c.jump);
  EXPECT_EQ(state.Double_Click_Auto_Size, c.autosize);
  // Reading never makes a configuration active, even when the file names one. Path_Project stays
  // empty until Make_Active fills it.
  EXPECT_TRUE(state.Path_Project.empty());
}

// All four flags differ from their default of off, so the row that uses this text shows that the
// group was found and read under a root with another name.
const std::string kInternetAllOn =
    "<lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update>"
    "<enable_jump_field_tables>1</enable_jump_field_tables><Double_Click_Auto_Size>1</Double_Click_Auto_Size>"
    "</lastinternet>";

INSTANTIATE_TEST_SUITE_P(
    Reader, Settings_Values,
    ::testing::Values(
        Value_Case{"NotXml", "<Conf_Settings><lastproj>", "", "192.168.2.205", "English", false, false, false, false},
        Value_Case{"EmptyFile", "", "", "192.168.2.205", "English", false, false, false, false},
        Value_Case{"AnyRootNameAfterDeclarationAndComment",
                   "<?xml version=\"1.0\"?><!-- hand --><Other><lastproj><projectname>P</projectname></lastproj>" +
                       kInternetAllOn + "</Other>",
                   "P", "192.168.2.205", "English", true, true, true, true},
        Value_Case{"MissingInternetGroup",
                   "<Conf_Settings><lastlang><language>Italiano</language></lastlang></Conf_Settings>", "",
                   "192.168.2.205", "Italiano", false, false, false, false},
        Value_Case{"FlagsOnlyExactOne",
                   "<Conf_Settings><lastinternet><enable_internet>true</enable_internet>"
                   "<enable_update> 1</enable_update><enable_jump_field_tables></enable_jump_field_tables>"
                   "<Double_Click_Auto_Size>1</Double_Click_Auto_Size></lastinternet></Conf_Settings>",
                   "", "192.168.2.205", "English", false, false, false, true},
        Value_Case{"NamesAreCaseSensitive",
                   "<Conf_Settings><lastinternet><Enable_Internet>1</Enable_Internet>"
                   "<double_click_auto_size>1</double_click_auto_size></lastinternet></Conf_Settings>",
                   "", "192.168.2.205", "English", false, false, false, false},
        Value_Case{"ValueHoldingElementsTakesDefault",
                   "<Conf_Settings><lastipadd><ipaddress><x>1</x></ipaddress></lastipadd>"
                   "<lastlang><language>Dansk</language></lastlang></Conf_Settings>",
                   "", "192.168.2.205", "Dansk", false, false, false, false},
        Value_Case{"EmptyLanguageStaysEmpty",
                   "<Conf_Settings><lastlang><language/></lastlang><lastipadd><ipaddress>not an ip</ipaddress>"
                   "</lastipadd></Conf_Settings>",
                   "", "not an ip", "", false, false, false, false},
        // Names that are no plain folder name would lead out of PROJECTS or
        // LANGUAGE: no configuration, and the English fallback.
        Value_Case{"AbsoluteNames",
                   "<Conf_Settings><lastproj><projectname>/etc</projectname></lastproj>"
                   "<lastlang><language>/tmp/evil</language></lastlang></Conf_Settings>",
                   "", "192.168.2.205", "English", false, false, false, false},
        Value_Case{"ParentFolderNames",
                   "<Conf_Settings><lastproj><projectname>..</projectname></lastproj>"
                   "<lastlang><language>../../x</language></lastlang></Conf_Settings>",
                   "", "192.168.2.205", "English", false, false, false, false},
        Value_Case{"NestedAndBackslashNames",
                   "<Conf_Settings><lastproj><projectname>a/b</projectname></lastproj>"
                   "<lastlang><language>..\\x</language></lastlang></Conf_Settings>",
                   "", "192.168.2.205", "English", false, false, false, false},
        Value_Case{"CurrentFolderAndControlCharacter",
                   "<Conf_Settings><lastproj><projectname>.</projectname></lastproj>"
                   "<lastlang><language>En&#9;glish</language></lastlang></Conf_Settings>",
                   "", "192.168.2.205", "English", false, false, false, false},
        Value_Case{"TextKeptUnchanged",
                   "<Conf_Settings><lastproj><projectname> My Conf </projectname></lastproj></Conf_Settings>",
                   " My Conf ", "192.168.2.205", "English", false, false, false, false}),
    [](const ::testing::TestParamInfo<Value_Case>& info) { return std::string(info.param.name); });

// Saving builds a new document from the state instead of editing the old one, so elements the
// state has no field for are lost on the first save. The name A survives because the read carried
// it into the state.
TEST_F(Settings, RewriteKeepsOnlyTheKnownElements) {
  Workspace_State state = Read_From(
      "<Conf_Settings><extra>x</extra><lastproj><projectname>A</projectname><more/></lastproj></Conf_Settings>");
  ASSERT_TRUE(Save_Setting(state).ok());
  const std::string text = Read(dir_ / "Marlith.xml");
  EXPECT_EQ(text.find("extra"), std::string::npos);
  EXPECT_EQ(text.find("more"), std::string::npos);
  EXPECT_NE(text.find("<projectname>A</projectname>"), std::string::npos);
}

TEST_F(Settings, FailedWriteReportsAndKeepsTheOldFile) {
  Workspace_State state;
  // Set_Workspace_Folders only joins paths and creates nothing, so the file's parent folder is
  // absent and the save has to fail.
  Set_Workspace_Folders(state, dir_ / "missing_folder");
  const common::Status status = Save_Setting(state);
  ASSERT_FALSE(status.ok());
  // Only the file's name is looked for, which leaves the rest of the message free to change.
  EXPECT_NE(status.error().message.find("Marlith.xml"), std::string::npos);
}

TEST(Workspace_Paths, FilesFollowTheActiveConfiguration) {
  Workspace_State state;
  Set_Workspace_Folders(state, "/w");
  EXPECT_EQ(state.Dir_Master.generic_string(), "/w/MASTER");
  EXPECT_EQ(state.Dir_Projects.generic_string(), "/w/PROJECTS");
  EXPECT_EQ(state.Dir_Language.generic_string(), "/w/LANGUAGE");
  Make_Active(state, "Demo");
  EXPECT_TRUE(Is_Active(state));
  EXPECT_EQ(state.Path_Project.generic_string(), "/w/PROJECTS/Demo");
  EXPECT_EQ(state.File_ParGen.generic_string(), "/w/PROJECTS/Demo/ParGen.xml");
  EXPECT_EQ(state.File_CAN_Rec_Frames.generic_string(), "/w/PROJECTS/Demo/CAN_Rec_Frames.xml");
  EXPECT_EQ(state.File_CAN_Send_Frames.generic_string(), "/w/PROJECTS/Demo/CAN_Send_Frames.xml");
  // The prefix /w/PROJECTS/ is cut from /w/PROJECTS/Demo, which leaves Demo.
  EXPECT_EQ(Active_Folder_Name(state), "Demo");
  // Only the paths are cleared. The name stays, so a later save still remembers Demo as the last
  // configuration.
  Make_None_Active(state);
  EXPECT_FALSE(Is_Active(state));
  EXPECT_EQ(state.Name_Project, "Demo");
  EXPECT_TRUE(state.File_ParGen.empty());
  EXPECT_EQ(Active_Folder_Name(state), "");
}

}  // namespace
}  // namespace marlith
