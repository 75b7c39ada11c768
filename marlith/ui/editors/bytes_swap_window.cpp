/*
 * Edits a one-byte swap code through a row of toggle buttons and shows what the code does to each
 * data byte. The code in value_ is the only state: a click changes it through Set_Byte_Mark, and
 * Refresh_Label then redraws the number, the roles and the buttons from it. Nothing is read back
 * from the widgets, so they cannot drift away from the code. The caller sets the value before
 * showing the dialog and reads it after OK.
 */
#include "marlith/ui/editors/bytes_swap_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "marlith/ui/window_texts.h"

namespace marlith::ui {

namespace {

constexpr int kByteColumnWidth = 92;

QLabel* Framed_Label(QWidget* parent) {
  QLabel* label = Plain_Label(parent);
  label->setFrameShape(QFrame::Box);
  label->setAlignment(Qt::AlignCenter);
  label->setMinimumWidth(kByteColumnWidth);
  label->setMinimumHeight(28);
  return label;
}

}  // namespace

// Of `state` only the software code is read, once, here. `texts` is kept by reference and must
// outlive the dialog.
TFCAN_Bytes_SWAP::TFCAN_Bytes_SWAP(Workspace_State& state, const Text_Table& texts,
                                   common::ui::Message_Service& /*messages*/, QWidget* parent)
    : QDialog(parent), texts_(texts) {
  const Title_Panel title = Make_Title_Panel(this);
  L_SW_Code = title.L_SW_Code;
  L_SW_Desc = title.L_SW_Desc;
  L_SW_Code->setText(To_Q(state.SW_Code));

  Label17 = Plain_Label(this);
  Label18 = Plain_Label(this);
  QFont value_font = Label18->font();
  value_font.setBold(true);
  value_font.setPointSizeF(value_font.pointSizeF() * 1.3);
  Label17->setFont(value_font);
  Label18->setFont(value_font);
  auto* value_row = new QHBoxLayout;
  value_row->addWidget(Label17);
  value_row->addWidget(Label18);
  value_row->addStretch(1);

  auto* bytes = new QGridLayout;
  bytes->setHorizontalSpacing(6);
  bytes->setVerticalSpacing(6);
  for (int byte = 1; byte <= kSwapBytes; ++byte) {
    const int column = byte - 1;
    QLabel* name = Framed_Label(this);
    QLabel* role = Framed_Label(this);
    // The roles are red or black on white whatever the desktop's colours.
    role->setAutoFillBackground(true);
    QPalette palette = role->palette();
    palette.setColor(QPalette::Window, Qt::white);
    role->setPalette(palette);
    QFont role_font = role->font();
    role_font.setBold(true);
    role->setFont(role_font);
    auto* button = new QPushButton(this);
    button->setCheckable(true);
    No_Default_Button(button);
    // `byte` is captured by value, so each button keeps its own number, counted from 1, while the
    // arrays count from 0. clicked comes from a press and not from setChecked, so Refresh_Label
    // can set the buttons without ending up here again.
    connect(button, &QPushButton::clicked, this, [this, byte](bool pressed) { SpeedBtnClick(byte, pressed); });
    bytes->addWidget(name, 0, column);
    bytes->addWidget(role, 1, column);
    bytes->addWidget(button, 2, column);
    Byte_Labels[static_cast<std::size_t>(column)] = name;
    Role_Labels[static_cast<std::size_t>(column)] = role;
    SpeedButtons[static_cast<std::size_t>(column)] = button;
  }

  const OK_Cancel_Row row = Make_OK_Cancel_Row(this, 0, false);
  Btn_OK = row.Btn_OK;
  Btn_Cancel = row.Btn_Cancel;
  connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The body's margins already frame the row.
  QHBoxLayout* buttons = row.row;
  // Make_OK_Cancel_Row leaves 6 pixels above and 12 below the row, which would add to the body's
  // own.
  buttons->setContentsMargins(0, 0, 0, 0);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 10, 12, 10);
  body->setSpacing(12);
  body->addLayout(value_row);
  body->addLayout(bytes);
  body->addLayout(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(title.panel);
  layout->addLayout(body);
  // Ties the window to its size hint: the user cannot resize it, and it follows when texts get
  // longer or shorter.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Must come last, as it writes to the labels and buttons created above.
  Set_Lang();
}

void TFCAN_Bytes_SWAP::Set_Lang() {
  setWindowTitle(Text_Of(texts_, 1900));
  L_SW_Desc->setText(Text_Of(texts_, 1901));
  Btn_OK->setText(Text_Of(texts_, 1902));
  Btn_Cancel->setText(Text_Of(texts_, 1903));
  Btn_OK->setToolTip(Hint_Of(texts_, 1904));
  Btn_Cancel->setToolTip(Hint_Of(texts_, 1905));
  Label17->setText(Text_Of(texts_, 1906));
  for (int byte = 1; byte <= kSwapBytes; ++byte) {
    const auto column = static_cast<std::size_t>(byte - 1);
    // The texts lie in two runs behind 1906: byte 1 takes 1907 for its label and 1915 for its
    // button, byte 8 takes 1914 and 1922.
    Byte_Labels[column]->setText(Text_Of(texts_, 1906 + byte));
    SpeedButtons[column]->setText(Text_Of(texts_, 1914 + byte));
  }
  Refresh_Label();
}

void TFCAN_Bytes_SWAP::Set_Value(std::uint8_t value) {
  value_ = value;
  Refresh_Label();
}

// Refreshes only on the change from hidden to visible, before the window appears; a repeated show
// leaves it alone.
void TFCAN_Bytes_SWAP::setVisible(bool visible) {
  if (visible && !isVisible()) FormShow();
  QDialog::setVisible(visible);
}

void TFCAN_Bytes_SWAP::FormShow() { Refresh_Label(); }

void TFCAN_Bytes_SWAP::Refresh_Label() {
  Label18->setText(To_Q(Swap_Value_Text(value_)));
  const auto roles = Byte_Roles(value_);
  for (int byte = 1; byte <= kSwapBytes; ++byte) {
    const auto column = static_cast<std::size_t>(byte - 1);
    const Byte_Role& role = roles[column];
    QLabel* label = Role_Labels[column];
    label->setText(Text_Of(texts_, role.text_index));
    // Starts from the label's own palette so that the white background set in the constructor
    // survives; only the text colour changes.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, role.red ? Qt::red : Qt::black);
    label->setPalette(palette);
    SpeedButtons[column]->setChecked(Byte_Marked(value_, byte));
  }
}

// Changes value_ at once, not on OK, and Cancel does not put the old code back. The caller
// therefore has to look at the dialog's result before using Value().
void TFCAN_Bytes_SWAP::SpeedBtnClick(int byte, bool pressed) {
  // Byte 8 has no mark bit: the refresh puts its button back up.
  value_ = Set_Byte_Mark(value_, byte, pressed);
  Refresh_Label();
}

}  // namespace marlith::ui
