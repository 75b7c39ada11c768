/*
 * Draws the saved receive and transmit frame lists as two grids of coloured byte cells. A rebuild
 * turns the active configuration's files into two areas, hands one to each view and then refreshes
 * the text lines from what the views hold. Painting, captions and hover hints take their positions
 * from the same cell geometry, so what is drawn and what is hit agree. Showing the window rebuilds
 * it first, because its first size is measured from the rows the map needs.
 */
#include "marlith/ui/app/io_map_window.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "common/ui/icons.h"
#include "marlith/model/frame_lists.h"
#include "marlith/ui/editors/file_guard.h"
#include "marlith/ui/window_texts.h"

namespace marlith::ui {

namespace {

constexpr int kBytesPerRow = 16;
constexpr int kBytesPerLabel = 8;
constexpr int kMargin = 4;
constexpr int kLabelWidth = 36;
constexpr int kLabelGap = 6;
constexpr int kCellWidth = 40;
constexpr int kCellHeight = 28;
constexpr int kCaptionHeight = 16;
constexpr int kBracketHeight = 9;
constexpr int kRowGap = 8;
// A row stacks the caption, the bracket strip, the cells and a gap: 16 + 9 + 28 + 8 = 61 pixels.
constexpr int kRowHeight = kCaptionHeight + kBracketHeight + kCellHeight + kRowGap;
constexpr int kGroupWidth = kLabelWidth + kLabelGap + kBytesPerLabel * kCellWidth;

// The x of the offset label before byte column `column` (a multiple of 8).
int Label_X(int column) { return kMargin + (column / kBytesPerLabel) * kGroupWidth; }

// Column 9 is the second cell of the second group: 4 + 362 + 36 + 6 + 40 = 448. The label between
// columns 7 and 8 keeps the bytes on either side apart.
int Cell_X(int column) { return Label_X(column) + kLabelWidth + kLabelGap + (column % kBytesPerLabel) * kCellWidth; }

int Row_Top(int row) { return kMargin + row * kRowHeight; }

// A frame's bytes cut where a label stands between them: [first, last]
// offsets that lie side by side on screen.
std::vector<std::pair<int, int>> Runs(int first, int last) {
  // Offsets 5 to 18 give [5,7], [8,15] and [16,18]. The cut every 8 bytes also falls at the end of
  // each 16-byte row, so a run stays on one row. A last below first gives an empty list.
  std::vector<std::pair<int, int>> runs;
  for (int start = first; start <= last;) {
    const int end = std::min(last, (start / kBytesPerLabel + 1) * kBytesPerLabel - 1);
    runs.emplace_back(start, end);
    start = end + 1;
  }
  return runs;
}

QString Type_Text(const Map_Frame& frame) { return To_Q(frame.extended ? kCanType29 : kCanType11); }

QString Caption_Of(const Map_Frame& frame) {
  return QString::number(frame.row) + QStringLiteral(": ") + To_Q(Cob_Id_Text(frame));
}

}  // namespace

IO_Map_View::IO_Map_View(const Text_Table& texts, bool inputs, QWidget* parent)
    : QWidget(parent), texts_(texts), inputs_(inputs) {
  setObjectName(inputs ? QStringLiteral("IO_Map_Inputs") : QStringLiteral("IO_Map_Outputs"));
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Asks for a new layout as well as a repaint, because the number of rows, and with it the size
// hint, may have changed.
void IO_Map_View::Set_Area(Map_Area area) {
  area_ = std::move(area);
  updateGeometry();
  update();
}

// Rounds up to whole rows: 20 bytes give (20 + 15) / 16 = 2. An empty area still counts one row,
// which holds the notice that there are no frames.
int IO_Map_View::Row_Count() const { return std::max(1, (area_.length + kBytesPerRow - 1) / kBytesPerRow); }

QSize IO_Map_View::sizeHint() const {
  return {2 * kMargin + 2 * kGroupWidth, 2 * kMargin + Row_Count() * kRowHeight - kRowGap};
}

// Offset 17 is column 1 of row 1, at x = 4 + 42 + 40 = 86 and y = 4 + 61 + 16 + 9 = 90. The offset
// is not checked against the area's length.
QRect IO_Map_View::Cell_Rect(int offset) const {
  const int column = offset % kBytesPerRow;
  return {Cell_X(column), Row_Top(offset / kBytesPerRow) + kCaptionHeight + kBracketHeight, kCellWidth, kCellHeight};
}

QRect IO_Map_View::Caption_Rect(const Map_Frame& frame) const {
  if (!frame.first) return {};
  // Over the widest run of the frame's bytes, the first of equals.
  std::pair<int, int> widest{*frame.first, *frame.first};
  for (const auto& run : Runs(*frame.first, *frame.last)) {
    if (run.second - run.first > widest.second - widest.first) widest = run;
  }
  // The last frame of the area may write on into the empty cells after it.
  if (widest.second == area_.length - 1) widest.second = (widest.second / kBytesPerLabel + 1) * kBytesPerLabel - 1;
  // If the area ends at byte 9 and the widest run is [8,9], the end has become 15 and the caption
  // spans eight cells. Bytes 6 to 9 give two runs of equal width instead, so [6,7] carries the
  // caption and nothing is extended.
  const QRect first = Cell_Rect(widest.first);
  const QRect last = Cell_Rect(widest.second);
  return {first.left(), first.top() - kBracketHeight - kCaptionHeight, last.right() - first.left() + 1, kCaptionHeight};
}

// Rows count from 1: row 1 gets hue 200, row 2 gets 337 and row 3 wraps to 474 - 360 = 114. The
// colour depends on the row alone, so moving a frame in the list changes it.
QColor IO_Map_View::Frame_Colour(int row) {
  // Hues a golden angle apart: neighbours always differ clearly, and the
  // light tone keeps the black digits readable.
  return QColor::fromHsv(((row - 1) * 137 + 200) % 360, 70, 250);
}

// Asks Cell_Rect about the bytes in turn instead of inverting its formulas, so labels, captions
// and the gaps between rows give -1 without rules of their own.
int IO_Map_View::Offset_At(QPoint point) const {
  for (int offset = 0; offset < area_.length; ++offset) {
    if (Cell_Rect(offset).contains(point)) return offset;
  }
  return -1;
}

QString IO_Map_View::Hint_At(QPoint point) const {
  const int offset = Offset_At(point);
  // Outside the cells the offset is -1, and the lookup has to answer that with null, because the
  // frame is dereferenced from here on.
  const Map_Frame* frame = Frame_At(area_, offset);
  if (!frame) return {};
  // Bytes of a frame count from 1, offsets of the area from 0: offset 8 in a frame that starts at
  // 6 is its byte 3. Swap groups count from 1 too.
  const int byte = offset - *frame->first + 1;
  QStringList lines;
  lines << Text_With(texts_, inputs_ ? text::kMapReceiveFrame : text::kMapTransmitFrame,
                     {QString::number(frame->row),
                      To_Q(Cob_Id_Text(*frame)) + QStringLiteral(" (") + Type_Text(*frame) + QLatin1Char(')')});
  lines << Text_With(texts_, text::kMapCanByte, {QString::number(byte), QString::number(frame->dim)});
  lines << Text_With(texts_, inputs_ ? text::kMapInputByte : text::kMapOutputByte, {QString::number(offset)});
  if (const auto group = Group_Of(*frame, byte)) {
    lines << Text_With(texts_, text::kMapInSwapGroup, {QString::number(group->first), QString::number(group->last)});
  } else {
    lines << Text_Of(texts_, text::kMapNotSwapped);
  }
  // Whatever byte of the frame is hovered: such a group is a likely mistake.
  for (const Swap_Group& group : frame->swap_groups) {
    if (Beyond_Dim(group, frame->dim)) {
      lines << Text_With(texts_, text::kMapGroupBeyondDim, {QString::number(group.first), QString::number(group.last)});
    }
  }
  return lines.join(QLatin1Char('\n'));
}

bool IO_Map_View::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString hint = Hint_At(help->pos());
    if (hint.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      // The cell is passed as the tip's area, so the tip goes away when the pointer leaves this
      // byte and the next byte gets its own hint.
      QToolTip::showText(help->globalPos(), common::ui::Plain_Tool_Tip(hint), this, Cell_Rect(Offset_At(help->pos())));
    }
    return true;
  }
  return QWidget::event(event);
}

