/*
 * Tests the language list against real files in a temporary folder. The Language_List fixture
 * creates empty files through Add, and the cases pass the folder through Create_Lang_List into the
 * paging functions, so listing and paging are tested together. The label and question tests load
 * the default texts, so their expected strings change with the built-in English table.
 */
#include <gtest/gtest.h>

#include "marlith/options/language_list.h"
#include "common/testing/temp_folder.h"

namespace marlith {
namespace {

class Language_List : public common::testing_support::Temp_Folder_Test {
 protected:
  // Only the names matter to the code under test, so the files are left empty.
  void Add(std::initializer_list<const char*> names) {
    for (const char* name : names) Write(dir_ / name, "");
  }
};

TEST_F(Language_List, PlainLngFilesSortedWithoutCase) {
  Add({"italiano.lng", "English.lng", "Deutsch.lng", "notes.txt", "Dansk.LNG", "flag.bmp"});
  // A folder with a matching name shows that the extension alone does not qualify an entry.
  // "Dansk.LNG" above does the same for letter case.
  std::filesystem::create_directories(dir_ / "Folder.lng");
  const std::vector<std::string> expected = {"Deutsch.lng", "English.lng", "italiano.lng"};
  EXPECT_EQ(Create_Lang_List(dir_), expected);
  // A folder that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(Create_Lang_List(dir_ / "missing").empty());
}

TEST_F(Language_List, SevenFilesMakeTwoPages) {
  Add({"A.lng", "B.lng", "C.lng", "D.lng", "E.lng", "F.lng", "G.lng"});
  const auto list = Create_Lang_List(dir_);
  const Lang_Page first = Update_Lang_Page(list, 1);
  EXPECT_EQ(first.pages, 2);
  EXPECT_FALSE(first.prev_visible);
  EXPECT_TRUE(first.next_visible);
  EXPECT_EQ(first.names, (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
  // Takes the page number from Turn_Lang_Page, as a click on Next would.
  const Lang_Page second = Update_Lang_Page(list, Turn_Lang_Page(1, first.pages, true));
  EXPECT_EQ(second.page, 2);
  EXPECT_TRUE(second.prev_visible);
  EXPECT_FALSE(second.next_visible);
  EXPECT_EQ(second.names, std::vector<std::string>{"G"});
  // Turning past either end leaves the page where it is.
  EXPECT_EQ(Turn_Lang_Page(2, 2, true), 2);
  EXPECT_EQ(Turn_Lang_Page(1, 2, false), 1);
  EXPECT_EQ(Lang_At_Slot(list, 2, 0), "G");
  // Slot 1 of page 2 is index 7, one past the last of the seven entries.
  EXPECT_EQ(Lang_At_Slot(list, 2, 1), "");

  Text_Table table;
  table.Load_Default_Texts();
  EXPECT_EQ(Lang_Page_Label(table, 2, 3), "Page 2 / 3");
}

// The boundary case: a full page must not open a second, empty one.
TEST_F(Language_List, SixFilesMakeOnePageWithoutButtons) {
  Add({"A.lng", "B.lng", "C.lng", "D.lng", "E.lng", "F.lng"});
  const Lang_Page page = Update_Lang_Page(Create_Lang_List(dir_), 1);
  EXPECT_EQ(page.pages, 1);
  EXPECT_FALSE(page.prev_visible);
  EXPECT_FALSE(page.next_visible);
  EXPECT_EQ(page.names.size(), 6u);
}

// The page number stays as passed in, even though there are no pages.
TEST_F(Language_List, NoFilesShowPageOneOfZero) {
  const Lang_Page page = Update_Lang_Page(Create_Lang_List(dir_), 1);
  EXPECT_EQ(page.pages, 0);
  EXPECT_TRUE(page.names.empty());
}

// The files are added one at a time between the expectations, so each step of the fallback is seen
// alone; the order matters.
TEST_F(Language_List, FlagFallsBackToTheCommonPicture) {
  EXPECT_TRUE(Flag_Picture(dir_, "Deutsch").empty());
  Add({"DefaultFlag.bmp"});
  EXPECT_EQ(Flag_Picture(dir_, "Deutsch"), dir_ / "DefaultFlag.bmp");
  Add({"Deutsch.bmp"});
  EXPECT_EQ(Flag_Picture(dir_, "Deutsch"), dir_ / "Deutsch.bmp");
}

TEST(Language_Question, JoinsTheTextsWithoutSeparators) {
  Text_Table table;
  table.Load_Default_Texts();
  EXPECT_EQ(Language_Change_Question(table, "English", "Deutsch"),
            "Do you want to change the Language from English to Deutsch?");
  EXPECT_EQ(Selected_Lang_Label(table, "English"), "Selected Language : English");
}

}  // namespace
}  // namespace marlith
