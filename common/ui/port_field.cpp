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

std::string Chosen_Port(const QComboBox& field) {
  const int index = field.currentIndex();
  const QString text = field.currentText();
  if (index >= 0 && field.itemText(index) == text) return field.itemData(index).toString().toStdString();
  return QFile::encodeName(text).toStdString();
}

}  // namespace common::ui
