#include "marlith/ui/editors/frame_grid.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStylePainter>

#include "marlith/ui/editors/frame_cell_delegate.h"
#include "marlith/ui/window_texts.h"

namespace marlith::ui {

namespace {

constexpr int kRowHeightPadding = 8;

}  // namespace

Frame_Grid::Frame_Grid(Frame_Table_Model& model, QWidget* parent) : QTableView(parent), model_(model) {
  setModel(&model_);
  delegate_ = new Frame_Cell_Delegate(model_, *this);
  setItemDelegate(delegate_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  setTabKeyNavigation(true);
  setWordWrap(false);

  QHeaderView* header = horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setHighlightSections(false);
  header->setDefaultAlignment(Qt::AlignCenter);
  // Widths change only by the user's drag or by the auto-size setting.
  disconnect(header, SIGNAL(sectionHandleDoubleClicked(int)), this, SLOT(resizeColumnToContents(int)));

  QHeaderView* numbers = verticalHeader();
  numbers->setSectionResizeMode(QHeaderView::Fixed);
  numbers->setDefaultSectionSize(fontMetrics().height() + kRowHeightPadding);
  numbers->setHighlightSections(false);
  // A single-cell selection makes the view ignore a click on a row number;
  // the row operations act on the current row, so the click makes that row
  // current, in the column the user was in.
  connect(numbers, &QHeaderView::sectionPressed, this, [this](int section) {
    const int column = Current_Cell().column >= 1 ? Current_Cell().column : 1;
    Set_Current_Cell({section + 1, column});
  });

  corner_ = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  if (corner_) corner_->installEventFilter(this);
}

Cell_Position Frame_Grid::Current_Cell() const { return Frame_Table_Model::Cell_Of(currentIndex()); }

void Frame_Grid::Set_Current_Cell(Cell_Position cell) {
  const QModelIndex index = model_.Index_Of(cell);
  if (index.isValid()) setCurrentIndex(index);
}

void Frame_Grid::scrollTo(const QModelIndex& index, ScrollHint hint) {
  // A cell whose left edge is in sight stays where it is sideways: showing
  // the whole of the wide Mnemonic cell would push the COB-ID out of sight.
  const int left = columnViewportPosition(index.column());
  const bool left_in_sight = left >= 0 && left < viewport()->width();
  const int sideways = horizontalScrollBar()->value();
  QTableView::scrollTo(index, hint);
  if (left_in_sight) horizontalScrollBar()->setValue(sideways);
}

bool Frame_Grid::Enter_Key() {
  const Enter_Move move = Enter_Next_Cell(model_.Table(), Current_Cell(), kEnterKey, Enter_Jumps());
  if (!move.consumed) return false;
  if (move.cell != Current_Cell()) Set_Current_Cell(move.cell);
  return true;
}

void Frame_Grid::Commit_Edit() {
  if (!open_editor_ || state() != QAbstractItemView::EditingState) return;
  QWidget* editor = open_editor_;
  open_editor_ = nullptr;
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void Frame_Grid::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Enter_Key()) {
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

bool Frame_Grid::eventFilter(QObject* object, QEvent* event) {
  if (object == corner_ && event->type() == QEvent::Paint) {
    // The corner is table cell (0, 0): it carries the row-number column's header.
    QStylePainter painter(corner_);
    QStyleOptionHeader option;
    option.initFrom(corner_);
    option.rect = corner_->rect();
    option.text = To_Q(model_.Table().At(0, 0));
    option.textAlignment = Qt::AlignCenter;
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.orientation = Qt::Horizontal;
    painter.drawControl(QStyle::CE_Header, option);
    return true;
  }
  return QTableView::eventFilter(object, event);
}

}  // namespace marlith::ui
