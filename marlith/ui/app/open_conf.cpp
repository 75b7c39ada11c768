/*
 * Shows the configuration folders in a list and lets the user open, delete, rename or copy the
 * chosen one. SL_ holds the names in the same order as the list box rows, so a row number is
 * enough to find a name. The current row passes through ListBox1Click into Name_Conf_, which the
 * button handlers act on and the caller reads after OK. Whatever changes the folders ends in
 * Fill_List, which reads them again. Without a check given through Set_Busy_Check, no delete or
 * rename is refused as busy.
 */
#include "marlith/ui/app/open_conf.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "common/ui/icons.h"
#include "marlith/ui/window_texts.h"
#include "marlith/workspace/configurations.h"

namespace marlith::ui {

TFOpenConf::TFOpenConf(App_Context context, QWidget* parent) : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("TFOpenConf"));
  title_ = Make_Title_Panel(this, 69);
  title_.L_SW_Code->setText(To_Q(context_.state.SW_Code));

  Label1_ = new QLabel(this);
  Label1_->setObjectName(QStringLiteral("Label1"));
  Label1_->setTextFormat(Qt::PlainText);
  ListBox1_ = new QListWidget(this);
  ListBox1_->setObjectName(QStringLiteral("ListBox1"));
  ListBox1_->setSelectionMode(QAbstractItemView::SingleSelection);

  auto make_button = [this](const char* name, const char* icon, QStyle::StandardPixmap fallback) {
    auto* button = new QPushButton(this);
    button->setObjectName(QLatin1String(name));
    button->setIcon(common::ui::Theme_Icon(icon, fallback));
    No_Default_Button(button);
    return button;
  };
  Btn_Delete_ = make_button("Btn_Delete", "edit-delete", QStyle::SP_TrashIcon);
  Btn_Rename_ = make_button("Btn_Rename", "edit-rename", QStyle::SP_FileDialogDetailedView);
  Btn_Copy_ = make_button("Btn_Copy", "edit-copy", QStyle::SP_FileDialogNewFolder);
  auto* manage = new QHBoxLayout;
  manage->addWidget(Btn_Delete_);
  manage->addWidget(Btn_Rename_);
  manage->addWidget(Btn_Copy_);
  manage->addStretch(1);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 12, 16, 6);
  body->addWidget(Label1_);
  body->addWidget(ListBox1_, 1);
  body->addLayout(manage);

  const OK_Cancel_Row ok_cancel = Make_OK_Cancel_Row(this, 16, true);
  Btn_OK_ = ok_cancel.Btn_OK;
  Btn_Cancel_ = ok_cancel.Btn_Cancel;
  QHBoxLayout* buttons = ok_cancel.row;

  Stack_Dialog(this, title_, body, 1, buttons);
  resize(420, 380);

  // This signal also follows the arrow keys, so Name_Conf_ keeps up with the keyboard as well as
  // the mouse.
  connect(ListBox1_, &QListWidget::currentRowChanged, this, &TFOpenConf::ListBox1Click);
  // A double-click opens the configuration, as OK does.
  connect(ListBox1_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    ListBox1Click(ListBox1_->row(item));
    accept();
  });
  connect(Btn_Delete_, &QPushButton::clicked, this, &TFOpenConf::Btn_DeleteClick);
  connect(Btn_Rename_, &QPushButton::clicked, this, &TFOpenConf::Btn_RenameClick);
  connect(Btn_Copy_, &QPushButton::clicked, this, &TFOpenConf::Btn_CopyClick);
  connect(Btn_OK_, &QPushButton::clicked, this, &QDialog::accept);
  connect(Btn_Cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Comes last because it writes to the widgets made above, whose pointers are null until then.
  Set_Lang();
}

void TFOpenConf::Set_Lang() {
  const Text_Table& texts = context_.texts;
  setWindowTitle(Text_Of(texts, 200));
  title_.L_SW_Desc->setText(Text_Of(texts, 201));
  Label1_->setText(Text_Of(texts, 202));
  ListBox1_->setToolTip(Hint_Of(texts, 205));
  Caption_And_Hint(Btn_OK_, texts, 203, 206);
  Caption_And_Hint(Btn_Cancel_, texts, 204, 207);
  // For these three buttons the hint is the text numbered one after the caption, so each pair must
  // stay adjacent.
  Caption_And_Hint(Btn_Delete_, texts, text::kDeleteButton, text::kDeleteButton + 1);
  Caption_And_Hint(Btn_Rename_, texts, text::kRenameButton, text::kRenameButton + 1);
  Caption_And_Hint(Btn_Copy_, texts, text::kCopyButton, text::kCopyButton + 1);
}