void IO_Map_View::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QPalette& colours = palette();
  QFont small = font();
  small.setPointSizeF(font().pointSizeF() * 0.9);

  if (area_.length == 0) {
    painter.setPen(colours.color(QPalette::PlaceholderText));
    painter.drawText(QRect(Cell_X(0), Row_Top(0), kBytesPerLabel * kCellWidth, kRowHeight - kRowGap),
                     Qt::AlignLeft | Qt::AlignVCenter, Text_Of(texts_, text::kMapNoFrames));
    return;
  }

  // Offset labels before every 8 bytes that exist.
  painter.setFont(small);
  painter.setPen(colours.color(QPalette::PlaceholderText));
  for (int offset = 0; offset < area_.length; offset += kBytesPerLabel) {
    const QRect cell = Cell_Rect(offset);
    painter.drawText(QRect(Label_X(offset % kBytesPerRow), cell.top(), kLabelWidth, kCellHeight),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(offset));
  }

  for (const Map_Frame& frame : area_.frames) {
    if (!frame.first) continue;
    const QColor fill = Frame_Colour(frame.row);
    for (int byte = 1; byte <= frame.dim; ++byte) {
      // drawRect with a one-pixel pen reaches one pixel past the right and bottom edges, so the
      // rectangle is shrunk to keep the outline inside its cell.
      const QRect cell = Cell_Rect(*frame.first + byte - 1).adjusted(0, 0, -1, -1);
      painter.fillRect(cell, fill);
      painter.setPen(fill.darker(160));
      painter.drawRect(cell);
      painter.setPen(Qt::black);
      painter.setFont(font());
      painter.drawText(cell, Qt::AlignCenter, QString::number(byte));
    }
    painter.setFont(small);
    painter.setPen(fill.darker(250));
    const QRect caption = Caption_Rect(frame).adjusted(2, 0, -2, 0);
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignBottom,
                     painter.fontMetrics().elidedText(Caption_Of(frame), Qt::ElideRight, caption.width()));

    // A bracket over the bytes each swap group joins; a group that runs past
    // the frame's last byte stays open there, in red, and one that lies
    // wholly beyond it shows as a red stub leaving the last byte.
    for (const Swap_Group& group : frame.swap_groups) {
      // In a frame of 4 bytes, a group 3 to 6 is drawn in red over bytes 3 and 4 only, and a group
      // 5 to 6 gets just the stub on byte 4.
      const bool beyond = Beyond_Dim(group, frame.dim);
      if (group.first > frame.dim) {
        const QRect cell = Cell_Rect(*frame.last);
        const int y = cell.top() - kBracketHeight / 2;
        painter.setPen(QPen(QColor(0xb7, 0x1c, 0x1c), 2));
        painter.drawLine(cell.center().x(), y, cell.right(), y);
        continue;
      }
      const int first = *frame.first + group.first - 1;
      const int last = *frame.first + std::min(group.last, frame.dim) - 1;
      painter.setPen(QPen(beyond ? QColor(0xb7, 0x1c, 0x1c) : QColor(0x1d, 0x4e, 0x89), 2));
      // A bracket that crosses an offset label or a row end is drawn in pieces. Only its outer
      // ends get the tick down to the cell, so the pieces still read as one group.
      for (const auto& [from, to] : Runs(first, last)) {
        const QRect left = Cell_Rect(from);
        const QRect right = Cell_Rect(to);
        const int y = left.top() - kBracketHeight / 2;
        const int x1 = left.left() + 4;
        const int x2 = right.right() - 4;
        painter.drawLine(x1, y, x2, y);
        if (from == first) painter.drawLine(x1, y, x1, left.top() - 1);
        if (to == last && !beyond) painter.drawLine(x2, y, x2, right.top() - 1);
      }
    }
  }
}

