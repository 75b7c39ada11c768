#pragma once
// The frame tables' model over the core's Cell_Table. Table row 0 is the
// header, column 0 the row numbers; the view shows them as its header row and
// its fixed row-number column.
#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>

#include "marlith/model/table_helpers.h"
#include "marlith/ui/editors/frame_columns.h"

namespace marlith::ui {

// Columns that belong together share a background colour.
enum class Column_Group { Identifier, Swap, Timing, Plain };

class Frame_Table_Model : public QAbstractTableModel {
  Q_OBJECT

 public:
  // `columns` and `groups` describe table columns 0..C.
  Frame_Table_Model(std::span<const Column_Description> columns, std::span<const Column_Group> groups,
                    QObject* parent = nullptr);

  void Reset(Cell_Table table);
  const Cell_Table& Table() const { return *table_; }
  // Runs a row operation on the table and repaints every cell.
  void Edit(const std::function<void(Cell_Table&)>& change);

  // Runs on a data row once a COB-ID is typed into its blank COB-ID cell.
  void Set_New_Row_Defaults(std::function<void(Cell_Table&, int row)> fill) { new_row_defaults_ = std::move(fill); }

  void Set_Header(int column, const std::string& text);
  // Hints of the data columns, entry 0 for column 1.
  void Set_Hints(const QStringList& hints);
  Cell_Editor Editor(int column) const;

  // View cell <-> table cell.
  static Cell_Position Cell_Of(const QModelIndex& index);
  QModelIndex Index_Of(Cell_Position cell) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::span<const Column_Description> columns_;
  std::span<const Column_Group> groups_;
  std::optional<Cell_Table> table_;
  QStringList hints_;
  std::function<void(Cell_Table&, int row)> new_row_defaults_;
};

}  // namespace marlith::ui
