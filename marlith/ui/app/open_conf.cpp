#include "marlith/ui/app/open_conf.h"

#include <QHBoxLayout>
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

  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 12, 16, 6);
  body->addWidget(Label1_);
  body->addWidget(ListBox1_, 1);

  const OK_Cancel_Row ok_cancel = Make_OK_Cancel_Row(this, 16, true);
  Btn_OK_ = ok_cancel.Btn_OK;
  Btn_Cancel_ = ok_cancel.Btn_Cancel;
  QHBoxLayout* buttons = ok_cancel.row;

  Stack_Dialog(this, title_, body, 1, buttons);
  resize(420, 380);

  connect(ListBox1_, &QListWidget::currentRowChanged, this, &TFOpenConf::ListBox1Click);
  connect(Btn_OK_, &QPushButton::clicked, this, &QDialog::accept);
  connect(Btn_Cancel_, &QPushButton::clicked, this, &QDialog::reject);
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
}

void TFOpenConf::FormShow() {
  SL_ = Load_Existing_Configuration(context_.state.Dir_Projects);
  // An empty list must not hand back the choice of an earlier showing: that
  // folder may have gone since.
  Name_Conf_.clear();
  {
    const QSignalBlocker quiet(ListBox1_);
    ListBox1_->clear();
    for (const std::string& name : SL_) ListBox1_->addItem(To_Q(name));
  }
  const int preselected = Open_Preselection(SL_, context_.state);
  if (preselected != -1) ListBox1_->setCurrentRow(preselected);
  ListBox1Click(ListBox1_->currentRow());
  ListBox1_->setFocus();
}

void TFOpenConf::ListBox1Click(int row) {
  // A click that selects no entry changes nothing.
  if (row < 0 || row >= static_cast<int>(SL_.size())) return;
  Name_Conf_ = SL_[static_cast<std::size_t>(row)];
}

void TFOpenConf::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

}  // namespace marlith::ui
