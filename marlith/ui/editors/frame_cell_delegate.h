#pragma once
// The cell editors of the frame tables: free text, the pick list and the
// centred check box that a click or the space bar toggles.
#include <QStyledItemDelegate>

#include "marlith/ui/editors/frame_table_model.h"

namespace marlith::ui {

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

}  // namespace marlith::ui
