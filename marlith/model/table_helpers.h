#pragma once
// Row operations shared by the frame tables, on a plain table of texts: row 0
// is the header, column 0 the fixed row-number column; no operation here
// touches either.
#include <string>
#include <vector>

namespace marlith {

class Cell_Table {
 public:
  // `check_box_columns` are left out when deciding whether a row is in use.
  Cell_Table(int row_count, int column_count, std::vector<int> check_box_columns = {});

  int Row_Count() const { return row_count_; }
  int Column_Count() const { return column_count_; }
  // Out-of-range cells are a programming error (checked with at()).
  std::string& At(int row, int column);
  const std::string& At(int row, int column) const;
  bool Is_Check_Box_Column(int column) const;
  // True when a data cell of the row, check-box cells left out, is not blank
  // after trimming.
  bool Row_Used(int row) const;

  bool operator==(const Cell_Table& other) const = default;

 private:
  int row_count_;
  int column_count_;
  std::vector<std::string> cells_;
  std::vector<bool> check_box_;
};

// The one copied row of the program, shared by both frame tables.
using Row_Clipboard = std::vector<std::string>;

// Rows below r move up one place; the last row becomes blank. Rows outside
// the data rows are ignored.
void Delete_Row(Cell_Table& table, int row);

// Rows from r down move one place; the last row's content is lost and row r
// becomes blank.
void Insert_Row(Cell_Table& table, int row);

// Replaces the clipboard with the texts of the row's data cells.
void Copy_Row(const Cell_Table& table, int row, Row_Clipboard& clipboard);

enum class Paste_Outcome {
  Paste,             // paste at once
  Ask_Overwrite,     // ask text 1500; paste only on Yes
  Error_Not_Copied,  // show text 1502
  Error_Clipboard,   // show text 1501
};

// First step of Paste Row: what the window must do before Apply_Paste_Row.
Paste_Outcome Check_Paste_Row(const Cell_Table& table, int row, bool copied,
                              const Row_Clipboard& clipboard);

// Text index of the question or error of an outcome; -1 for Paste.
int Paste_Outcome_Text(Paste_Outcome outcome);

// Second step: the row's data cells take the clipboard's entries, check-box
// cells included. Does nothing when the clipboard does not fit the table.
void Apply_Paste_Row(Cell_Table& table, int row, const Row_Clipboard& clipboard);

struct Cell_Position {
  int row = 0;
  int column = 0;
  friend bool operator==(const Cell_Position&, const Cell_Position&) = default;
};

struct Enter_Move {
  Cell_Position cell;  // the current cell after the key
  bool consumed;       // false: the key goes on to the table unchanged
};

inline constexpr int kEnterKey = 13;

// Enter moves along the row, then to column 1 of the next row, and from the
// last data row back to row 1; only when `enabled` (Enable_Jump_Field_Tables).
Enter_Move Enter_Next_Cell(const Cell_Table& table, Cell_Position current, int key, bool enabled);

// Whether a double click fits the column width: only with
// Double_Click_Auto_Size on and on the header row.
bool Auto_Size_Column_Applies(bool double_click_auto_size, int row);

}  // namespace marlith
