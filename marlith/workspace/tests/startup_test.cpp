/*
 * Runs the startup against a temporary folder and checks what it leaves behind: the workspace
 * folders, the state read from Marlith.xml, the loaded text table and the language files put in
 * place. What a start is meant to find is written to disk beforehand. The fixture holds one state
 * and one table per test, so a second start within a test begins with what the first one left, in
 * memory as well as on disk. Saving after a start shows what the next one would remember.
 */
#include <gtest/gtest.h>

#include "marlith/workspace/startup.h"
#include "common/testing/temp_folder.h"

namespace marlith {
namespace {

class Startup : public common::testing_support::Temp_Folder_Test {
 protected:
  // No shared language folder is given by default, so such a start has no installed files to copy.
  // The bin path is only passed on, not created here, and is expected back in executable_folder.
  Startup_Result Start(const std::filesystem::path& shared = {}) {
    return Run_Startup_In(state_, table_, dir_, dir_ / "bin", shared);
  }
  Workspace_State state_;
  Text_Table table_;
};

TEST_F(Startup, FirstStartInAnEmptyFolder) {
  const Startup_Result result = Start();
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "MASTER"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "PROJECTS"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "LANGUAGE"));
  EXPECT_FALSE(result.update_timer_enabled);
  EXPECT_EQ(state_.Last_IP_Address, "192.168.2.205");
  EXPECT_EQ(state_.Selected_Language, "English");
  // One check covers four flags, because a single one left on makes the whole expression true.
  EXPECT_FALSE(state_.Enable_Internet || state_.Enable_Update || state_.Enable_Jump_Field_Tables ||
               state_.Double_Click_Auto_Size);
  EXPECT_FALSE(Is_Active(state_));
  EXPECT_TRUE(state_.Last_Read_Back);
  EXPECT_EQ(state_.Title, "Velmora - Configurator SW52830 CAN / PROFIBUS Slave ");
  EXPECT_EQ(state_.SW_Code, "SW52830");
  // No language file was put in place for this start, so the table must hold its English texts
  // without one.
  EXPECT_EQ(table_[9], "None Configuration Opened ");
  EXPECT_EQ(table_[1922], "CHANGE");
  EXPECT_EQ((state_.executable_folder).generic_string(), (dir_ / "bin").generic_string());

  // Saving straight after the first start pins the defaults as bytes: the empty name becomes a
  // self-closing element, flags that are off become 0, and there is no lastport group because no
  // port was used.
  ASSERT_TRUE(Save_Setting(state_).ok());
  EXPECT_EQ(Read(dir_ / "Marlith.xml"),
            "<Conf_Settings><lastproj><projectname/></lastproj><lastipadd><ipaddress>192.168.2.205</ipaddress>"
            "</lastipadd><lastlang><language>English</language></lastlang><lastinternet>"
            "<enable_internet>0</enable_internet><enable_update>0</enable_update>"
            "<enable_jump_field_tables>0</enable_jump_field_tables><Double_Click_Auto_Size>0</Double_Click_Auto_Size>"
            "</lastinternet></Conf_Settings>");
}

TEST_F(Startup, RemembersAnExistingConfigurationAndTheLanguage) {
  std::filesystem::create_directories(dir_ / "PROJECTS" / "Plant A" / "bin");
  std::filesystem::create_directories(dir_ / "LANGUAGE");
  // The number in the key is the index in the table: STR0015 is checked as table_[15] below.
  Write(dir_ / "LANGUAGE" / "Italiano.lng", "STR0015 = Nuova Configurazione\n");
  Write(dir_ / "Marlith.xml",
        "<Conf_Settings><lastproj><projectname>Plant A</projectname></lastproj><lastlang><language>Italiano"
        "</language></lastlang><lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update>"
        "</lastinternet></Conf_Settings>");
  const Startup_Result result = Start();
  // Both enable_internet and enable_update are 1 here and the timer is on. In the next test only
  // enable_update is 1, and the timer stays off.
  EXPECT_TRUE(result.update_timer_enabled);
  EXPECT_TRUE(Is_Active(state_));
  EXPECT_EQ(state_.File_ParGen, dir_ / "PROJECTS" / "Plant A" / "ParGen.xml");
  EXPECT_EQ(state_.Selected_Language, "Italiano");
  EXPECT_EQ(table_[15], "Nuova Configurazione");
}

