/*
 * Exercises the editing operations on a frame table: deleting, inserting, copying and pasting
 * rows, moving with Enter, and the condition for sizing a column. Row 0 is the header and column 0
 * the row number, so data starts at row 1 and column 1. Pasting takes three calls in order:
 * Copy_Row fills the clipboard, Check_Paste_Row judges the target, and Apply_Paste_Row writes it.
 */
#include "marlith/model/table_helpers.h"

#include <gtest/gtest.h>

namespace marlith {
namespace {

// A frame-sized table: 31 rows, 8 data columns, 5 and 6 check boxes. Every
// data cell of row r holds "r.c".
Cell_Table Full_Table() {
  Cell_Table table(31, 9, {5, 6});
  for (int c = 0; c < 9; ++c) table.At(0, c) = "H" + std::to_string(c);
  for (int r = 1; r < 31; ++r) {
    table.At(r, 0) = std::to_string(r);
    for (int c = 1; c < 9; ++c) table.At(r, c) = std::to_string(r) + "." + std::to_string(c);
  }
  return table;
}

// The bar after each cell keeps blank cells and cell borders visible, so one comparison covers a
// whole row.
std::string Row_Text(const Cell_Table& table, int row) {
  std::string text;
  for (int c = 0; c < table.Column_Count(); ++c) text += table.At(row, c) + "|";
  return text;
}

bool Data_Blank(const Cell_Table& table, int row) {
  // Starts at 1 because column 0 keeps the row number. Check boxes must be empty as well, so an N
  // would not pass as blank.
  for (int c = 1; c < table.Column_Count(); ++c) {
    if (!table.At(row, c).empty()) return false;
  }
  return true;
}

// Only data cells move: row 2 becomes row 1 and row 30 becomes row 29, while column 0 keeps its
// numbers. Deleting row 30 has nothing to move up and just blanks it, and deleting row 0 leaves
// the header as it was.
TEST(Delete_Row, MovesLaterRowsUpAndBlanksTheLast) {
  Cell_Table table = Full_Table();
  Delete_Row(table, 1);
  EXPECT_EQ(table.At(1, 1), "2.1");
  EXPECT_EQ(table.At(29, 8), "30.8");
  EXPECT_TRUE(Data_Blank(table, 30));
  EXPECT_EQ(table.At(1, 0), "1");
  EXPECT_EQ(table.At(30, 0), "30");
  EXPECT_EQ(table.At(0, 1), "H1");

  Cell_Table last = Full_Table();
  Delete_Row(last, 30);
  EXPECT_TRUE(Data_Blank(last, 30));
  EXPECT_EQ(last.At(29, 1), "29.1");

  Cell_Table header = Full_Table();
  Delete_Row(header, 0);
  EXPECT_EQ(Row_Text(header, 0), Row_Text(Full_Table(), 0));
}

// The mirror of deleting: the old row 29 ends up in row 30, and the old row 30 is gone. Inserting
// at row 30 loses that row and moves nothing.
TEST(Insert_Row, MovesRowsDownAndLosesTheLast) {
  Cell_Table table = Full_Table();
  Insert_Row(table, 1);
  EXPECT_TRUE(Data_Blank(table, 1));
  EXPECT_EQ(table.At(2, 1), "1.1");
  EXPECT_EQ(table.At(30, 8), "29.8");
  EXPECT_EQ(table.At(30, 0), "30");

  Cell_Table last = Full_Table();
  Insert_Row(last, 30);
  EXPECT_TRUE(Data_Blank(last, 30));
  EXPECT_EQ(last.At(29, 1), "29.1");
}

struct Paste_Case {
  const char* name;
  bool copied;
  // A paste needs as many cells as the table has data columns, here 8.
  std::size_t clipboard_size;
  std::vector<std::pair<int, const char*>> target_cells;  // the target row's content
  Paste_Outcome outcome;
  // Number of the text to show, or -1 when there is none.
  int text;
};

void PrintTo(const Paste_Case& c, std::ostream* os) { *os << c.name; }

class Paste_Row : public ::testing::TestWithParam<Paste_Case> {};

TEST_P(Paste_Row, TellsTheWindowWhatToDo) {
  Cell_Table table(31, 9, {5, 6});
  for (const auto& [column, text] : GetParam().target_cells) table.At(4, column) = text;
  const Row_Clipboard clipboard(GetParam().clipboard_size, "x");
  const Paste_Outcome outcome = Check_Paste_Row(table, 4, GetParam().copied, clipboard);
  EXPECT_EQ(outcome, GetParam().outcome);
  EXPECT_EQ(Paste_Outcome_Text(outcome), GetParam().text);
}

// A row that was not copied is refused with 1502 although its 8 cells fit. A target with only
// blanks or check boxes is pasted over without asking, while a Mnemonic alone leads to question
// 1500.
INSTANTIATE_TEST_SUITE_P(
    Cases, Paste_Row,
    ::testing::Values(
        Paste_Case{"not_copied_in_this_showing", false, 8, {}, Paste_Outcome::Error_Not_Copied, 1502},
        Paste_Case{"clipboard_of_the_other_table", true, 6, {}, Paste_Outcome::Error_Clipboard, 1501},
        Paste_Case{"blank_target", true, 8, {}, Paste_Outcome::Paste, -1},
        Paste_Case{"only_check_boxes", true, 8, {{5, "Y"}, {6, "N"}}, Paste_Outcome::Paste, -1},
        Paste_Case{"only_blanks", true, 8, {{1, "  "}, {8, "\t"}}, Paste_Outcome::Paste, -1},
        Paste_Case{"only_mnemonic", true, 8, {{8, "pump"}}, Paste_Outcome::Ask_Overwrite, 1500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Paste_Row, CopyOfABlankRowBlanksTheTargetCheckBoxesIncluded) {
  Cell_Table table = Full_Table();
  // The leftover cell shows that Copy_Row replaces the clipboard: appending would give 9 cells,
  // not 8.
  Row_Clipboard clipboard{"stale"};
  for (int c = 1; c < 9; ++c) table.At(7, c).clear();
  Copy_Row(table, 7, clipboard);
  ASSERT_EQ(clipboard.size(), 8u);
  EXPECT_EQ(Check_Paste_Row(table, 2, true, clipboard), Paste_Outcome::Ask_Overwrite);
  // Applied although the outcome was Ask_Overwrite, so asking is left to the caller. Blank cells
  // are pasted too: row 2 loses its texts and check boxes but keeps its number.
  Apply_Paste_Row(table, 2, clipboard);
  EXPECT_TRUE(Data_Blank(table, 2));
  EXPECT_EQ(table.At(2, 0), "2");

  Copy_Row(table, 3, clipboard);
  EXPECT_EQ(clipboard.front(), "3.1");
  Apply_Paste_Row(table, 9, clipboard);
  EXPECT_EQ(Row_Text(table, 9), "9|3.1|3.2|3.3|3.4|3.5|3.6|3.7|3.8|");
}

struct Enter_Case {
  Cell_Position from;
  int key;
  bool enabled;
  Cell_Position to;
  bool consumed;
};

void PrintTo(const Enter_Case& c, std::ostream* os) {
  *os << "(" << c.from.row << "," << c.from.column << ") key " << c.key << (c.enabled ? " on" : " off");
}

class Enter_Next_Cell_Test : public ::testing::TestWithParam<Enter_Case> {};

// Enter goes one cell right, from column 8 to column 1 of the next row, and from the last cell
// {30, 8} back to {1, 1}. On the header or in the number column the key is consumed but the cell
// stays. With the setting off, or for another key, the cell stays and the key is not consumed.
TEST_P(Enter_Next_Cell_Test, MovesAlongRowsAndWraps) {
  const Cell_Table table(31, 9);
  const Enter_Move move = Enter_Next_Cell(table, GetParam().from, GetParam().key, GetParam().enabled);
  EXPECT_EQ(move.cell, GetParam().to);
  EXPECT_EQ(move.consumed, GetParam().consumed);
}

// The cases have no names and are numbered by position, so inserting one renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, Enter_Next_Cell_Test,
                         ::testing::Values(Enter_Case{{1, 1}, 13, true, {1, 2}, true},
                                           Enter_Case{{5, 8}, 13, true, {6, 1}, true},
                                           Enter_Case{{30, 8}, 13, true, {1, 1}, true},
                                           Enter_Case{{30, 8}, 13, false, {30, 8}, false},
                                           Enter_Case{{3, 3}, 'a', true, {3, 3}, false},
                                           Enter_Case{{0, 3}, 13, true, {0, 3}, true},
                                           Enter_Case{{3, 0}, 13, true, {3, 0}, true}),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

// Both conditions are needed: each of the last two lines breaks just one of them.
TEST(Auto_Size_Column, OnlyOnTheHeaderWithTheSettingOn) {
  EXPECT_TRUE(Auto_Size_Column_Applies(true, 0));
  EXPECT_FALSE(Auto_Size_Column_Applies(true, 1));
  EXPECT_FALSE(Auto_Size_Column_Applies(false, 0));
}

}  // namespace
}  // namespace marlith
