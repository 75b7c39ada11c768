#pragma once
// The frame tables' grid: the fixed header row and row-number column, and
// Enter moving on to the next cell when the user asked for it.
#include <QPointer>
#include <QTableView>
#include <functional>

#include "marlith/ui/editors/frame_table_model.h"

namespace marlith::ui {

class Frame_Cell_Delegate;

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

  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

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
