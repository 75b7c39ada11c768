/*
 * Row editing, row copy and paste, and Enter-key navigation on a Cell_Table, whose texts lie row
 * after row in one flat vector. The row operations start at column 1 and refuse row 0, so the
 * header and the row-number column stay as they are. Paste takes two calls: Check_Paste_Row says
 * whether to paste, ask or show an error, and Apply_Paste_Row then writes the cells. Copy_Row
 * leaves one entry per data column, and both paste steps compare the clipboard's size with that
 * count.
 */
#include "marlith/model/table_helpers.h"

#include <algorithm>
#include <stdexcept>

#include "marlith/model/trim.h"
#include "marlith/texts/text_ids.h"

namespace marlith {

// Negative counts become 0 before the vectors are sized from them. Check-box columns outside the
// table are dropped silently.
Cell_Table::Cell_Table(int row_count, int column_count, std::vector<int> check_box_columns)
    : row_count_(std::max(row_count, 0)),
      column_count_(std::max(column_count, 0)),
      cells_(static_cast<std::size_t>(row_count_) * static_cast<std::size_t>(column_count_)),
      check_box_(static_cast<std::size_t>(column_count_), false) {
  for (int column : check_box_columns) {
    if (column >= 0 && column < column_count_) check_box_[static_cast<std::size_t>(column)] = true;
  }
}

std::string& Cell_Table::At(int row, int column) {
  if (row < 0 || row >= row_count_ || column < 0 || column >= column_count_) {
    throw std::out_of_range("Cell_Table::At");
  }
  // With 9 columns, row 2, column 3 is element 2 * 9 + 3 = 21.
  return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(column_count_) +
                static_cast<std::size_t>(column)];
}

const std::string& Cell_Table::At(int row, int column) const {
  // The cast is sound because the other overload changes nothing itself; the result goes out as
  // const again.
  return const_cast<Cell_Table*>(this)->At(row, column);
}

bool Cell_Table::Is_Check_Box_Column(int column) const {
  return column >= 0 && column < column_count_ && check_box_[static_cast<std::size_t>(column)];
}

bool Cell_Table::Row_Used(int row) const {
  for (int column = 1; column < column_count_; ++column) {
    if (!Is_Check_Box_Column(column) && !Trim_Blanks(At(row, column)).empty()) return true;
  }
  return false;
}

namespace {

bool Is_Data_Row(const Cell_Table& table, int row) { return row >= 1 && row < table.Row_Count(); }

void Move_Row(Cell_Table& table, int from, int to) {
  for (int column = 1; column < table.Column_Count(); ++column) table.At(to, column) = table.At(from, column);
}

void Blank_Row(Cell_Table& table, int row) {
  for (int column = 1; column < table.Column_Count(); ++column) table.At(row, column).clear();
}

}  // namespace

void Delete_Row(Cell_Table& table, int row) {
  if (!Is_Data_Row(table, row)) return;
  // Must run upwards, so that each row is read before it is overwritten: with 5 rows, deleting row
  // 2 copies 3 to 2, then 4 to 3, and blanks 4.
  for (int k = row; k < table.Row_Count() - 1; ++k) Move_Row(table, k + 1, k);
  Blank_Row(table, table.Row_Count() - 1);
}

void Insert_Row(Cell_Table& table, int row) {
  if (!Is_Data_Row(table, row)) return;
  // Must run downwards for the same reason; upwards, row r would be copied into every row below
  // it.
  for (int k = table.Row_Count() - 2; k >= row; --k) Move_Row(table, k, k + 1);
  Blank_Row(table, row);
}

void Copy_Row(const Cell_Table& table, int row, Row_Clipboard& clipboard) {
  // A refused row leaves the earlier clipboard content in place.
  if (!Is_Data_Row(table, row)) return;
  clipboard.clear();
  for (int column = 1; column < table.Column_Count(); ++column) clipboard.push_back(table.At(row, column));
}

Paste_Outcome Check_Paste_Row(const Cell_Table& table, int row, bool copied,
                              const Row_Clipboard& clipboard) {
  if (!copied) return Paste_Outcome::Error_Not_Copied;
  if (clipboard.size() != static_cast<std::size_t>(std::max(table.Column_Count() - 1, 0))) {
    return Paste_Outcome::Error_Clipboard;
  }
  // A row outside the data rows also yields Paste; Apply_Paste_Row then ignores it.
  if (Is_Data_Row(table, row) && table.Row_Used(row)) return Paste_Outcome::Ask_Overwrite;
  return Paste_Outcome::Paste;
}

int Paste_Outcome_Text(Paste_Outcome outcome) {
  switch (outcome) {
    case Paste_Outcome::Ask_Overwrite: return text::kPasteOverwrite;
    case Paste_Outcome::Error_Clipboard: return text::kPasteInvalidCopy;
    case Paste_Outcome::Error_Not_Copied: return text::kPasteNothingCopied;
    case Paste_Outcome::Paste: break;
  }
  return -1;
}

void Apply_Paste_Row(Cell_Table& table, int row, const Row_Clipboard& clipboard) {
  if (!Is_Data_Row(table, row)) return;
  if (clipboard.size() != static_cast<std::size_t>(table.Column_Count() - 1)) return;
  for (int column = 1; column < table.Column_Count(); ++column) {
    table.At(row, column) = clipboard[static_cast<std::size_t>(column - 1)];
  }
}

Enter_Move Enter_Next_Cell(const Cell_Table& table, Cell_Position current, int key, bool enabled) {
  if (!enabled || key != kEnterKey) return {current, false};
  Cell_Position next = current;
  // In the header or the fixed column, Enter is consumed but the cell stays where it is.
  if (current.column >= 1 && current.row >= 1) {
    if (current.column < table.Column_Count() - 1) {
      next.column = current.column + 1;
    } else {
      next.column = 1;
      next.row = current.row < table.Row_Count() - 1 ? current.row + 1 : 1;
    }
  }
  return {next, true};
}

bool Auto_Size_Column_Applies(bool double_click_auto_size, int row) {
  return double_click_auto_size && row == 0;
}

}  // namespace marlith
