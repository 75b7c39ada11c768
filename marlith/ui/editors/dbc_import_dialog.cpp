/*
 * Lets the user pick a DBC file, a node and the messages to import as frames. Load reads the file
 * into database_ and fills the node box and the table; Tick_For_Node then preselects the messages
 * whose role for the chosen node matches the dialog's direction. The user can adjust the ticks,
 * and Chosen_Frames turns the ticked rows into frames. Table row n always stands for message n of
 * database_, so the rows must not be sorted or removed on their own.
 */
#include "marlith/ui/editors/dbc_import_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "marlith/dbc/dbc_import.h"
#include "marlith/dbc/dbc_names.h"
#include "marlith/ui/window_texts.h"

namespace marlith::ui {

namespace {

// The order must match the header labels set in the constructor. kColumns is no column but their
// number, 5, as the values count from 0.
enum Column { kImportColumn, kNameColumn, kIdentifierColumn, kLengthColumn, kSenderColumn, kColumns };

// A table item the user reads but does not edit.
QTableWidgetItem* Shown_Item(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

Dbc_Import_Dialog::Dbc_Import_Dialog(const Text_Table& texts, bool transmit,
                                     std::function<QString(QWidget*)> choose_file, QWidget* parent)
    : QDialog(parent), texts_(texts), transmit_(transmit), choose_file_(std::move(choose_file)) {
  setObjectName(QStringLiteral("Dbc_Import"));
  setWindowTitle(Text_Of(texts_, text::kDbcImportTitle));
  E_File = new QLineEdit(this);
  E_File->setObjectName(QStringLiteral("E_File"));
  Btn_Browse = new QPushButton(Text_Of(texts_, text::kDbcBrowse), this);
  Btn_Browse->setObjectName(QStringLiteral("Btn_Browse"));
  No_Default_Button(Btn_Browse);
  CB_Node = new QComboBox(this);
  CB_Node->setObjectName(QStringLiteral("CB_Node"));
  ACG_Messages = new QTableWidget(0, kColumns, this);
  ACG_Messages->setObjectName(QStringLiteral("ACG_Messages"));
  ACG_Messages->setHorizontalHeaderLabels(
      {Text_Of(texts_, text::kDbcImportColumn), Text_Of(texts_, text::kDbcMessageColumn),
       Text_Of(texts_, text::kDbcIdentifierColumn), Text_Of(texts_, text::kDbcLengthColumn),
       Text_Of(texts_, text::kDbcSenderColumn)});
  ACG_Messages->verticalHeader()->hide();
  ACG_Messages->horizontalHeader()->setStretchLastSection(true);
  ACG_Messages->setColumnWidth(kImportColumn, 60);
  ACG_Messages->setColumnWidth(kNameColumn, 220);
  ACG_Messages->setColumnWidth(kIdentifierColumn, 110);
  L_Problem = Named_Label(this, "L_Problem");
  L_Problem->setWordWrap(true);
  L_Problem->hide();
  Btn_OK = new QPushButton(Text_Of(texts_, text::kDbcImportOk), this);
  Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
  // Enter in the file field reads the file; it must not import at once.
  No_Default_Button(Btn_OK);
  Btn_Cancel = new QPushButton(Text_Of(texts_, text::kDbcImportCancel), this);
  Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
  No_Default_Button(Btn_Cancel);

  auto* file_label = Plain_Label(this);
  file_label->setText(Text_Of(texts_, text::kDbcFileLabel));
  auto* node_label = Plain_Label(this);
  node_label->setText(Text_Of(texts_, text::kDbcNodeLabel));
  auto* choices = new QGridLayout;
  choices->addWidget(file_label, 0, 0);
  choices->addWidget(E_File, 0, 1);
  choices->addWidget(Btn_Browse, 0, 2);
  choices->addWidget(node_label, 1, 0);
  choices->addWidget(CB_Node, 1, 1, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Btn_OK);
  buttons->addWidget(Btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addWidget(ACG_Messages, 1);
  layout->addWidget(L_Problem);
  layout->addLayout(buttons);
  resize(760, 420);

  connect(Btn_Browse, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function would throw, so a missing chooser counts as no choice. An
    // empty result leaves the loaded file and the ticks as they are.
    const QString chosen = choose_file_ ? choose_file_(this) : QString();
    if (chosen.isEmpty()) return;
    E_File->setText(chosen);
    Load(chosen);
  });
  // editingFinished comes on Enter and when the field loses focus, not on each key. setText does
  // not send it, so Load can write the field without starting itself again.
  connect(E_File, &QLineEdit::editingFinished, this, [this] { Load(E_File->text()); });
  connect(CB_Node, &QComboBox::currentIndexChanged, this, [this] { Tick_For_Node(); });
  connect(Btn_OK, &QPushButton::clicked, this, &Dbc_Import_Dialog::Btn_OKClick);
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Clears the old database, nodes, rows and problem text before reading, so a failed read leaves
// nothing of the previous file behind. With an empty name or an unreadable file database_ stays
// empty, and Chosen_Frames then returns no frames.
void Dbc_Import_Dialog::Load(const QString& file) {
  if (E_File->text() != file) E_File->setText(file);
  database_.reset();
  // Clearing and filling the box would send currentIndexChanged several times while the table is
  // still incomplete. The block holds until Load returns, which is why Tick_For_Node is called
  // directly at the end.
  const QSignalBlocker quiet(CB_Node);
  CB_Node->clear();
  ACG_Messages->setRowCount(0);
  L_Problem->hide();
  if (file.isEmpty()) return;
  auto read = Read_Dbc_File(From_Q(file));
  if (!read) {
    L_Problem->setText(Text_Of(texts_, text::kDbcUnreadable) + QLatin1Char('\n') + To_Q(read.error().message));
    L_Problem->show();
    return;
  }
  database_ = std::move(*read);
  for (const std::string& node : database_->nodes) CB_Node->addItem(To_Q(node));
  // findText gives -1 when the file does not name the default node; the first node is selected
  // instead. If the file lists no nodes, the box stays without a selection and its text is empty.
  const int converter = CB_Node->findText(To_Q(std::string(kDefaultDbcNode)));
  CB_Node->setCurrentIndex(converter >= 0 ? converter : 0);
  ACG_Messages->setRowCount(static_cast<int>(database_->messages.size()));
  for (int row = 0; row < ACG_Messages->rowCount(); ++row) {
    const Dbc_Message& message = database_->messages[static_cast<std::size_t>(row)];
    auto* tick = new QTableWidgetItem;
    // A message that does not fit a frame gets no flags at all: its tick box is greyed out and the
    // user cannot change it.
    tick->setFlags(Fits_A_Frame(message) ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags);
    ACG_Messages->setItem(row, kImportColumn, tick);
    ACG_Messages->setItem(row, kNameColumn, Shown_Item(To_Q(message.name)));
    ACG_Messages->setItem(row, kIdentifierColumn, Shown_Item(To_Q(Cob_Id_Text(message.identifier, message.extended))));
    QString length = QString::number(message.size);
    if (!Fits_A_Frame(message))
      length += QStringLiteral(" (") + Text_Of(texts_, text::kDbcNotClassic) + QLatin1Char(')');
    ACG_Messages->setItem(row, kLengthColumn, Shown_Item(length));
    ACG_Messages->setItem(row, kSenderColumn, Shown_Item(To_Q(message.transmitter)));
  }
  Tick_For_Node();
}

// Sets the tick of every row anew, so choosing another node discards the ticks the user changed by
// hand. It needs the import items that Load has put in each row.
void Dbc_Import_Dialog::Tick_For_Node() {
  if (!database_) return;
  const std::string node = From_Q(CB_Node->currentText());
  const Dbc_Role wanted = transmit_ ? Dbc_Role::Transmit : Dbc_Role::Receive;
  for (int row = 0; row < ACG_Messages->rowCount(); ++row) {
    const Dbc_Message& message = database_->messages[static_cast<std::size_t>(row)];
    ACG_Messages->item(row, kImportColumn)
        ->setCheckState(Role_Of(message, node) == wanted ? Qt::Checked : Qt::Unchecked);
  }
}

// Builds the frames afresh from the ticks on each call and changes nothing. The frames follow the
// order of the messages in the file, and the list is empty when nothing is ticked.
std::vector<Typed_Frame> Dbc_Import_Dialog::Chosen_Frames() const {
  std::vector<Typed_Frame> frames;
  if (!database_) return frames;
  for (int row = 0; row < ACG_Messages->rowCount(); ++row) {
    if (ACG_Messages->item(row, kImportColumn)->checkState() != Qt::Checked) continue;
    frames.push_back(Frame_Of(*database_, database_->messages[static_cast<std::size_t>(row)], transmit_));
  }
  return frames;
}

// Closes the dialog only if the ticked messages do not exceed kFrameRows; exactly that many still
// pass, and so does none. Otherwise the dialog stays open with its ticks, and the message names
// the number chosen and the limit, so the user can untick some and try again.
void Dbc_Import_Dialog::Btn_OKClick() {
  const std::size_t chosen = Chosen_Frames().size();
  if (chosen > static_cast<std::size_t>(kFrameRows)) {
    L_Problem->setText(Text_With(texts_, text::kDbcTooMany, {QString::number(chosen), QString::number(kFrameRows)}));
    L_Problem->show();
    return;
  }
  accept();
}

}  // namespace marlith::ui