// Builds the controls only; the views stay empty until the first rebuild. The state and the texts
// are kept by reference and read again later, so both must outlive the window.
TFIO_Map::TFIO_Map(const Workspace_State& state, const Text_Table& texts, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinMaxButtonsHint),
      state_(state),
      texts_(texts) {
  setObjectName(QStringLiteral("TFIO_Map"));
  const Title_Panel title = Make_Title_Panel(this);
  title.L_SW_Code->setText(To_Q(state_.SW_Code));
  L_SW_Desc_ = title.L_SW_Desc;
  title_panel_ = title.panel;

  auto* body = new QWidget;
  body_ = body;
  body->setObjectName(QStringLiteral("P_Map"));
  L_Map_Error_ = Named_Label(body, "L_Map_Error");
  L_Map_Error_->setWordWrap(true);
  L_Map_Error_->setStyleSheet(QStringLiteral("color: #b71c1c;"));
  L_Map_Error_->hide();
  auto heading = [body](const char* name) {
    QLabel* label = Named_Label(body, name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
  };
  L_Inputs_ = heading("L_Inputs");
  L_Outputs_ = heading("L_Outputs");
  L_Input_Length_ = Named_Label(body, "L_Input_Length");
  L_Output_Length_ = Named_Label(body, "L_Output_Length");
  L_Inputs_Without_Data_ = Named_Label(body, "L_Inputs_Without_Data");
  L_Outputs_Without_Data_ = Named_Label(body, "L_Outputs_Without_Data");
  inputs_ = new IO_Map_View(texts_, true, body);
  outputs_ = new IO_Map_View(texts_, false, body);
  auto* areas = new QVBoxLayout(body);
  areas->setContentsMargins(10, 8, 10, 8);
  areas->setSpacing(4);
  areas->addWidget(L_Map_Error_);
  areas->addWidget(L_Inputs_);
  areas->addWidget(inputs_);
  areas->addWidget(L_Inputs_Without_Data_);
  areas->addWidget(L_Input_Length_);
  areas->addSpacing(14);
  areas->addWidget(L_Outputs_);
  areas->addWidget(outputs_);
  areas->addWidget(L_Outputs_Without_Data_);
  areas->addWidget(L_Output_Length_);
  areas->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("SB_Map"));
  scroll->setWidget(body);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);

  Btn_Close_ = new QPushButton(this);
  Btn_Close_->setObjectName(QStringLiteral("Btn_Close"));
  Btn_Close_->setIcon(common::ui::Theme_Icon("window-close", QStyle::SP_DialogCloseButton));
  No_Default_Button(Btn_Close_);
  connect(Btn_Close_, &QPushButton::clicked, this, &QDialog::close);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(10, 6, 10, 8);
  buttons->addStretch(1);
  buttons->addWidget(Btn_Close_);

  auto* layout = new QVBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll, 1);
  Stack_Dialog(this, title, layout, 1, buttons);
  resize(inputs_->sizeHint().width() + 48, 620);
  Set_Lang();
}

