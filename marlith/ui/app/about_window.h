#pragma once
// The About window: its labels from the text table, a picture and a link to
// the maker's home page.
#include <QDialog>

#include "marlith/ui/app/app_context.h"

class QLabel;
class QPushButton;

namespace marlith::ui {

class Clickable_Label;

class TFAbout : public QDialog {
  Q_OBJECT

 public:
  TFAbout(App_Context context, QWidget* parent);

  // The values are set afresh at every showing, in the language in use.
  void FormShow();
  void Logo_Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  App_Context context_;
  Clickable_Label* I_Logo_ = nullptr;
  QLabel* L_Software_ = nullptr;
  QLabel* L_SW_Desc_ = nullptr;
  QLabel* L_Code_ = nullptr;
  QLabel* L_Version_ = nullptr;
  QLabel* L_Document_ = nullptr;
  Clickable_Label* LL_Web_ = nullptr;
  QPushButton* Btn_OK_ = nullptr;
};

// The configurator's emblem, drawn rather than copied from artwork: a
// converter box joining a CAN line to a PROFIBUS line.
QPixmap Draw_Converter_Picture(int size);

}  // namespace marlith::ui
