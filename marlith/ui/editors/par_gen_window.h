#pragma once
// The communication parameters window: CAN bit rate, PROFIBUS station
// address and the GSD mapping flag of the active configuration.
#include <QDialog>

#include "common/ui/message_service.h"
#include "marlith/texts/text_table.h"
#include "marlith/ui/editors/file_guard.h"
#include "marlith/workspace/workspace_state.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWheelEvent;

namespace marlith::ui {

class Collapsible_Panel;

class TFParGen : public QDialog {
  Q_OBJECT

 public:
  TFParGen(Workspace_State& state, const Text_Table& texts, common::ui::Message_Service& messages,
           QWidget* parent = nullptr);

  // Captions and hints from the text table; again after a language change.
  void Set_Lang();

  // An edit was made since the window loaded its file.
  bool Is_Change() const { return is_change_; }

  // Every showing starts from the file, never from the last showing's edits.
  // A file that cannot be read keeps the window closed, or, with the user's
  // consent and a copy of it kept, opens it with the default values.
  void setVisible(bool visible) override;
  int exec() override;
  // Cancel, Escape and the title-bar close box: asks before edits are lost.
  void reject() override;

  QLabel* L_SW_Code;
  QLabel* L_SW_Desc;
  QScrollArea* CPG;
  Collapsible_Panel* CP_CAN;
  Collapsible_Panel* CP_PROFIBUS;
  QLabel* L_CAN_Baudrate;
  QComboBox* CB_CAN_Baudrate;
  QLabel* L_PROFIBUS_IDDevice;
  QLineEdit* E_PROFIBUS_IDDevice;
  QLabel* L_PROFIBUS_Baudrate;
  QComboBox* CB_PROFIBUS_Baudrate;
  QCheckBox* CB_PROFIBUS_CAN_Mapping;
  QPushButton* Btn_OK;
  QPushButton* Btn_Cancel;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build_Controls();
  void FormShow();
  void Btn_OKClick();
  void Btn_CancelClick();
  void On_Change();
  void Order_TAB_Panels();
  void Order_TAB_Panels_52830();
  void Move_GroupBoxs();
  void RePosition_Objects_52830();
  void RePosition_Object_CAN();
  void RePosition_Object_PROFIBUS();
  bool FormMouseWheel(const QWheelEvent& wheel);

  Workspace_State& state_;
  const Text_Table& texts_;
  common::ui::Message_Service& messages_;
  bool is_change_ = false;
  Edited_File_Gate file_gate_;
};

}  // namespace marlith::ui
