#pragma once
// The New configuration dialog: creates an empty configuration folder and
// makes it the active configuration.
#include <QDialog>

#include "marlith/ui/app/app_context.h"
#include "marlith/ui/window_texts.h"

class QLineEdit;
class QPushButton;

namespace marlith::ui {

class TFNew_Project : public QDialog {
  Q_OBJECT

 public:
  TFNew_Project(App_Context context, QWidget* parent);

  void Set_Lang();
  void FormShow();
  // Creates the configuration named in the edit box; closes with OK on
  // success, else shows the message and stays open.
  void Btn_OKClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  App_Context context_;
  Title_Panel title_;
  QLabel* Label1_ = nullptr;  // the prompt above the name
  QLineEdit* E_New_Proj_ = nullptr;
  QPushButton* Btn_OK_ = nullptr;
  QPushButton* Btn_Cancel_ = nullptr;
};

}  // namespace marlith::ui
