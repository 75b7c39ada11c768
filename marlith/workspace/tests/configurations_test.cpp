/*
 * Runs the configuration operations on real folders below a temporary directory and checks three
 * things: the message returned, what is on the disk, and what the workspace state says.
 * Configurations prepares an empty Dir_Projects, Create adds a table of names, and Manage adds one
 * active configuration and one that is a link to a folder outside. Messages are compared in full
 * with the default texts, so a changed wording fails here as well.
 */
#include <gtest/gtest.h>

#include "marlith/workspace/configurations.h"
#include "common/testing/temp_folder.h"

namespace marlith {
namespace {

class Configurations : public common::testing_support::Temp_Folder_Test {
 protected:
  void SetUp() override {
    // The base class's set-up goes first, because the workspace folders are placed below its dir_.
    common::testing_support::Temp_Folder_Test::SetUp();
    Set_Workspace_Folders(state_, dir_);
    // Create_Configuration makes the configuration's folder with a call that creates one level
    // only, so its parent has to be there already.
    std::filesystem::create_directories(state_.Dir_Projects);
  }
  Workspace_State state_;
};

struct Create_Case {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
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
  // The folder and the file each occupy a name that a case below asks for. They are made for every
  // case, so the other cases also run beside them.
  std::filesystem::create_directories(state_.Dir_Projects / "Existing");
  Write(state_.Dir_Projects / "AFile", "x");
  Make_Active(state_, "Existing");
  // Taken after "Existing" became active: a refusal must leave that one active, not merely leave
  // the state empty.
  const Workspace_State before = state_;
  Text_Table english;
  english.Load_Default_Texts();

