#pragma once
// The Open configuration dialog: lists the configuration folders and returns
// the user's choice in Name_Conf; the main window makes it active. It also
// deletes, renames and copies configurations, inside PROJECTS only.
#include <QDialog>
#include <filesystem>
#include <functional>
#include <optional>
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
  // The chosen configuration, after a question, and a new name asked for.
  void Btn_DeleteClick();
  void Btn_RenameClick();
  void Btn_CopyClick();

  const std::string& Name_Conf() const { return Name_Conf_; }

  // Whether a configuration folder may not be deleted or renamed now (an
  // updater is writing it); the message to show then.
  using Busy_Check = std::function<QString(const std::filesystem::path&)>;
  void Set_Busy_Check(Busy_Check busy) { busy_ = std::move(busy); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Fills the list afresh and selects `name`, else the first entry.
  void Fill_List(const std::string& name);
  // A new name for the chosen configuration, asked with `prompt`; nothing
  // when the user cancels.
  std::optional<std::string> Ask_Name(int title, int prompt);
  bool Refused_As_Busy();

  App_Context context_;
  Busy_Check busy_;
  Title_Panel title_;
  QLabel* Label1_ = nullptr;  // the prompt above the list
  QListWidget* ListBox1_ = nullptr;
  QPushButton* Btn_Delete_ = nullptr;
  QPushButton* Btn_Rename_ = nullptr;
  QPushButton* Btn_Copy_ = nullptr;
  QPushButton* Btn_OK_ = nullptr;
  QPushButton* Btn_Cancel_ = nullptr;
  std::vector<std::string> SL_;  // the configurations listed, in list order
  std::string Name_Conf_;
};

}  // namespace marlith::ui
