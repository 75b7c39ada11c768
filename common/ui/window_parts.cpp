/*
 * Builds the parts of a dialog and stacks them into a window. Make_Title_Panel and
 * Make_OK_Cancel_Row return structs of plain pointers; the widgets belong to the Qt parent passed
 * in, and their texts are left to the caller. The button row has no parent until a layout such as
 * the one in Stack_Dialog takes it in. Labels all come from Plain_Label, so the plain-text rule is
 * kept in one place.
 */
#include "common/ui/window_parts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/ui/icons.h"

namespace common::ui {

Title_Panel Make_Title_Panel(QWidget* parent, int height) {
  Title_Panel strip;
  strip.panel = new QWidget(parent);
  strip.panel->setObjectName(QStringLiteral("P_Title"));
  if (height > 0) strip.panel->setFixedHeight(height);
  // A child widget does not paint its Window colour unless this is set; without it the Base colour
  // below would not show.
  strip.panel->setAutoFillBackground(true);
  QPalette background = strip.panel->palette();
  background.setColor(QPalette::Window, background.color(QPalette::Base));
  strip.panel->setPalette(background);

  strip.L_SW_Code = Named_Label(strip.panel, "L_SW_Code");
  QFont code_font = strip.L_SW_Code->font();
  // Scales the font the label has at this moment, so a window font has to be set beforehand to
  // count: 8 points become 15.2.
  code_font.setPointSizeF(code_font.pointSizeF() * 1.9);
  code_font.setBold(true);
  strip.L_SW_Code->setFont(code_font);
  strip.L_SW_Code->setStyleSheet(QStringLiteral("color: #8c8c8c;"));

  strip.L_SW_Desc = Named_Label(strip.panel, "L_SW_Desc");
  QFont desc_font = strip.L_SW_Desc->font();
  desc_font.setBold(true);
  strip.L_SW_Desc->setFont(desc_font);

  // The lines sit together in the middle of the strip, whatever its height.
  strip.labels = new QVBoxLayout;
  strip.labels->setSpacing(2);
  strip.labels->addStretch(1);
  strip.labels->addWidget(strip.L_SW_Code);
  strip.labels->addWidget(strip.L_SW_Desc);
  strip.labels->addStretch(1);

  strip.row = new QHBoxLayout(strip.panel);
  strip.row->setContentsMargins(12, 4, 12, 4);
  strip.row->addLayout(strip.labels);
  // Takes up the spare width, so the labels stay at the left and whatever is added to the row
  // later sits at the right.
  strip.row->addStretch(1);
  return strip;
}

void Add_Title_Line(Title_Panel& strip, QWidget* line) {
  // Inserts ahead of the closing stretch, which keeps the lines centred. A new strip has 4 items,
  // so the first extra line goes to index 3 and the next to index 4, below it.
  strip.labels->insertWidget(strip.labels->count() - 1, line);
}

QLabel* Named_Label(QWidget* parent, const char* name) {
  QLabel* label = Plain_Label(parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

QLabel* Plain_Label(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

void No_Default_Button(QAbstractButton* button) {
  // Does nothing for a null pointer or a button that is no QPushButton. Both flags are cleared
  // because a push button in a QDialog is auto-default from the start and would take Enter once
  // focused.
  if (auto* push = qobject_cast<QPushButton*>(button)) {
    push->setAutoDefault(false);
    push->setDefault(false);
  }
}

OK_Cancel_Row Make_OK_Cancel_Row(QWidget* parent, int side_margin, bool ok_is_default) {
  OK_Cancel_Row buttons;
  buttons.Btn_OK = new QPushButton(parent);
  buttons.Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
  buttons.Btn_OK->setIcon(Theme_Icon("dialog-ok", QStyle::SP_DialogOkButton));
  if (ok_is_default) {
    buttons.Btn_OK->setDefault(true);
  } else {
    No_Default_Button(buttons.Btn_OK);
  }
  buttons.Btn_Cancel = new QPushButton(parent);
  buttons.Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
  buttons.Btn_Cancel->setIcon(Theme_Icon("dialog-cancel", QStyle::SP_DialogCancelButton));
  No_Default_Button(buttons.Btn_Cancel);
  buttons.row = new QHBoxLayout;
  buttons.row->setContentsMargins(side_margin, 6, side_margin, 12);
  buttons.row->addStretch(1);
  buttons.row->addWidget(buttons.Btn_OK);
  buttons.row->addWidget(buttons.Btn_Cancel);
  return buttons;
}

QVBoxLayout* Stack_Dialog(QWidget* dialog, const Title_Panel& title, QLayout* body, int body_stretch,
                          QLayout* buttons) {
  // Zero margins let the title strip's background reach the window's edges. Title and buttons get
  // stretch 0, so with a positive body_stretch the spare height goes to the body. The new layout
  // takes over both layouts passed in.
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(title.panel);
  layout->addLayout(body, body_stretch);
  layout->addLayout(buttons);
  return layout;
}

void Use_Verdana_8(QWidget& window) {
  QFont font = window.font();
  // Debian ships no Verdana; DejaVu Sans is the free face drawn after it.
  font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
  font.setPointSize(8);
  window.setFont(font);
}

void Centre_On_Screen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) return;
  // Before the desktop has decorated the window the frame is the client
  // area; centring that is as near as can be known then.
  QRect frame = window.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  // move() places the frame's corner, not the client area's, so the centred frame rectangle can be
  // used directly.
  window.move(frame.topLeft());
}

}  // namespace common::ui
