/*
 * Describes the columns of the receive and transmit tables and converts between a frame list and a
 * table of cells. Both directions use the same layout: row 0 holds the headers, column 0 the row
 * numbers, and list entry r - 1 sits in row r. Two templates do the work for both lists; the
 * public functions only supply the column array or the frame reader.
 */
#include "marlith/ui/editors/frame_columns.h"

#include <span>
#include <string>
#include <vector>

namespace marlith::ui {

namespace {

template <typename List, std::size_t C>
Cell_Table Table_Of(const List& list, const std::array<Column_Description, C>& columns, const Text_Table& texts) {
  std::vector<int> check_boxes;
  for (std::size_t c = 0; c < C; ++c) {
    if (columns[c].editor == Cell_Editor::Check_Box) check_boxes.push_back(static_cast<int>(c));
  }
  Cell_Table table(kFrameRows + 1, static_cast<int>(C), check_boxes);
  for (std::size_t c = 0; c < C; ++c) table.At(0, static_cast<int>(c)) = texts[columns[c].header_text];
  for (int r = 1; r <= kFrameRows; ++r) {
    table.At(r, 0) = std::to_string(r);
    const std::vector<std::string> cells = Frame_Cells(list[static_cast<std::size_t>(r - 1)]);
    // Cell c goes to column c + 1, so the first cell of list entry 0 lands at (1, 1). Frame_Cells
    // must give its cells in the order of the column array and at most C - 1 of them.
    for (std::size_t c = 0; c < cells.size(); ++c) table.At(r, static_cast<int>(c + 1)) = cells[c];
  }
  return table;
}

// Tolerates a table of another height: with 11 rows, entries 0 to 9 are filled and the rest stay
// value-initialised, while rows past kFrameRows are ignored. The row number in column 0 is not
// read back.
template <typename List, typename From_Cells>
List List_Of(const Cell_Table& table, From_Cells from_cells) {
  List list{};
  for (int r = 1; r < table.Row_Count() && r <= kFrameRows; ++r) {
    std::vector<std::string> cells;
    for (int c = 1; c < table.Column_Count(); ++c) cells.push_back(table.At(r, c));
    list[static_cast<std::size_t>(r - 1)] = from_cells(std::span<const std::string>(cells));
  }
  return list;
}

}  // namespace

// The position in the array is the table column, so reordering entries here also means reordering
// the cells of a frame. The widths add up to 1020 pixels, as do those of the transmit table.
const std::array<Column_Description, kReceiveColumns> kReceiveColumnDescriptions{{
    {1716, -1, 40, Cell_Editor::None},
    {1717, 1723, 90, Cell_Editor::Free_Text},
    {1718, 1724, 90, Cell_Editor::Pick_List},
    {1719, 1725, 90, Cell_Editor::Free_Text},
    {1720, 1726, 90, Cell_Editor::Free_Text},
    {1721, 1727, 90, Cell_Editor::Free_Text},
    {1722, 1728, 530, Cell_Editor::Free_Text},
}};

// Columns 5 and 6 are the check boxes, which Table_Of collects from here and passes to the
// Cell_Table.
const std::array<Column_Description, kTransmitColumns> kTransmitColumnDescriptions{{
    {1816, -1, 40, Cell_Editor::None},
    {1817, 1825, 90, Cell_Editor::Free_Text},
    {1818, 1826, 90, Cell_Editor::Pick_List},
    {1819, 1827, 90, Cell_Editor::Free_Text},
    {1820, 1828, 90, Cell_Editor::Free_Text},
    {1821, 1829, 65, Cell_Editor::Check_Box},
    {1822, 1830, 55, Cell_Editor::Check_Box},
    {1823, 1831, 70, Cell_Editor::Free_Text},
    {1824, 1832, 430, Cell_Editor::Free_Text},
}};

Cell_Table Make_Frame_Table(const Receive_List& list, const Text_Table& texts) {
  return Table_Of(list, kReceiveColumnDescriptions, texts);
}

Cell_Table Make_Frame_Table(const Transmit_List& list, const Text_Table& texts) {
  return Table_Of(list, kTransmitColumnDescriptions, texts);
}

Receive_List Receive_List_From_Table(const Cell_Table& table) {
  return List_Of<Receive_List>(table, &Receive_Frame_From_Cells);
}

Transmit_List Transmit_List_From_Table(const Cell_Table& table) {
  return List_Of<Transmit_List>(table, &Transmit_Frame_From_Cells);
}

}  // namespace marlith::ui