void TFIO_Map::Set_Lang() {
  setWindowTitle(Text_Of(texts_, 470));
  L_SW_Desc_->setText(Text_Of(texts_, 471));
  L_Inputs_->setText(Text_Of(texts_, text::kMapInputsHeading));
  L_Outputs_->setText(Text_Of(texts_, text::kMapOutputsHeading));
  Caption_And_Hint(Btn_Close_, texts_, 476, 477);
  Show_Lengths();
  // The notice for an empty area is painted rather than held in a label, so it changes language
  // only with a repaint.
  inputs_->update();
  outputs_->update();
}

void TFIO_Map::Rebuild() {
  common::Result<IO_Map> map = Is_Active(state_) ? Build_IO_Map(state_.File_CAN_Rec_Frames, state_.File_CAN_Send_Frames)
                                                 : common::Result<IO_Map>(IO_Map{});
  // A file that cannot be read shows its reason here rather than in a box:
  // the map is rebuilt on every save and must not interrupt the user.
  L_Map_Error_->setVisible(!map.ok());
  if (!map.ok()) {
    // The error has to be read before the next statement replaces the failed result. The empty map
    // then clears both views, so no old cells stay beside the message.
    L_Map_Error_->setText(Unreadable_File_Text({state_.File_CAN_Rec_Frames, state_.File_CAN_Send_Frames}, texts_)
                              .value_or(To_Q(map.error().message)));
    map = IO_Map{};
  }
  inputs_->Set_Area(std::move(map->inputs));
  outputs_->Set_Area(std::move(map->outputs));
  Show_Lengths();
}