void TFOpenConf::FormShow() {
  // An empty list must not hand back the choice of an earlier showing: that
  // folder may have gone since.
  Fill_List(Active_Folder_Name(context_.state));
  ListBox1_->setFocus();
}

void TFOpenConf::ListBox1Click(int row) {
  // A click that selects no entry changes nothing.
  if (row < 0 || row >= static_cast<int>(SL_.size())) return;
  Name_Conf_ = SL_[static_cast<std::size_t>(row)];
}

void TFOpenConf::Fill_List(const std::string& name) {
  SL_ = Load_Existing_Configuration(context_.state.Dir_Projects);
  Name_Conf_.clear();
  {
    // Clearing and refilling would otherwise report rows of a half-built list to ListBox1Click.
    // The block ends with this scope, so the selection below signals normally.
    const QSignalBlocker quiet(ListBox1_);
    ListBox1_->clear();
    for (const std::string& entry : SL_) ListBox1_->addItem(To_Q(entry));
  }
  if (const int row = Open_Preselection(SL_, name); row != -1) ListBox1_->setCurrentRow(row);
  // Sets Name_Conf_ without relying on the signal. With no current row the name stays empty, as
  // cleared above.
  ListBox1Click(ListBox1_->currentRow());
  const bool chosen = ListBox1_->currentRow() >= 0;
  Btn_Delete_->setEnabled(chosen);
  Btn_Rename_->setEnabled(chosen);
  Btn_Copy_->setEnabled(chosen);
}

// Shows the busy message itself, so a caller only has to return. Callers test for an empty
// Name_Conf_ first, since the path would otherwise be that of the projects folder itself.
bool TFOpenConf::Refused_As_Busy() {
  const QString busy = busy_ ? busy_(context_.state.Dir_Projects / Name_Conf_) : QString();
  if (busy.isEmpty()) return false;
  context_.messages.Error(this, busy);
  return true;
}

std::optional<std::string> TFOpenConf::Ask_Name(int title, int prompt) {
  // The input dialog's label is plain text whatever the name holds.
  QInputDialog ask(this);
  // The title reuses a button caption, so the dots are cut: "Rename..." would become "Rename".
  ask.setWindowTitle(Text_Of(context_.texts, title).remove(QStringLiteral("...")));
  ask.setLabelText(Text_With(context_.texts, prompt, {To_Q(Name_Conf_)}));
  ask.setTextValue(To_Q(Name_Conf_));
  // Must follow setLabelText, so that there is a label to find.
  if (auto* label = ask.findChild<QLabel*>()) label->setTextFormat(Qt::PlainText);
  if (ask.exec() != QDialog::Accepted) return std::nullopt;
  return From_Q(ask.textValue());
}

void TFOpenConf::Btn_DeleteClick() {
  if (Name_Conf_.empty() || Refused_As_Busy()) return;
  // A copy, so the question and the delete are sure to name the same folder.
  const std::string name = Name_Conf_;
  if (!context_.messages.Ask(this, Text_With(context_.texts, text::kDeleteQuestion, {To_Q(name)}))) return;
  if (const std::optional<std::string> failed = Delete_Configuration(context_.state, name, context_.texts)) {
    context_.messages.Error(this, To_Q(*failed));
  }
  // Runs after a failed delete too, so the list shows what is on disk now.
  Fill_List(Active_Folder_Name(context_.state));
}

void TFOpenConf::Btn_RenameClick() {
  if (Name_Conf_.empty() || Refused_As_Busy()) return;
  const std::string from = Name_Conf_;
  const std::optional<std::string> to = Ask_Name(text::kRenameButton, text::kRenamePrompt);
  // The box starts with the old name, so OK without an edit ends here.
  if (!to || *to == from) return;
  if (const std::optional<std::string> failed = Rename_Configuration(context_.state, from, *to, context_.texts)) {
    context_.messages.Error(this, To_Q(*failed));
    return;
  }
  Fill_List(*to);
}

// Has no busy test, unlike delete and rename. An unchanged name is passed on to
// Copy_Configuration, whose error is shown.
void TFOpenConf::Btn_CopyClick() {
  if (Name_Conf_.empty()) return;
  const std::optional<std::string> to = Ask_Name(text::kCopyButton, text::kCopyPrompt);
  if (!to) return;
  if (const std::optional<std::string> failed = Copy_Configuration(context_.state, Name_Conf_, *to, context_.texts)) {
    context_.messages.Error(this, To_Q(*failed));
    return;
  }
  Fill_List(*to);
}

void TFOpenConf::showEvent(QShowEvent* event) {
  // Spontaneous events come from the window system, for instance on restoring a minimised window;
  // refilling then would lose the user's selection.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

}  // namespace marlith::ui