// Name and activity are separate. Gone is a plain folder name, so reading keeps it, but PROJECTS
// has no such folder and nothing becomes active. The save writes the name again, so one start
// without the folder does not forget it.
TEST_F(Startup, RememberedConfigurationWhoseFolderIsGone) {
  Write(dir_ / "Marlith.xml",
        "<Conf_Settings><lastproj><projectname>Gone</projectname></lastproj><lastlang><language></language>"
        "</lastlang><lastinternet><enable_update>1</enable_update></lastinternet></Conf_Settings>");
  const Startup_Result result = Start();
  EXPECT_FALSE(result.update_timer_enabled);
  EXPECT_FALSE(Is_Active(state_));
  EXPECT_TRUE(state_.File_ParGen.empty());
  EXPECT_EQ(state_.Name_Project, "Gone");
  // The reader accepts an empty language as it stands; the startup then replaces it with English,
  // and that is what the save below stores.
  EXPECT_EQ(state_.Selected_Language, "English");
  ASSERT_TRUE(Save_Setting(state_).ok());
  const std::string text = Read(dir_ / "Marlith.xml");
  EXPECT_NE(text.find("<projectname>Gone</projectname>"), std::string::npos);
  EXPECT_NE(text.find("<language>English</language>"), std::string::npos);
}

// A hand-edited settings file must not make a folder outside PROJECTS the
// active configuration, nor load a language file from outside LANGUAGE.
TEST_F(Startup, RememberedNamesNeverLeadOutOfTheirFolders) {
  const std::filesystem::path outside = dir_ / "outside";
  // The folder and the language file really exist, so a name that slipped through would take
  // effect here instead of merely failing on a missing path.
  std::filesystem::create_directories(outside);
  Write(outside / "Evil.lng", "STR001 = Hijacked\r\n");
  // The first name climbs out of PROJECTS, the absolute path would replace PROJECTS altogether
  // when joined to it, and the single dot stands for PROJECTS itself.
  for (const std::string& project : {std::string("../outside"), outside.string(), std::string(".")}) {
    SCOPED_TRACE(project);
    Write(dir_ / "Marlith.xml", "<Conf_Settings><lastproj><projectname>" + project +
                                    "</projectname></lastproj><lastlang><language>../outside/Evil</language>"
                                    "</lastlang></Conf_Settings>");
    Start();
    EXPECT_FALSE(Is_Active(state_));
    EXPECT_TRUE(state_.File_ParGen.empty());
    EXPECT_EQ(state_.Name_Project, "");
    EXPECT_EQ(state_.Selected_Language, "English");
    EXPECT_NE(table_[1], "Hijacked");
  }
}

TEST_F(Startup, NewLanguageFolderIsFilledWithoutOverwriting) {
  const std::filesystem::path shared = dir_ / "share" / "LANGUAGE";
  std::filesystem::create_directories(shared);
  Write(shared / "Deutsch.lng", "STR0015 = Neu\n");
  Write(shared / "English.lng", "STR0015 = shipped\n");
  // The parent folder data does not exist yet either, so the startup has to create the whole
  // chain.
  const std::filesystem::path workspace = dir_ / "data" / "marlith";
  Run_Startup_In(state_, table_, workspace, dir_ / "bin", shared);
  EXPECT_EQ(Read(workspace / "LANGUAGE" / "Deutsch.lng"), "STR0015 = Neu\n");
  // The copied English.lng is already loaded in the same start, so the copying has to happen
  // before the texts are read.
  EXPECT_EQ(table_[15], "shipped");

  // The user's edit survives the next start, and a shipped file the user
  // removed is not forced back.
  Write(workspace / "LANGUAGE" / "English.lng", "STR0015 = mine\n");
  std::filesystem::remove(workspace / "LANGUAGE" / "Deutsch.lng");
  // LANGUAGE still holds the edited English.lng and so is not empty. That is what keeps both files
  // as the user left them.
  Run_Startup_In(state_, table_, workspace, dir_ / "bin", shared);
  EXPECT_EQ(table_[15], "mine");
  EXPECT_FALSE(std::filesystem::exists(workspace / "LANGUAGE" / "Deutsch.lng"));
}