// Reads the areas back from the views, so it has to follow Set_Area. Frames without a first byte
// have no cells and are listed by caption instead.
void TFIO_Map::Show_Lengths() {
  L_Input_Length_->setText(Text_With(texts_, text::kMapInputLength, {QString::number(inputs_->Area().length)}));
  L_Output_Length_->setText(Text_With(texts_, text::kMapOutputLength, {QString::number(outputs_->Area().length)}));
  auto without_data = [this](QLabel* label, const Map_Area& area) {
    QStringList frames;
    for (const Map_Frame& frame : area.frames) {
      if (!frame.first) frames << Caption_Of(frame);
    }
    label->setVisible(!frames.isEmpty());
    label->setText(Text_With(texts_, text::kMapWithoutData, {frames.join(QStringLiteral(", "))}));
  };
  without_data(L_Inputs_Without_Data_, inputs_->Area());
  without_data(L_Outputs_Without_Data_, outputs_->Area());
}

void TFIO_Map::Show_Beside(QWidget* owner) {
  if (owner && parentWidget() != owner) {
    // A new parent hides the window and may lose its place, so the geometry is kept. Before the
    // first showing nothing is restored, since showEvent chooses the size and place then.
    const QRect geometry = this->geometry();
    // The flags are passed along because setParent without them would turn the dialog into a plain
    // child widget inside its owner.
    setParent(owner, windowFlags());
    if (placed_) setGeometry(geometry);
  }
  show();
  raise();
  activateWindow();
}

void TFIO_Map::showEvent(QShowEvent* event) {
  // Spontaneous events come from the window system, as when a minimised window is restored, and
  // need no new reading. The rebuild precedes the measuring below, which depends on the number of
  // rows.
  if (!event->spontaneous()) Rebuild();
  QDialog::showEvent(event);
  if (!event->spontaneous() && !placed_) {
    placed_ = true;
    // Tall enough for both areas at the first opening, if the screen has
    // the room; a long map scrolls.
    const int wanted =
        title_panel_->sizeHint().height() + body_->sizeHint().height() + Btn_Close_->sizeHint().height() + 24;
    const QScreen* shown_on = screen();
    // At most nine tenths of the free height: with 1000 pixels available, a map that wants 1200
    // opens at 900.
    const int room = shown_on ? shown_on->availableGeometry().height() * 9 / 10 : wanted;
    resize(width(), std::min(wanted, room));
    common::ui::Centre_On_Screen(*this);
  }
}

}  // namespace marlith::ui
