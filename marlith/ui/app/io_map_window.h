#pragma once
// The PROFIBUS I/O map: the master's inputs (receive frames) and outputs
// (transmit frames) as rows of byte cells, each frame in its own colour,
// its swap groups as brackets over the bytes they join. It shows the saved
// files, never a table's unsaved edits, and is rebuilt whenever they change.
#include <QDialog>
#include <QRect>
#include <QString>

#include "marlith/generators/io_map.h"
#include "marlith/texts/text_table.h"
#include "marlith/workspace/workspace_state.h"

class QLabel;
class QPushButton;

namespace marlith::ui {

// One PROFIBUS area drawn as byte cells, 16 to a row, an offset label before
// every 8 bytes. Hovering a byte names its frame.
class IO_Map_View : public QWidget {
  Q_OBJECT

 public:
  IO_Map_View(const Text_Table& texts, bool inputs, QWidget* parent);

  void Set_Area(Map_Area area);
  const Map_Area& Area() const { return area_; }

  // Where the cell of PROFIBUS byte `offset` is drawn.
  QRect Cell_Rect(int offset) const;
  // The frame's row whose caption is drawn over the cells, and where.
  QRect Caption_Rect(const Map_Frame& frame) const;
  // What hovering at `point` tells; empty outside the bytes.
  QString Hint_At(QPoint point) const;
  // The colour of the frame in list row `row`.
  static QColor Frame_Colour(int row);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int Row_Count() const;
  // The byte whose cell holds `point`; -1 outside the cells.
  int Offset_At(QPoint point) const;
  const Text_Table& texts_;
  bool inputs_;
  Map_Area area_;
};

class TFIO_Map : public QDialog {
  Q_OBJECT

 public:
  TFIO_Map(const Workspace_State& state, const Text_Table& texts, QWidget* parent);

  // Captions from the text table; again after a language change.
  void Set_Lang();
  // Reads the active configuration's saved frame lists afresh.
  void Rebuild();
  // Shows the map beside `owner`, which may be a modal window: the map then
  // belongs to it, so the user can work with both.
  void Show_Beside(QWidget* owner);

  IO_Map_View& Inputs() { return *inputs_; }
  IO_Map_View& Outputs() { return *outputs_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Show_Lengths();

  const Workspace_State& state_;
  const Text_Table& texts_;
  bool placed_ = false;
  QWidget* title_panel_ = nullptr;
  QWidget* body_ = nullptr;
  QLabel* L_SW_Desc_ = nullptr;
  QLabel* L_Map_Error_ = nullptr;
  QLabel* L_Inputs_ = nullptr;
  QLabel* L_Outputs_ = nullptr;
  QLabel* L_Input_Length_ = nullptr;
  QLabel* L_Output_Length_ = nullptr;
  QLabel* L_Inputs_Without_Data_ = nullptr;
  QLabel* L_Outputs_Without_Data_ = nullptr;
  IO_Map_View* inputs_ = nullptr;
  IO_Map_View* outputs_ = nullptr;
  QPushButton* Btn_Close_ = nullptr;
};

}  // namespace marlith::ui
