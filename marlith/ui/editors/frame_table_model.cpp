#include "marlith/ui/editors/frame_table_model.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStylePainter>

#include "marlith/model/trim.h"
#include "marlith/ui/editors/editor_texts.h"

namespace marlith::ui {

namespace {

QColor Group_Colour(Column_Group group) {
  switch (group) {
    case Column_Group::Identifier: return QColor(0xE3, 0xEE, 0xFB);
    case Column_Group::Swap: return QColor(0xFD, 0xF3, 0xD0);
    case Column_Group::Timing: return QColor(0xE2, 0xF4, 0xE2);
    case Column_Group::Plain: break;
  }
  return {};
}

constexpr int kRowHeightPadding = 8;

}  // namespace

bool Check_Box_Ticked(const std::string& text) {
  const std::string_view trimmed = Trim_Blanks(text);
  return trimmed == "Y" || trimmed == "y";
}

// ---------------------------------------------------------------- model

Frame_Table_Model::Frame_Table_Model(std::span<const Column_Description> columns,
                                     std::span<const Column_Group> groups, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns), groups_(groups) {
  std::vector<int> check_boxes;
  for (std::size_t column = 0; column < columns_.size(); ++column) {
    if (columns_[column].editor == Cell_Editor::Check_Box) check_boxes.push_back(static_cast<int>(column));
  }
  table_.emplace(kFrameRows + 1, static_cast<int>(columns_.size()), std::move(check_boxes));
}

void Frame_Table_Model::Reset(Cell_Table table) {
  beginResetModel();
  table_ = std::move(table);
  endResetModel();
}

void Frame_Table_Model::Edit(const std::function<void(Cell_Table&)>& change) {
  change(*table_);
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void Frame_Table_Model::Set_Header(int column, const std::string& text) {
  table_->At(0, column) = text;
  if (column >= 1) emit headerDataChanged(Qt::Horizontal, column - 1, column - 1);
}

void Frame_Table_Model::Set_Hints(const QStringList& hints) {
  hints_ = hints;
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

Cell_Editor Frame_Table_Model::Editor(int column) const {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return Cell_Editor::None;
  return columns_[static_cast<std::size_t>(column)].editor;
}

Cell_Position Frame_Table_Model::Cell_Of(const QModelIndex& index) {
  if (!index.isValid()) return {};
  return {index.row() + 1, index.column() + 1};
}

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

bool Frame_Table_Model::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  const Cell_Position cell = Cell_Of(index);
  table_->At(cell.row, cell.column) = From_Q(value.toString());
  emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags Frame_Table_Model::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const Cell_Editor editor = Editor(Cell_Of(index).column);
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
  if (role == Qt::DisplayRole) return To_Q(table_->At(section + 1, 0));
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return {};
}

// ---------------------------------------------------------------- delegate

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
      list->addItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    // The cell is narrower than the entries: the open list shows them whole.
    list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + 2 * list->view()->frameWidth() + 8);
    editor = list;
  } else {
    editor = QStyledItemDelegate::createEditor(parent, option, index);
  }
  grid_.open_editor_ = editor;
  return editor;
}

void Frame_Cell_Delegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* list = qobject_cast<QComboBox*>(editor)) {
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
  item.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
  QStyleOptionButton box;
  box.rect = Check_Rect(option);
  box.state = QStyle::State_Enabled;
  box.state |= Check_Box_Ticked(From_Q(index.data(Qt::EditRole).toString())) ? QStyle::State_On : QStyle::State_Off;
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
  if (!toggle) return false;
  const bool ticked = Check_Box_Ticked(From_Q(index.data(Qt::EditRole).toString()));
  const std::string_view text = ticked ? kCheckNo : kCheckYes;
  model->setData(index, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), Qt::EditRole);
  return true;
}

bool Frame_Cell_Delegate::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && (key == Qt::Key_Return || key == Qt::Key_Enter) && grid_.Enter_Jumps()) {
      // The typed text is kept, then Enter moves on instead of reaching the table.
      emit commitData(editor);
      emit closeEditor(editor, QAbstractItemDelegate::NoHint);
      grid_.Enter_Key();
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

// ---------------------------------------------------------------- grid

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

  corner_ = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  if (corner_) corner_->installEventFilter(this);
}

Cell_Position Frame_Grid::Current_Cell() const { return Frame_Table_Model::Cell_Of(currentIndex()); }

void Frame_Grid::Set_Current_Cell(Cell_Position cell) {
  const QModelIndex index = model_.Index_Of(cell);
  if (index.isValid()) setCurrentIndex(index);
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
