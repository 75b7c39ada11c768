/*
 * Edits and draws the cells of a frame table according to the kind of editor its model names for
 * the column. Free text and the pick list go through a widget: createEditor makes it,
 * setEditorData fills it and setModelData writes it back. Check boxes have no widget; paint draws
 * them from the cell's text and editorEvent writes the opposite text straight into the model. The
 * grid shares in this: it is told of the open editor and is asked what Enter does.
 */
#include "marlith/ui/editors/frame_cell_delegate.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "marlith/ui/editors/frame_grid.h"
#include "marlith/ui/window_texts.h"

namespace marlith::ui {

Frame_Cell_Delegate::Frame_Cell_Delegate(Frame_Table_Model& model, Frame_Grid& grid)
    : QStyledItemDelegate(&grid), model_(model), grid_(grid) {}

Cell_Editor Frame_Cell_Delegate::Editor_Of(const QModelIndex& index) const {
  return model_.Editor(Frame_Table_Model::Cell_Of(index).column);
}

QWidget* Frame_Cell_Delegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
  QWidget* editor = nullptr;
  if (Editor_Of(index) == Cell_Editor::Pick_List) {
    auto* list = new QComboBox(parent);
    for (std::string_view text : kCanTypeTexts) {
      list->addItem(To_Q(text));
    }
    // The cell is narrower than the entries: the open list shows them whole.
    list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + 2 * list->view()->frameWidth() + 8);
    editor = list;
  } else {
    editor = QStyledItemDelegate::createEditor(parent, option, index);
  }
  // Frame_Grid::Commit_Edit ends the edit through this pointer. It is a QPointer, so it becomes
  // null by itself when the view deletes the editor.
  grid_.open_editor_ = editor;
  return editor;
}

void Frame_Cell_Delegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* list = qobject_cast<QComboBox*>(editor)) {
    // findText gives -1 for a text that is not in the list, which leaves nothing selected;
    // setModelData relies on that to leave the cell alone.
    list->setCurrentIndex(list->findText(index.data(Qt::EditRole).toString()));
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void Frame_Cell_Delegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const {
  if (auto* list = qobject_cast<QComboBox*>(editor)) {
    // A text that is neither entry (hand-edited file) stays until one is picked.
    if (list->currentIndex() >= 0) model->setData(index, list->currentText(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

// Both paint and editorEvent take the box from here, so the spot that reacts to a click is the one
// drawn. In a cell spanning x 0 to 64, a box 15 wide is centred on 32 and covers 25 to 39.
QRect Frame_Cell_Delegate::Check_Rect(const QStyleOptionViewItem& option) const {
  const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  const int width = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget);
  const int height = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget);
  QRect box(0, 0, width, height);
  box.moveCenter(option.rect.center());
  return box;
}

void Frame_Cell_Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  if (Editor_Of(index) != Cell_Editor::Check_Box) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  // Without its text the item draws just background, selection and focus; the box is then painted
  // over them, so it has to come second.
  item.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
  QStyleOptionButton box;
  box.rect = Check_Rect(option);
  box.state = QStyle::State_Enabled;
  box.state |= Is_Check_Yes(From_Q(index.data(Qt::EditRole).toString())) ? QStyle::State_On : QStyle::State_Off;
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

bool Frame_Cell_Delegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (Editor_Of(index) != Cell_Editor::Check_Box) {
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  }
  bool toggle = false;
  switch (event->type()) {
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // The release counts, not the press, and only with the left button inside the box; a click
      // elsewhere in the cell merely selects it.
      toggle = mouse->button() == Qt::LeftButton && Check_Rect(option).contains(mouse->position().toPoint());
      break;
    }
    case QEvent::MouseButtonDblClick:
      // A double click is two clicks on the box, not an edit.
      return true;
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      toggle = key == Qt::Key_Space || key == Qt::Key_Select;
      break;
    }
    default:
      break;
  }
  // False hands the event back to the view, so that arrow keys and the like keep their usual
  // effect.
  if (!toggle) return false;
  // Any text that does not count as yes is taken as unticked, so the first toggle writes kCheckYes
  // over it.
  const bool ticked = Is_Check_Yes(From_Q(index.data(Qt::EditRole).toString()));
  const std::string_view text = ticked ? kCheckNo : kCheckYes;
  model->setData(index, To_Q(text), Qt::EditRole);
  return true;
}

// The view installs the delegate as event filter on the editors it opens, so Enter arrives here
// before the editor sees it. When Enter does not jump, the base class handles the key.
bool Frame_Cell_Delegate::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && (key == Qt::Key_Return || key == Qt::Key_Enter) && grid_.Enter_Jumps()) {
      // The typed text is kept, then Enter moves on instead of reaching the table.
      emit commitData(editor);
      // Closing comes after the commit, because the view disposes of the editor, and ahead of
      // Enter_Key, which moves the current cell.
      emit closeEditor(editor, QAbstractItemDelegate::NoHint);
      grid_.Enter_Key();
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace marlith::ui
