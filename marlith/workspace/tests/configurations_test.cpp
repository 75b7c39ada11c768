#include <gtest/gtest.h>

#include "marlith/workspace/configurations.h"
#include "common/testing/temp_folder.h"

namespace marlith {
namespace {

class Configurations : public common::testing_support::Temp_Folder_Test {
 protected:
  void SetUp() override {
    common::testing_support::Temp_Folder_Test::SetUp();
    Set_Workspace_Folders(state_, dir_);
    std::filesystem::create_directories(state_.Dir_Projects);
  }
  Workspace_State state_;
};

struct Create_Case {
  const char* name;
  std::string folder;
  // The message shown, in English; empty when the folder is made.
  std::string message;
};

class Create : public Configurations, public ::testing::WithParamInterface<Create_Case> {};

// Every refusal says why: which character, which reserved name, or the
// system's reason.
TEST_P(Create, ChecksTheNameInOrderAndSaysWhy) {
  const Create_Case& c = GetParam();
  std::filesystem::create_directories(state_.Dir_Projects / "Existing");
  Write(state_.Dir_Projects / "AFile", "x");
  Make_Active(state_, "Existing");
  const Workspace_State before = state_;
  Text_Table english;
  english.Load_Default_Texts();

  const std::optional<Name_Refusal> refused = Create_Configuration(state_, c.folder);
  EXPECT_EQ(refused ? Refusal_Message(*refused, english) : std::string(), c.message);
  if (refused) {
    EXPECT_EQ(state_.Path_Project, before.Path_Project);
    EXPECT_EQ(state_.Name_Project, before.Name_Project);
    return;
  }
  EXPECT_TRUE(std::filesystem::is_directory(state_.Dir_Projects / c.folder / "bin"));
  EXPECT_EQ(state_.Name_Project, c.folder);
  EXPECT_EQ(state_.Path_Project, state_.Dir_Projects / c.folder);
  EXPECT_EQ(state_.File_CAN_Send_Frames, state_.Dir_Projects / c.folder / "CAN_Send_Frames.xml");
}

const std::string kInvalid = "Error! Name project is not valid\n";
const std::string kEmpty = "Error! Name Project is not valid\n";

INSTANTIATE_TEST_SUITE_P(
    Names, Create,
    ::testing::Values(Create_Case{"Plain", "Plant 7", ""}, Create_Case{"TrailingBlankKept", "Plant ", ""},
                      Create_Case{"LeadingBlankKept", " Plant", ""}, Create_Case{"NonAscii", "Anlage \xC3\x9C", ""},
                      Create_Case{"Empty", "", kEmpty + "The name is empty or made of blanks only."},
                      Create_Case{"Blanks", "   ", kEmpty + "The name is empty or made of blanks only."},
                      Create_Case{"Slash", "Line4/B", kInvalid + "The name may not hold the character \"/\"."},
                      Create_Case{"Backslash", "a\\b", kInvalid + "The name may not hold the character \"\\\"."},
                      Create_Case{"Control", "a\tb", kInvalid + "The name may not hold the character U+0009."},
                      Create_Case{"Newline", "a\n", kInvalid + "The name may not hold the character U+000A."},
                      Create_Case{"Exists", "Existing",
                                  "Error! Name project is not valid because directory already exists"},
                      Create_Case{"Dot", ".", kInvalid + "\".\" is a reserved name."},
                      Create_Case{"DotDot", "..", kInvalid + "\"..\" is a reserved name."},
                      Create_Case{"FileOfThatName", "AFile", kInvalid + "File exists"},
                      Create_Case{"TooLong", std::string(300, 'n'), kInvalid + "File name too long"}),
    [](const ::testing::TestParamInfo<Create_Case>& info) { return std::string(info.param.name); });

TEST_F(Configurations, AFolderHoldsAConfigurationWhenAnyOfItsFilesIsThere) {
  const std::filesystem::path folder = dir_ / "Line";
  EXPECT_FALSE(Holds_Configuration(folder));
  std::filesystem::create_directories(folder / "bin");
  Write(folder / "notes.txt", "x");
  EXPECT_FALSE(Holds_Configuration(folder));
  const Configuration_Files files = Configuration_Files_In(folder);
  for (const std::filesystem::path& file : {files.pargen, files.receive, files.transmit}) {
    SCOPED_TRACE(file.filename().string());
    Write(file, "");
    EXPECT_TRUE(Holds_Configuration(folder));
    std::filesystem::remove(file);
  }
  // A link that leads nowhere still holds the name.
  std::filesystem::create_symlink(dir_ / "nowhere", files.transmit);
  EXPECT_TRUE(Holds_Configuration(folder));
}

TEST_F(Configurations, ListingKeepsFoldersOnlySortedWithoutCase) {
  for (const char* name : {"beta", "Alpha", "gamma", "alpha", "Beta2"}) {
    std::filesystem::create_directories(state_.Dir_Projects / name);
  }
  Write(state_.Dir_Projects / "a_file", "x");
  // What a crash left of replacing a configuration folder is none.
  std::filesystem::create_directories(state_.Dir_Projects / ".beta.tmp-Ab3xYz");
  const std::vector<std::string> expected = {"Alpha", "alpha", "beta", "Beta2", "gamma"};
  EXPECT_EQ(Load_Existing_Configuration(state_.Dir_Projects), expected);
  EXPECT_TRUE(Load_Existing_Configuration(dir_ / "nowhere").empty());
}

TEST(Search_Open_Conf, ExactMatchFirstThenFolded) {
  const std::vector<std::string> list = {"ALPHA", "Alpha", "beta", "\xC3\xA9t\xC3\xA9"};
  struct {
    const char* name;
    int index;
  } cases[] = {{"Alpha", 1}, {"ALPHA", 0}, {"alpha", 0}, {"BETA", 2}, {"gamma", -1},
               {"", -1},     {"\xC3\xA9T\xC3\xA9", 3}, {"\xC3\x89t\xC3\xA9", -1}};
  for (const auto& c : cases) EXPECT_EQ(Search_Open_Conf(list, c.name), c.index) << c.name;
}

TEST_F(Configurations, OpenPreselectsTheActiveFolderElseTheFirst) {
  const std::vector<std::string> list = {"Alpha", "Demo"};
  EXPECT_EQ(Open_Preselection(list, state_), 0);
  Make_Active(state_, "DEMO");
  EXPECT_EQ(Open_Preselection(list, state_), 1);
  EXPECT_EQ(Open_Preselection({}, state_), -1);
}

TEST_F(Configurations, OpenChoiceActivatesOrClears) {
  Apply_Open_Choice(state_, "Demo");
  EXPECT_EQ(state_.Path_Project, state_.Dir_Projects / "Demo");
  EXPECT_EQ(state_.File_ParGen, state_.Dir_Projects / "Demo" / "ParGen.xml");
  Apply_Open_Choice(state_, "");
  EXPECT_FALSE(Is_Active(state_));
  EXPECT_EQ(state_.Name_Project, "");
  EXPECT_TRUE(state_.File_ParGen.empty());
}

}  // namespace
}  // namespace marlith
