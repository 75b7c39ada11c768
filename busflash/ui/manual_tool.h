#pragma once
// The updater's manual tool: the UPDATE, PROJECT, FIRMWARE and PROTECTION
// groups over one Converter_Session. Each handler collects what the user
// chose and typed, runs the session's operation on the job runner and
// shows what it returns; the buttons that would start another operation
// are disabled meanwhile.
#include <QWidget>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "busflash/auto/converter_session.h"
#include "busflash/ui/job_runner.h"
#include "busflash/ui/session_events.h"
#include "busflash/ui/window_services.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace busflash::ui {

class Manual_Tool : public QWidget {
  Q_OBJECT

 public:
  // `services` outlives the tool.
  Manual_Tool(const Window_Services& services, QWidget* parent = nullptr);
  // Stops a running operation at once; the port is closed.
  ~Manual_Tool() override;

  // Handlers, by the window's names.
  void Btn_Search_COMPortClick();
  void Btn_ConnectClick();
  void Btn_DisconnectClick();
  void BtnSearchDeviceClick();
  // Go to Application.
  void CreateBinClick();
  // Write Project, Read Project, Read Protection, Write Protection, Write
  // Firmware.
  void LbButton1Click();
  void LbButton2Click();
  void LbButton3Click();
  void LbButton4Click();
  void LbButton5Click();

  void Fill_Port_List();
  void Show_Protection_Group(bool shown);

  // An operation with the converter is running.
  bool Busy() const { return runner_.Busy(); }
  // The guards of the operation buttons: each shows its error box and
  // answers false when the operation may not run.
  bool Connected();
  bool Connected_And_Protected();
  // As the session has it; read while no operation runs.
  bool Port_Connected() const { return session_.Is_Open(); }
  bool Protection_Ok() const { return session_.Protection_Accepted(); }

  // The window is to close: a running transfer is stopped in order once
  // the user agrees (another operation at once), and a converter left in
  // its boot-loader may first be sent back to its application. A second
  // close while the stop is under way ends it at once.
  Close_Step Prepare_Close();
  // Closes the port, as Disconnect does; no operation runs.
  void Close_Port() { Disconnect(); }

 signals:
  // What Prepare_Close waited for has ended.
  void Closable();

 private:
  enum class After_Job { kNothing, kDisconnect, kClose };

  void Build_Groups();
  void Connect_Events();
  bool Run(std::function<void()> job);
  void Job_Ended();
  void Update_Buttons();
  // A transfer stops after its present request; anything else at once.
  void Stop_Running();
  void Disconnect();
  // What was shown of a converter the connection no longer reaches; a
  // firmware left incomplete stays said.
  void Clear_Results();
  void Apply_Protection(const Protection_Reading& reading);
  // The manual firmware file; the user picks one when it is missing.
  std::optional<std::filesystem::path> Manual_Firmware_File();
  // A failure the user did not bring about themselves, in a box.
  void Show_Failure(const Failure& failure);

  void On_Connected(const common::Status& opened);
  void On_Search_Stepped(const Search_Event& event);
  void On_Searched(const Search_Outcome& outcome);
  void On_Header_Read(const Update_Result<Project_Header>& header);
  void On_Sent_To_Application(const Update_Status& sent);
  void On_Firmware_Step(Area_Update::Step step);
  void On_Firmware_Written(const Firmware_Result& result);

  const Window_Services& services_;
  Converter_Session session_;
  Session_Events events_;
  After_Job after_ = After_Job::kNothing;
  // A firmware write runs: a stop waits for its present request.
  bool transfer_running_ = false;
  // The firmware status says the converter is left with it incomplete.
  bool firmware_left_incomplete_ = false;

  QGroupBox* protection_group_ = nullptr;
  QComboBox* port_list_ = nullptr;
  QLabel* port_status_ = nullptr;
  QComboBox* search_bit_rate_ = nullptr;
  QLabel* search_status_ = nullptr;
  QLabel* protection_verdict_ = nullptr;
  QComboBox* can0_bit_rate_ = nullptr;
  QComboBox* can1_bit_rate_ = nullptr;
  QLineEdit* board_ = nullptr;
  QLabel* project_status_ = nullptr;
  QCheckBox* read_after_write_ = nullptr;
  QLabel* firmware_status_ = nullptr;
  QProgressBar* firmware_progress_ = nullptr;
  QLabel* protection_status_ = nullptr;
  QLineEdit* typed_protection_ = nullptr;
  // Disabled while an operation runs.
  std::vector<QPushButton*> operation_buttons_;

  // Last: its thread ends first, while everything its job uses exists.
  Job_Runner runner_;
};

}  // namespace busflash::ui
