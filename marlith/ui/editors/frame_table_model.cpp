/*
 * Presents a Cell_Table to Qt's views with its header row and number column split off, so model
 * indexes run one behind table coordinates. Cell_Of and Index_Of convert between the two. Views
 * read through data and headerData and write through setData; the owner replaces the whole table
 * with Reset or alters it in place with Edit. Each of these paths signals the change, since the
 * views redraw only what they are told about.
 */
#include "marlith/ui/editors/frame_table_model.h"

#include <QColor>

#include "marlith/model/trim.h"
#include "marlith/ui/window_texts.h"

namespace marlith::ui {

namespace {

constexpr int kCobidColumn = 1;

// Plain yields an invalid colour, which data() takes to mean no background of its own.
QColor Group_Colour(Column_Group group) {
  switch (group) {
    case Column_Group::Identifier: return QColor(0xE3, 0xEE, 0xFB);
    case Column_Group::Swap: return QColor(0xFD, 0xF3, 0xD0);
    case Column_Group::Timing: return QColor(0xE2, 0xF4, 0xE2);
    case Column_Group::Plain: break;
  }
  return {};
}

}  // namespace

Frame_Table_Model::Frame_Table_Model(std::span<const Column_Description> columns,
                                     std::span<const Column_Group> groups, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns), groups_(groups) {
  std::vector<int> check_boxes;
  for (std::size_t column = 0; column < columns_.size(); ++column) {
    if (columns_[column].editor == Cell_Editor::Check_Box) check_boxes.push_back(static_cast<int>(column));
  }
  // The table exists from the start with its full shape, so a view may ask for counts and cells
  // before the first Reset.
  table_.emplace(kFrameRows + 1, static_cast<int>(columns_.size()), std::move(check_boxes));
}

void Frame_Table_Model::Reset(Cell_Table table) {
  beginResetModel();
  table_ = std::move(table);
  endResetModel();
}

// The signal covers the data cells only and announces no change of shape: `change` must keep the
// row and column counts, and header texts go through Set_Header.
void Frame_Table_Model::Edit(const std::function<void(Cell_Table&)>& change) {
  change(*table_);
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void Frame_Table_Model::Set_Header(int column, const std::string& text) {
  table_->At(0, column) = text;
  // Column 0 has no section in the model, so a new text there is stored without a signal.
  if (column >= 1) emit headerDataChanged(Qt::Horizontal, column - 1, column - 1);
}

void Frame_Table_Model::Set_Hints(const QStringList& hints) {
  hints_ = hints;
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Expects a table column, not a model column; anything out of range counts as a cell without an
// editor.
Cell_Editor Frame_Table_Model::Editor(int column) const {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return Cell_Editor::None;
  return columns_[static_cast<std::size_t>(column)].editor;
}

// Model index (0, 0) is table cell (1, 1), the first cell that holds data.
Cell_Position Frame_Table_Model::Cell_Of(const QModelIndex& index) {
  if (!index.isValid()) return {};
  return {index.row() + 1, index.column() + 1};
}

// A cell in row 0 or column 0 gives -1 here, for which index() returns an invalid index.
QModelIndex Frame_Table_Model::Index_Of(Cell_Position cell) const { return index(cell.row - 1, cell.column - 1); }

int Frame_Table_Model::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_->Row_Count() - 1;
}

int Frame_Table_Model::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_->Column_Count() - 1;
}

QVariant Frame_Table_Model::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Cell_Position cell = Cell_Of(index);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return To_Q(table_->At(cell.row, cell.column));
    case Qt::BackgroundRole: {
      const auto group = static_cast<std::size_t>(cell.column);
      // Groups are looked up by table column, so entry 0 belongs to the row numbers; columns
      // beyond the end of the list stay uncoloured.
      if (group < groups_.size()) {
        const QColor colour = Group_Colour(groups_[group]);
        if (colour.isValid()) return colour;
      }
      return {};
    }
    case Qt::ForegroundRole:
      // The column colours are light whatever the desktop's palette.
      if (data(index, Qt::BackgroundRole).isValid()) return QColor(Qt::black);
      return {};
    case Qt::TextAlignmentRole:
      if (Editor(cell.column) == Cell_Editor::Check_Box) return int(Qt::AlignCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

// A COB-ID typed into a blank cell starts a new row and lets new_row_defaults_ fill in the others.
// Blank to "201" does so; "201" to "202" changes just that cell, and blank to spaces does not
// count as a new row.
bool Frame_Table_Model::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  const Cell_Position cell = Cell_Of(index);
  std::string& text = table_->At(cell.row, cell.column);
  // Has to be worked out before the assignment below, because `text` refers to the cell itself and
  // the old content is gone afterwards.
  const bool new_row = cell.column == kCobidColumn && Trim_Blanks(text).empty();
  text = From_Q(value.toString());
  if (new_row && !Trim_Blanks(text).empty() && new_row_defaults_) {
    new_row_defaults_(*table_, cell.row);
    // The defaults may have touched any cell of the row, so the whole row is announced.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
  }
  emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags Frame_Table_Model::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const Cell_Editor editor = Editor(Cell_Of(index).column);
  // Check-box cells are left out, so the view opens no editor on them; the delegate toggles them
  // through setData, which does not ask for this flag.
  if (editor == Cell_Editor::Free_Text || editor == Cell_Editor::Pick_List) flags |= Qt::ItemIsEditable;
  return flags;
}

QVariant Frame_Table_Model::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return To_Q(table_->At(0, section + 1));
    // Only the header cells of the data columns carry a hint.
    if (role == Qt::ToolTipRole && section < hints_.size()) return hints_.at(section);
    return {};
  }
  if (section < 0 || section >= rowCount()) return {};
  // Section 0 reads table cell (1, 0), the number of the first data row.
  if (role == Qt::DisplayRole) return To_Q(table_->At(section + 1, 0));
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return {};
}

}  // namespace marlith::ui
