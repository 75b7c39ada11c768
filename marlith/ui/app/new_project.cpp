#include "marlith/ui/app/new_project.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "common/ui/icons.h"
#include "marlith/ui/window_texts.h"
#include "marlith/workspace/configurations.h"

namespace marlith::ui {

TFNew_Project::TFNew_Project(App_Context context, QWidget* parent) : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("TFNew_Project"));
  title_ = Make_Title_Panel(this, 69);
  title_.L_SW_Code->setText(To_Q(context_.state.SW_Code));

  Label1_ = new QLabel(this);
  Label1_->setObjectName(QStringLiteral("Label1"));
  Label1_->setTextFormat(Qt::PlainText);
  E_New_Proj_ = new QLineEdit(this);
  E_New_Proj_->setObjectName(QStringLiteral("E_New_Proj"));
  E_New_Proj_->setMinimumWidth(300);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 14, 16, 6);
  body->addWidget(Label1_);
  body->addWidget(E_New_Proj_);

  // Enter in the name box is handled by the box itself; a default button
  // would run the creation a second time.
  const OK_Cancel_Row ok_cancel = Make_OK_Cancel_Row(this, 16, false);
  Btn_OK_ = ok_cancel.Btn_OK;
  Btn_Cancel_ = ok_cancel.Btn_Cancel;
  QHBoxLayout* buttons = ok_cancel.row;

  QVBoxLayout* layout = Stack_Dialog(this, title_, body, 0, buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(E_New_Proj_, &QLineEdit::returnPressed, this, &TFNew_Project::Btn_OKClick);
  connect(Btn_OK_, &QPushButton::clicked, this, &TFNew_Project::Btn_OKClick);
  connect(Btn_Cancel_, &QPushButton::clicked, this, &QDialog::reject);
  Set_Lang();
}

void TFNew_Project::Set_Lang() {
  const Text_Table& texts = context_.texts;
  setWindowTitle(Text_Of(texts, 100));
  title_.L_SW_Desc->setText(Text_Of(texts, 101));
  Label1_->setText(Text_Of(texts, 102));
  E_New_Proj_->setToolTip(Hint_Of(texts, 108));
  Caption_And_Hint(Btn_OK_, texts, 103, 109);
  Caption_And_Hint(Btn_Cancel_, texts, 104, 110);
}

void TFNew_Project::FormShow() {
  E_New_Proj_->clear();
  E_New_Proj_->setFocus();
}

void TFNew_Project::Btn_OKClick() {
  if (const std::optional<int> error = Create_Configuration(context_.state, From_Q(E_New_Proj_->text()))) {
    context_.messages.Error(this, Text_Of(context_.texts, *error));
    return;
  }
  accept();
}

void TFNew_Project::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

}  // namespace marlith::ui
