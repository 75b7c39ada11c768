#pragma once
// The update dialog: the adapter's port, the CAN bit rate, what to transfer
// and the firmware file to write; it builds the updater's command and hands
// it to the main window, which starts the updater and waits for it.
#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "common/serial/port_list.h"
#include "marlith/ui/app/app_context.h"
#include "marlith/ui/window_texts.h"
#include "marlith/update/update_command.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace common::ui {
class Elided_Label;
}

namespace marlith::ui {

using Port_Lister = std::function<std::vector<common::serial::Port_Choice>()>;
// Starts the updater: the command, and whether its port was typed rather
// than picked from the list.
using Updater_Launcher = std::function<void(const Updater_Command&, bool)>;

class TFBoot : public QDialog {
  Q_OBJECT

 public:
  TFBoot(App_Context context, Port_Lister list_ports, Open_File_Asker ask_open_file, Updater_Launcher start_program,
         QWidget* parent);

  // Texts are taken at every showing; a language change reaches the dialog
  // at its next opening.
  void Set_Lang();
  void FormShow();
  void update_CAN_ComPort();
  void Btn_CAN_COM_ListClick();
  void Btn_UpdateClick();
  // Lets the user pick another firmware file; false when none was chosen.
  bool Btn_Firmware_FileClick();

  // The firmware file an update writes: the MASTER folder's at every
  // opening, until the user picks another.
  const std::filesystem::path& Firmware() const { return firmware_file_; }

  // The CAN bit rate of the configuration image about to be written, for
  // the updater's search.
  void Set_Configured_Bit_Rate(std::optional<std::uint32_t> bit_rate) { configured_bit_rate_ = bit_rate; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Show_Firmware_File();
  // The option to start with: `option`, or what the user chose instead
  // when its firmware file is missing; nothing when nothing may start.
  std::optional<int> Option_With_Firmware(int option);

  App_Context context_;
  Port_Lister list_ports_;
  Open_File_Asker ask_open_file_;
  std::filesystem::path firmware_file_;
  Updater_Launcher start_program_;
  std::optional<std::uint32_t> configured_bit_rate_;

  Title_Panel title_;
  QWidget* P_CAN_ = nullptr;
  QWidget* P_Options_ = nullptr;
  QWidget* P_Button_ = nullptr;
  QLabel* L_CAN_COM_ = nullptr;
  QComboBox* CB_CAN_COM_Port_ = nullptr;
  QPushButton* Btn_CAN_COM_List_ = nullptr;
  QLabel* L_CAN_Baudrate_ = nullptr;
  QComboBox* CB_CAN_Baudrate_ = nullptr;
  QLabel* L_Update_Option_ = nullptr;
  QComboBox* CB_Update_Options_ = nullptr;
  QCheckBox* CB_Update_Option_Read_Back_ = nullptr;
  QWidget* P_Firmware_ = nullptr;
  QLabel* L_Firmware_File_ = nullptr;
  common::ui::Elided_Label* L_Firmware_Path_ = nullptr;
  QPushButton* Btn_Firmware_File_ = nullptr;
  QPushButton* Btn_Cancel_ = nullptr;
  QPushButton* Btn_Update_ = nullptr;
};

}  // namespace marlith::ui
