/*
 * Builds labels, buttons, lists and groups that carry an object name. Each is created under the
 * given parent, which by Qt's rules deletes it, so callers keep plain pointers.
 */
#include "busflash/ui/form_parts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "common/ui/icons.h"
#include "common/ui/window_parts.h"

namespace busflash::ui {

QLabel* Make_Label(QWidget* parent, const char* name, const QString& text) {
  QLabel* label = common::ui::Named_Label(parent, name);
  label->setText(text);
  return label;
}

QPushButton* Make_Button(QWidget* parent, const char* name, const char* caption, QStyle::StandardPixmap picture,
                         const char* theme_icon) {
  // Captions are read as Latin-1, so a UTF-8 caption with non-ASCII characters would show wrong
  // ones.
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QLatin1String(name));
  button->setIcon(common::ui::Theme_Icon(theme_icon, picture));
  common::ui::No_Default_Button(button);
  return button;
}

QComboBox* Make_List(QWidget* parent, const char* name, bool editable) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QLatin1String(name));
  list->setEditable(editable);
  // Without this, Qt would add typed text to the list when Enter is pressed.
  if (editable) list->setInsertPolicy(QComboBox::NoInsert);
  return list;
}

QGroupBox* Make_Group(QWidget* parent, const char* name, const char* caption) {
  auto* group = new QGroupBox(QString::fromLatin1(caption), parent);
  group->setObjectName(QLatin1String(name));
  return group;
}

}  // namespace busflash::ui
