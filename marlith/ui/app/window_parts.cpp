/*
 * Builds the widgets that dialogs share: a title strip, plain-text labels, an OK and Cancel row,
 * and the column that stacks them. Make_Title_Panel and Make_OK_Cancel_Row return small structs of
 * raw pointers whose widgets belong to the given parent, and Stack_Dialog puts the finished parts
 * into the dialog. Labels and buttons come back without text, so the caller fills them in.
 */
#include "marlith/ui/app/window_parts.h"
#include "marlith/ui/editors/editor_texts.h"
#include "common/ui/icons.h"
#include <QPushButton>

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace marlith::ui {

Title_Panel Make_Title_Panel(QWidget* parent, int height) {
  Title_Panel strip;
  strip.panel = new QWidget(parent);
  strip.panel->setObjectName(QStringLiteral("P_Title"));
  strip.panel->setFixedHeight(height);
  // A plain child widget paints no background of its own; with the fill on, the palette's Window
  // colour shows, which is set to the Base colour below.
  strip.panel->setAutoFillBackground(true);
  QPalette background = strip.panel->palette();
  background.setColor(QPalette::Window, background.color(QPalette::Base));
  strip.panel->setPalette(background);

  strip.L_SW_Code = new QLabel(strip.panel);
  strip.L_SW_Code->setObjectName(QStringLiteral("L_SW_Code"));
  strip.L_SW_Code->setTextFormat(Qt::PlainText);
  QFont code_font = strip.L_SW_Code->font();
  code_font.setPointSizeF(code_font.pointSizeF() * 1.9);
  code_font.setBold(true);
  strip.L_SW_Code->setFont(code_font);
  strip.L_SW_Code->setStyleSheet(QStringLiteral("color: #8c8c8c;"));

  strip.L_SW_Desc = new QLabel(strip.panel);
  strip.L_SW_Desc->setObjectName(QStringLiteral("L_SW_Desc"));
  strip.L_SW_Desc->setTextFormat(Qt::PlainText);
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
  strip.row->addStretch(1);
  return strip;
}

// The column ends in a stretch, so the line goes in just before it. With the four starting items
// the index is 3, right below L_SW_Desc, and a second line lands at 4; the block stays centred
// between the two stretches.
void Add_Title_Line(Title_Panel& strip, QWidget* line) {
  strip.labels->insertWidget(strip.labels->count() - 1, line);
}

QLabel* Named_Label(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  return label;
}

OK_Cancel_Row Make_OK_Cancel_Row(QWidget* parent, int side_margin, bool ok_is_default) {
  OK_Cancel_Row buttons;
  buttons.Btn_OK = new QPushButton(parent);
  buttons.Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
  buttons.Btn_OK->setIcon(common::ui::Theme_Icon("dialog-ok", QStyle::SP_DialogOkButton));
  if (ok_is_default) {
    buttons.Btn_OK->setDefault(true);
  } else {
    No_Default_Button(buttons.Btn_OK);
  }
  buttons.Btn_Cancel = new QPushButton(parent);
  buttons.Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
  buttons.Btn_Cancel->setIcon(common::ui::Theme_Icon("dialog-cancel", QStyle::SP_DialogCancelButton));
  No_Default_Button(buttons.Btn_Cancel);
  // Created without a parent: the layout that the caller adds it to takes it over.
  buttons.row = new QHBoxLayout;
  buttons.row->setContentsMargins(side_margin, 6, side_margin, 12);
  buttons.row->addStretch(1);
  buttons.row->addWidget(buttons.Btn_OK);
  buttons.row->addWidget(buttons.Btn_Cancel);
  return buttons;
}

// The dialog must not have a layout yet, and it takes over `body` and `buttons`. The title panel
// has a fixed height, so a positive `body_stretch` gives spare height to the body.
QVBoxLayout* Stack_Dialog(QWidget* dialog, const Title_Panel& title, QLayout* body, int body_stretch,
                          QLayout* buttons) {
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(title.panel);
  layout->addLayout(body, body_stretch);
  layout->addLayout(buttons);
  return layout;
}

}  // namespace marlith::ui
