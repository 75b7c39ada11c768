#pragma once
// The Software options dialog: the language, the online options, the two
// table behaviours and the check for a newer version.
#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "marlith/options/version_check.h"
#include "marlith/ui/app/app_context.h"
#include "marlith/ui/window_texts.h"

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace marlith::ui {

class Clickable_Label;
class Version_Check;

class TFSoftOptions : public QDialog {
  Q_OBJECT

 public:
  // `change_language` re-captions every window after a language was loaded.
  TFSoftOptions(App_Context context, Version_Check& version_check, std::function<void()> change_language,
                QWidget* parent);

  void Set_Lang();
  void FormShow();
  void Create_Lang_List();
  void Update_Lang_Page(int num_page);
  void Update_CheckBox();
  // A click on any of the four check boxes.
  void CB_En_ConClick();
  // Previous (forward false) or Next (forward true).
  void Btn_NextClick(bool forward);
  // A click on the picture or the name of slot 0..5.
  void LangClick(int slot);
  void Btn_Check_UpdateClick();
  void LL_Check_UpdateLinkClick();
  void Btn_OKClick();

  const std::string& Language_In_Use() const { return Language_In_Use_; }
  int Show_Page() const { return Show_Page_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Show_Check_Result(Version_Answer answer);

  App_Context context_;
  Version_Check& version_check_;
  std::function<void()> change_language_;

  Title_Panel title_;
  QTabWidget* PageControl_ = nullptr;
  QWidget* TS_Language_ = nullptr;
  QWidget* TS_Connection_ = nullptr;
  QWidget* TS_Software_ = nullptr;
  QLabel* L_Sel_Lang_ = nullptr;
  QLabel* L_Page_Lang_ = nullptr;
  std::array<Clickable_Label*, 6> I_L_{};  // the flags of the six language slots
  std::array<Clickable_Label*, 6> L_L_{};  // their language names
  QPushButton* Btn_Prev_ = nullptr;
  QPushButton* Btn_Next_ = nullptr;
  QCheckBox* CB_En_Con_ = nullptr;  // "Enable Internet Connection"
  QCheckBox* CB_Update_ = nullptr;  // "Check Software Update at Start of Program"
  QPushButton* Btn_Check_Update_ = nullptr;
  Clickable_Label* LL_Check_Update_ = nullptr;  // the check's result; a link to a newer version
  QCheckBox* CB_Soft_Set_Jump_Table_ = nullptr;
  QCheckBox* CB_DoubleClick_Auto_Size_ = nullptr;
  QPushButton* Btn_OK_ = nullptr;
  QPushButton* Btn_Cancel_ = nullptr;

  std::vector<std::string> SL_Languages_;
  int Show_Page_ = 1;
  std::string Language_In_Use_;
  bool check_running_ = false;
  // Results of a check started during an earlier showing are not shown.
  int showing_ = 0;
  // The text the shown check result was taken from; -1 before any.
  int check_result_text_ = -1;
};

}  // namespace marlith::ui
