#pragma once
// "Import from DBC": the messages of a CAN database as a list with check
// boxes, those the chosen node sends (transmit window) or receives (receive
// window) ticked. The reading and the mapping to frames are the core's.
#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "marlith/dbc/dbc_file.h"
#include "marlith/model/typed_frames.h"
#include "marlith/texts/text_table.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace marlith::ui {

class Dbc_Import_Dialog : public QDialog {
  Q_OBJECT

 public:
  // `choose_file` asks for a file to read; an empty answer changes nothing.
  Dbc_Import_Dialog(const Text_Table& texts, bool transmit, std::function<QString(QWidget*)> choose_file,
                    QWidget* parent = nullptr);

  // Reads a file: its nodes into the node list, its messages into the table.
  // A file that cannot be read is said under the table and lists nothing.
  void Load(const QString& file);

  // The frames of the ticked messages, in file order.
  std::vector<Typed_Frame> Chosen_Frames() const;

  QLineEdit* E_File;
  QPushButton* Btn_Browse;
  QComboBox* CB_Node;
  QTableWidget* ACG_Messages;
  QLabel* L_Problem;
  QPushButton* Btn_OK;
  QPushButton* Btn_Cancel;

 private:
  void Tick_For_Node();
  void Btn_OKClick();

  const Text_Table& texts_;
  bool transmit_;
  std::function<QString(QWidget*)> choose_file_;
  std::optional<Dbc_Database> database_;
};

}  // namespace marlith::ui
