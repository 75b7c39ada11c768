#pragma once
// How the frame windows show the two lists: the table's columns (header and
// hint texts, initial widths, cell editors) and the conversion between a
// list and the window's table of cells.
#include <array>

#include "marlith/model/frame_lists.h"
#include "marlith/model/table_helpers.h"
#include "marlith/texts/text_table.h"

namespace marlith::ui {

enum class Cell_Editor { None, Free_Text, Pick_List, Check_Box };

struct Column_Description {
  int header_text;    // text index of the header cell
  int hint_text;      // text index of the header hint, -1 for none
  int initial_width;  // pixels
  Cell_Editor editor;
};

inline constexpr int kReceiveColumns = 7;   // column 0 and six data columns
inline constexpr int kTransmitColumns = 9;  // column 0 and eight data columns

extern const std::array<Column_Description, kReceiveColumns> kReceiveColumnDescriptions;
extern const std::array<Column_Description, kTransmitColumns> kTransmitColumnDescriptions;

// Entries of the CAN_Type pick list.
inline constexpr std::array<std::string_view, 2> kCanTypeTexts = {kCanType11, kCanType29};

// A table of 31 rows: headers from the text table, row numbers 1..30 in
// column 0, the list in the data rows. The transmit table marks its
// check-box columns.
Cell_Table Make_Frame_Table(const Receive_List& list, const Text_Table& texts);
Cell_Table Make_Frame_Table(const Transmit_List& list, const Text_Table& texts);

// The data rows of a frame table back as a list.
Receive_List Receive_List_From_Table(const Cell_Table& table);
Transmit_List Transmit_List_From_Table(const Cell_Table& table);

}  // namespace marlith::ui
