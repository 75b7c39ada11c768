/*
 * Runs an editable combo box whose entries show a label and carry the port argument as item data.
 * A listed entry yields that argument, typed text yields itself in the file system's encoding.
 */
#include "common/ui/port_field.h"

#include <QFile>

namespace common::ui {

void Fill_Port_Field(QComboBox& field, const std::vector<common::serial::Port_Choice>& choices) {
  field.setEditable(true);
  // A typed port is used once; it does not join the list.
  field.setInsertPolicy(QComboBox::NoInsert);
  field.clear();
  for (const common::serial::Port_Choice& choice : choices) {
    field.addItem(QString::fromStdString(choice.label), QString::fromStdString(choice.argument));
  }
  if (field.count() > 0) field.setCurrentIndex(0);
}

// Editing the text leaves the current index where it was, so the text has to be compared as well.
bool Port_Typed(const QComboBox& field) {
  const int index = field.currentIndex();
  return index < 0 || field.itemText(index) != field.currentText();
}

std::string Chosen_Port(const QComboBox& field) {
  if (!Port_Typed(field)) return field.itemData(field.currentIndex()).toString().toStdString();
  return QFile::encodeName(field.currentText()).toStdString();
}

void Choose_Port(QComboBox& field, const std::string& argument, bool typed) {
  if (argument.empty()) return;
  const int index = field.findData(QString::fromStdString(argument));
  // A listed port is selected whether or not it was typed; an unlisted one is restored only when
  // typed.
  if (index >= 0) {
    field.setCurrentIndex(index);
  } else if (typed) {
    field.setEditText(QFile::decodeName(QByteArray::fromStdString(argument)));
  }
}

}  // namespace common::ui