  const std::optional<Name_Refusal> refused = Create_Configuration(state_, c.folder);
  // Success is turned into an empty string, so one comparison covers both the cases that pass and
  // those that are refused.
  EXPECT_EQ(refused ? Refusal_Message(*refused, english) : std::string(), c.message);
  if (refused) {
    EXPECT_EQ(state_.Path_Project, before.Path_Project);
    EXPECT_EQ(state_.Name_Project, before.Name_Project);
    return;
  }
  EXPECT_TRUE(std::filesystem::is_directory(state_.Dir_Projects / c.folder / "bin"));
  EXPECT_EQ(state_.Name_Project, c.folder);
  EXPECT_EQ(state_.Path_Project, state_.Dir_Projects / c.folder);
  // One of the file paths stands for the rest: it shows that they moved to the new folder along
  // with the name.
  EXPECT_EQ(state_.File_CAN_Send_Frames, state_.Dir_Projects / c.folder / "CAN_Send_Frames.xml");
}

// The two first lines differ only in the capital of "Project": a blank name has a text of its own.
// Both end with the line break that Refusal_Message puts before the reason.
const std::string kInvalid = "Error! Name project is not valid\n";
const std::string kEmpty = "Error! Name Project is not valid\n";

// "Exists" has neither reason nor value, so its message is a single line. "AFile" and the
// 300-letter name pass the name check and fail at the disk, so their second line is the system's
// own wording; common file systems take at most 255 bytes a name.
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
  // The folder does not exist yet, which must simply give false.
  EXPECT_FALSE(Holds_Configuration(folder));
  std::filesystem::create_directories(folder / "bin");
  Write(folder / "notes.txt", "x");
  EXPECT_FALSE(Holds_Configuration(folder));
  const Configuration_Files files = Configuration_Files_In(folder);
  for (const std::filesystem::path& file : {files.pargen, files.receive, files.transmit}) {
    SCOPED_TRACE(file.filename().string());
    // An empty file is enough: the test is for presence, not for content.
    Write(file, "");
    EXPECT_TRUE(Holds_Configuration(folder));
    // Removed again, so that each of the three files is shown to suffice alone.
    std::filesystem::remove(file);
  }
  // A link that leads nowhere still holds the name.
  std::filesystem::create_symlink(dir_ / "nowhere", files.transmit);
  EXPECT_TRUE(Holds_Configuration(folder));
}

// Delete, rename and copy work inside Dir_Projects only: a configuration
// that is a link to a folder elsewhere loses its link, never what it leads
// to, and names are checked as New checks them.
class Manage : public Configurations {
 protected:
  void SetUp() override {
    Configurations::SetUp();
    texts_.Load_Default_Texts();
    std::filesystem::create_directories(state_.Dir_Projects / "Line 1" / "bin");
    Write(state_.Dir_Projects / "Line 1" / "ParGen.xml", "<Par_Gen/>");
    Write(state_.Dir_Projects / "Line 1" / "Last_Update.xml", "<Last_Update/>");
    std::filesystem::create_directories(dir_ / "elsewhere");
    Write(dir_ / "elsewhere" / "ParGen.xml", "<Par_Gen>outside</Par_Gen>");
    std::filesystem::create_directory_symlink(dir_ / "elsewhere", state_.Dir_Projects / "Linked");
    Make_Active(state_, "Line 1");
  }
  Text_Table texts_;
};

TEST_F(Manage, DeleteRemovesTheFolderAndNothingElse) {
  EXPECT_EQ(Delete_Configuration(state_, "Linked", texts_), std::nullopt);
  // exists follows links, and the folder behind this one is still there, so false means that the
  // link itself is gone.
  EXPECT_FALSE(std::filesystem::exists(state_.Dir_Projects / "Linked"));
  EXPECT_EQ(Read(dir_ / "elsewhere" / "ParGen.xml"), "<Par_Gen>outside</Par_Gen>");
  // Deleting another configuration leaves the active one alone.
  EXPECT_EQ(state_.Path_Project, state_.Dir_Projects / "Line 1");

  // Let through, this name would delete the folder that Dir_Projects lies in.
  EXPECT_EQ(Delete_Configuration(state_, "..", texts_),
            "The configuration .. could not be deleted: Error! Name project is not valid\n\"..\" is a reserved name.");
  EXPECT_TRUE(std::filesystem::exists(state_.Dir_Projects));

  // The active one deleted, none is active and none is remembered.
  EXPECT_EQ(Delete_Configuration(state_, "Line 1", texts_), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(state_.Dir_Projects / "Line 1"));
  EXPECT_FALSE(Is_Active(state_));
  EXPECT_EQ(state_.Name_Project, "");
}

TEST_F(Manage, RenameChecksTheNameAndTheActiveOneFollows) {
  // A link to a folder occupies its name like a real folder. A refused new name is reported in the
  // words the New dialog would use, without the sentence about a failed rename.
  EXPECT_EQ(Rename_Configuration(state_, "Line 1", "Linked", texts_),
            "Error! Name project is not valid because directory already exists");
  EXPECT_EQ(Rename_Configuration(state_, "Line 1", "Line/2", texts_),
            "Error! Name project is not valid\nThe name may not hold the character \"/\".");
  EXPECT_EQ(Rename_Configuration(state_, "Line 1", "   ", texts_),
            "Error! Name Project is not valid\nThe name is empty or made of blanks only.");
  // After three refusals the source is still in place under its old name.
  EXPECT_TRUE(std::filesystem::exists(state_.Dir_Projects / "Line 1" / "ParGen.xml"));

  EXPECT_EQ(Rename_Configuration(state_, "Line 1", "Line 2", texts_), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(state_.Dir_Projects / "Line 1"));
  EXPECT_EQ(Read(state_.Dir_Projects / "Line 2" / "ParGen.xml"), "<Par_Gen/>");
  EXPECT_EQ(state_.Name_Project, "Line 2");
  // The file paths must follow too, or later reads and writes would go to the old folder.
  EXPECT_EQ(state_.File_ParGen, state_.Dir_Projects / "Line 2" / "ParGen.xml");

  // A linked configuration is renamed as a link; what it leads to stays.
  EXPECT_EQ(Rename_Configuration(state_, "Linked", "Linked 2", texts_), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(state_.Dir_Projects / "Linked 2"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "elsewhere" / "ParGen.xml"));
  // Renaming a configuration that is not active leaves the active one alone.
  EXPECT_EQ(state_.Name_Project, "Line 2");
}

TEST_F(Manage, CopyMakesANewConfigurationWithoutTheLastUpdate) {
  EXPECT_EQ(Copy_Configuration(state_, "Line 1", "Linked", texts_),
            "Error! Name project is not valid because directory already exists");
  EXPECT_EQ(Copy_Configuration(state_, "Line 1", "Line 1 copy", texts_), std::nullopt);
  const std::filesystem::path copy = state_.Dir_Projects / "Line 1 copy";
  EXPECT_EQ(Read(copy / "ParGen.xml"), "<Par_Gen/>");
  EXPECT_TRUE(std::filesystem::is_directory(copy / "bin"));
  EXPECT_FALSE(std::filesystem::exists(copy / "Last_Update.xml"));
  // The record is left out of the copy, not moved away from the source.
  EXPECT_TRUE(std::filesystem::exists(state_.Dir_Projects / "Line 1" / "Last_Update.xml"));
  // Unlike creating, copying does not make the new configuration active.
  EXPECT_EQ(state_.Name_Project, "Line 1");

  // A linked configuration's contents are copied into a folder of its own.
  EXPECT_EQ(Copy_Configuration(state_, "Linked", "Local", texts_), std::nullopt);
  EXPECT_FALSE(std::filesystem::is_symlink(state_.Dir_Projects / "Local"));
  EXPECT_EQ(Read(state_.Dir_Projects / "Local" / "ParGen.xml"), "<Par_Gen>outside</Par_Gen>");
  // Still the one file from the set-up: nothing was written through the link into the folder
  // outside.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "elsewhere"), {}), 1);

  // "Gone" is a valid name, so the name checks pass and the failure comes from listing the missing
  // source.
  const std::optional<std::string> missing = Copy_Configuration(state_, "Gone", "New", texts_);
  ASSERT_TRUE(missing.has_value());
  // The end of the message is the system's wording, so only its start is compared; rfind from
  // position 0 can match nowhere else.
  EXPECT_EQ(missing->rfind("The configuration Gone could not be copied: ", 0), 0u) << *missing;
  EXPECT_FALSE(std::filesystem::exists(state_.Dir_Projects / "New"));
}

TEST_F(Configurations, ListingKeepsFoldersOnlySortedWithoutCase) {
  for (const char* name : {"beta", "Alpha", "gamma", "alpha", "Beta2"}) {
    std::filesystem::create_directories(state_.Dir_Projects / name);
  }
  Write(state_.Dir_Projects / "a_file", "x");
  // What a crash left of replacing a configuration folder is none.
  std::filesystem::create_directories(state_.Dir_Projects / ".beta.tmp-Ab3xYz");
  // "Alpha" and "alpha" are equal when folded, yet their order is fixed, so the list does not
  // depend on the order in which the disk gives the entries. "beta" comes before "Beta2" as the
  // shorter of two names that begin alike. The test needs a file system that tells letter case
  // apart.
  const std::vector<std::string> expected = {"Alpha", "alpha", "beta", "Beta2", "gamma"};
  EXPECT_EQ(Load_Existing_Configuration(state_.Dir_Projects), expected);
  EXPECT_TRUE(Load_Existing_Configuration(dir_ / "nowhere").empty());
}

TEST(Search_Open_Conf, ExactMatchFirstThenFolded) {
  // The first two entries differ only in case: "Alpha" must find its exact match at 1, while
  // "alpha" has none and takes the first folded one at 0. In the last entry only the "t" can be
  // folded, so a "T" there still matches, but the byte pair \xC3\x89 is not taken for \xC3\xA9.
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
  // No configuration is active yet, so the first entry is selected.
  EXPECT_EQ(Open_Preselection(list, Active_Folder_Name(state_)), 0);
  // The name differs from the entry "Demo" in case only, and the folded search still finds it at
  // 1.
  Make_Active(state_, "DEMO");
  EXPECT_EQ(Open_Preselection(list, Active_Folder_Name(state_)), 1);
  EXPECT_EQ(Open_Preselection({}, "Demo"), -1);
}

TEST_F(Configurations, OpenChoiceActivatesOrClears) {
  // No folder "Demo" was made: the choice is taken without looking at the disk.
  Apply_Open_Choice(state_, "Demo");
  EXPECT_EQ(state_.Path_Project, state_.Dir_Projects / "Demo");
  EXPECT_EQ(state_.File_ParGen, state_.Dir_Projects / "Demo" / "ParGen.xml");
  Apply_Open_Choice(state_, "");
  EXPECT_FALSE(Is_Active(state_));
  EXPECT_EQ(state_.Name_Project, "");
  // With none active the file paths are empty as well, so none still points into the configuration
  // that was left.
  EXPECT_TRUE(state_.File_ParGen.empty());
}

}  // namespace
}  // namespace marlith
