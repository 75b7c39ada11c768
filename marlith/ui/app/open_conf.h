#pragma once
// The Open configuration dialog: lists the configuration folders and returns
// the user's choice in Name_Conf; the main window makes it active.
#include <QDialog>
#include <string>
#include <vector>

#include "marlith/ui/app/app_context.h"
#include "marlith/ui/window_texts.h"

class QListWidget;
class QPushButton;

namespace marlith::ui {

class TFOpenConf : public QDialog {
  Q_OBJECT

 public:
  TFOpenConf(App_Context context, QWidget* parent);

  void Set_Lang();
  // Rebuilds the list and preselects the active configuration, else the
  // first entry; an empty list leaves an empty choice.
  void FormShow();
  void ListBox1Click(int row);

  const std::string& Name_Conf() const { return Name_Conf_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  App_Context context_;
  Title_Panel title_;
  QLabel* Label1_ = nullptr;  // the prompt above the list
  QListWidget* ListBox1_ = nullptr;
  QPushButton* Btn_OK_ = nullptr;
  QPushButton* Btn_Cancel_ = nullptr;
  std::vector<std::string> SL_;  // the configurations listed, in list order
  std::string Name_Conf_;
};

}  // namespace marlith::ui