// A lone program carries its language files: an empty LANGUAGE folder, new or
// left empty, receives them byte for byte; the installed folder, when there
// is one with files, wins; a folder holding anything stays as it is.
TEST_F(Startup, EmptyLanguageFolderReceivesTheCarriedFiles) {
  // The byte order mark, the CRLF line ends and the two-byte character would all show a copy made
  // in text mode or with a change of encoding.
  const std::string bom_text = "\xEF\xBB\xBFSTR0015 = Neue Konfiguration\r\nSTR0009 = \xC2\xB6Keine \xC2\xB6\r\n";
  // The explicit length keeps the zero byte after BM, where a plain C string would end. The 9 is
  // made of the eight bytes written here and the closing zero of the literal itself.
  const std::string flag("BM\0\x01\xFF\r\n\x1A", 9);
  // The name is split into two literals because a hex escape takes in every hex digit that
  // follows, and the a of "ais" is one. The last two entries must not be written: one leads out of
  // LANGUAGE, the other has no name.
  const std::vector<Language_Seed_File> carried = {
      {"Deutsch.lng", bom_text}, {"Deutsch.bmp", flag}, {"Fran\xC3\xA7" "ais.lng", "STR0015 = x"},
      {"../escaped.lng", "STR0015 = y"}, {"", "nameless"}};
  const std::filesystem::path language = dir_ / "LANGUAGE";

  state_.Selected_Language = "Deutsch";
  Run_Startup_In(state_, table_, dir_, dir_ / "bin", {}, carried);
  EXPECT_EQ(Read(language / "Deutsch.lng"), bom_text);
  EXPECT_EQ(Read(language / "Deutsch.bmp"), flag);
  EXPECT_EQ(Read(language / "Fran\xC3\xA7" "ais.lng"), "STR0015 = x");
  // Joined to LANGUAGE, the name ../escaped.lng would land in dir_, so that is where to look.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "escaped.lng"));
  // Three of the five entries are valid. Counting them also catches a stray file under a name that
  // is not checked above.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(language), std::filesystem::directory_iterator()), 3);

  // A folder the user emptied is filled again; one with any file is not.
  for (const auto& entry : std::filesystem::directory_iterator(language)) std::filesystem::remove(entry.path());
  Write(language / "Mine.lng", "STR0015 = mine\n");
  Run_Startup_In(state_, table_, dir_, dir_ / "bin", {}, carried);
  EXPECT_FALSE(std::filesystem::exists(language / "Deutsch.lng"));
  std::filesystem::remove(language / "Mine.lng");
  Run_Startup_In(state_, table_, dir_, dir_ / "bin", {}, carried);
  EXPECT_EQ(Read(language / "Deutsch.lng"), bom_text);

  // An installed folder with files is copied instead; an empty one is not
  // enough and the carried files are written.
  const std::filesystem::path shared = dir_ / "share";
  std::filesystem::create_directories(shared);
  // Each case below gets a new workspace, because a LANGUAGE folder filled by an earlier start
  // would stop any further copying.
  const std::filesystem::path other = dir_ / "other";
  Run_Startup_In(state_, table_, other, dir_ / "bin", shared, carried);
  EXPECT_EQ(Read(other / "LANGUAGE" / "Deutsch.lng"), bom_text);
  Write(shared / "Italiano.lng", "STR0015 = Nuova\n");
  const std::filesystem::path third = dir_ / "third";
  Run_Startup_In(state_, table_, third, dir_ / "bin", shared, carried);
  EXPECT_EQ(Read(third / "LANGUAGE" / "Italiano.lng"), "STR0015 = Nuova\n");
  EXPECT_FALSE(std::filesystem::exists(third / "LANGUAGE" / "Deutsch.lng"));
}

TEST_F(Startup, PortableFolderKeepsTheWorkspaceBesideTheProgram) {
  // This call gets a single folder and no separate workspace, so the checks show that it took that
  // same folder as the root.
  const Startup_Result result = Run_Startup(state_, table_, dir_);
  EXPECT_FALSE(result.update_timer_enabled);
  EXPECT_EQ(state_.Dir_Program, dir_);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "PROJECTS"));
}

}  // namespace
}  // namespace marlith
