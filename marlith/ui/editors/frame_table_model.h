#pragma once
// The frame tables on screen: a model over the core's Cell_Table, the cell
// editors (free text, pick list, centred check box) and the grid that moves
// on Enter. Table row 0 is the header, column 0 the row numbers; the view
// shows them as its header row and its fixed row-number column.
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "marlith/model/frame_lists.h"
#include "marlith/model/table_helpers.h"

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
};

class Frame_Grid;

class Frame_Cell_Delegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  Frame_Cell_Delegate(Frame_Table_Model& model, Frame_Grid& grid);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  Cell_Editor Editor_Of(const QModelIndex& index) const;
  QRect Check_Rect(const QStyleOptionViewItem& option) const;

  Frame_Table_Model& model_;
  Frame_Grid& grid_;
};

// A check-box cell is ticked when its text, trimmed, is "Y" in either case:
// the same reading the list check gives OnTimer.
bool Check_Box_Ticked(const std::string& text);

class Frame_Grid : public QTableView {
  Q_OBJECT

 public:
  Frame_Grid(Frame_Table_Model& model, QWidget* parent = nullptr);

  // Asked at each Enter: whether Enter moves to the next cell.
  void Set_Jump_Setting(std::function<bool()> jump_enabled) { jump_enabled_ = std::move(jump_enabled); }
  bool Enter_Jumps() const { return jump_enabled_ && jump_enabled_(); }
  // Enter_Next_Cell on the current cell; false when the key is not consumed.
  bool Enter_Key();

  // The current cell in table coordinates; row 0 when there is none.
  Cell_Position Current_Cell() const;
  void Set_Current_Cell(Cell_Position cell);
  // Ends a cell edit in progress, keeping what was typed.
  void Commit_Edit();
  // The widget that shows table cell (0, 0).
  QWidget* Corner() const { return corner_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  friend class Frame_Cell_Delegate;

  Frame_Table_Model& model_;
  Frame_Cell_Delegate* delegate_;
  QWidget* corner_ = nullptr;
  QPointer<QWidget> open_editor_;
  std::function<bool()> jump_enabled_;
};

}  // namespace marlith::ui
