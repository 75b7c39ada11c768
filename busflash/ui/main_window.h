#pragma once
// The updater's window TFMain. Without arguments it is the manual tool
// (port, converter search, protection word, project header, firmware);
// with the configurator's eight arguments it shows the automatic sequence's
// status panel and runs that sequence once.
//
// The window reaches the converter only through a Converter_Session (the
// manual tool's own, or the automatic sequence's). Everything that talks to
// the adapter runs on a thread of its own (see Job_Runner), which is also
// the one way the window waits for work; the buttons that would start
// another operation are disabled meanwhile, and Disconnect or closing the
// window stops what runs.
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "busflash/auto/auto_sequence.h"
#include "busflash/auto/command_line.h"
#include "busflash/auto/converter_session.h"
#include "busflash/auto/manual_operations.h"
#include "busflash/auto/port_argument.h"
#include "busflash/auto/status_rows.h"
#include "busflash/ui/job_runner.h"
#include "common/serial/port_list.h"
#include "common/ui/message_service.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace busflash::ui {

// Not 0: the PROTECTION group is hidden and a successful Search Device reads
// the protection word by itself.
inline constexpr int Hide_Protection = 1;

// Outer sizes of the manual window (frame included) and the automatic
// panel's client area.
inline constexpr int kManualWidth = 378;
inline constexpr int kManualHeight = 592;
inline constexpr int kManualHeightWithProtection = 681;
inline constexpr int kAutoClientWidth = 402;
inline constexpr int kAutoClientHeight = 162;

inline constexpr const char* kNotConnectedText = "Error! Connect ComPort and Search the device before";
inline constexpr const char* kProtectionText = "Error! Protection isn't correct";
inline constexpr const char* kFirmwareQuestion = "Do you really want to update the firmware?";
inline constexpr const char* kStopQuestion =
    "An operation with the converter is still running. Stop it and close the window?";
inline constexpr const char* kProjectHeaderQuestion =
    "Write Project writes these three values over the first 16 bytes of the configuration on the converter (the "
    "start of its first receive frame). Write them?";
inline constexpr const char* kBootLoaderQuestion =
    "The converter is still in its boot-loader. Send it back to its application before the window closes?";
inline constexpr const char* kSentToApplicationText = "Go to Application sent";

using Port_Lister = std::function<std::vector<common::serial::Port_Choice>()>;
// Asks for a firmware file, starting in `folder`; nothing when the user
// cancels.
using File_Chooser = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& folder)>;

struct Window_Services {
  common::ui::Message_Service* messages = nullptr;
  // Empty: common::serial::Port_Choices.
  Port_Lister list_ports;
  // The workspace's MASTER folder, where the manual firmware write finds its
  // file and leaves its read-back copy.
  std::filesystem::path master_folder;
  // Pauses of the link and the sequence; tests scale them down.
  Session_Timing timing;
  // Empty: the system's ports.
  Channel_Factories factories;
  // Where the bit rate found on a port is kept (null: nowhere), and the
  // configuration's bit rate; a search starts with them.
  std::shared_ptr<const Bit_Rate_Memory> memory;
  std::optional<std::uint32_t> configured_bit_rate;
  // For a manual firmware write whose file is missing. Empty: the file
  // dialog.
  File_Chooser choose_firmware;
};

class TFMain : public QWidget {
  Q_OBJECT

 public:
  // `arguments` are the command line's arguments after the program name.
  TFMain(std::vector<std::string> arguments, Window_Services services, QWidget* parent = nullptr);
  // Stops a running operation and the worker; the port is closed.
  ~TFMain() override;

  // Handlers, by the window's names.
  void FormCreate();
  void Btn_Search_COMPortClick();
  void Btn_ConnectClick();
  void Btn_DisconnectClick();
  void BtnSearchDeviceClick();
  void CreateBinClick();
  void LbButton1Click();
  void LbButton2Click();
  void LbButton3Click();
  void LbButton4Click();
  void LbButton5Click();
  void T_Avvio_AutoTimer();

  void Run_Auto_Sequence();
  void Show_Auto_Status(int init, int firmware, int project);

  const Command_Line& Line() const { return line_; }
  // An operation with the converter is running (the buttons are disabled).
  bool Busy() const { return jobs_.Busy(); }
  // The guards of the operation buttons: each shows its error box and
  // answers false when the operation may not run.
  bool Connected();
  bool Connected_And_Protected();
  // The automatic sequence has run to its end; its result.
  const std::optional<Auto_Result>& Sequence_Result() const { return sequence_result_; }
  // The manual tool's connection, as its session has it; read while no
  // operation runs.
  bool Port_Connected() const { return session_.Is_Open(); }
  bool Protection_Ok() const { return session_.Protection_Accepted(); }
  // What the program ends with when it was started with arguments: the
  // exit code busflash-cli gives for the same outcome (interrupted when the
  // window was closed before the sequence ended).
  int Exit_Code() const;

  bool Auto_Mode = false;

  QTimer T_Avvio_Auto;

 signals:
  // After every operation with the converter, and after the sequence.
  void Operation_Finished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Build_Manual_Groups();
  void Build_Auto_Panel();
  // The window's outer size including the frame that the desktop adds.
  void Set_Outer_Size(int width, int height);
  void Apply_Outer_Size();

  // Starts `work` off the window's thread; `done` runs on it afterwards,
  // unless the operation was stopped.
  void Run_Job(std::function<void()> work, std::function<void()> done);
  void Post(std::function<void()> show) { jobs_.Post(std::move(show)); }
  void Job_Ended();
  void Update_Buttons();
  void Stop_Operation();
  void Disconnect();
  void Fill_Port_List();
  void Apply_Protection(const Protection_Reading& reading);
  // The results of a converter the connection no longer reaches.
  void Clear_Results();
  void Show_Firmware_Status(const QString& text, bool start_progress);
  // The manual firmware file; the user picks one when it is missing.
  std::optional<std::filesystem::path> Manual_Firmware_File();
  Session_Setup Setup_For_Session() const;
  // Where a search stands, on the window's thread.
  void Show_Search(const Search_Event& event, QLabel* label);

  std::vector<std::string> arguments_;
  Window_Services services_;
  Command_Line line_;
  Job_Runner jobs_;
  // The manual tool's connection; used by one operation at a time, on the
  // operation's thread.
  Converter_Session session_;
  std::unique_ptr<Auto_Sequence> sequence_;
  std::optional<Auto_Result> sequence_result_;
  bool stopping_ = false;
  bool disconnect_pending_ = false;
  bool close_pending_ = false;
  // The close sends the converter back to its application first.
  bool leaving_boot_loader_ = false;
  bool sequence_started_ = false;
  QSize outer_size_;

  QWidget* P_Manual_ = nullptr;
  QGroupBox* GB_Update_ = nullptr;
  QGroupBox* GB_Project_ = nullptr;
  QGroupBox* GB_Firmware_ = nullptr;
  QGroupBox* GB_Protection_ = nullptr;

  QLabel* Label4_ = nullptr;
  QComboBox* CB_COMPort_List_ = nullptr;
  QPushButton* Btn_Search_COMPort_ = nullptr;
  QPushButton* Btn_Connect_ = nullptr;
  QPushButton* Btn_Disconnect_ = nullptr;
  QLabel* Label5_ = nullptr;
  QLabel* LStatusCOMPort_ = nullptr;
  QLabel* Label6_ = nullptr;
  QComboBox* CB_CAN_Search_ = nullptr;
  QPushButton* BtnSearchDevice_ = nullptr;
  QLabel* Label12_ = nullptr;
  QLabel* Label7_ = nullptr;
  QLabel* Label16_ = nullptr;
  QLabel* LProtectionWord_ = nullptr;
  QPushButton* CreateBin_ = nullptr;

  QLabel* Label1_ = nullptr;
  QComboBox* CB_BR_C0_ = nullptr;
  QLabel* Label2_ = nullptr;
  QComboBox* CB_BR_C1_ = nullptr;
  QLabel* Label3_ = nullptr;
  QLineEdit* E_ID_Board_ = nullptr;
  QPushButton* LbButton1_ = nullptr;
  QPushButton* LbButton2_ = nullptr;
  QLabel* Label9_ = nullptr;

  QPushButton* LbButton5_ = nullptr;
  QCheckBox* CB_Read_ = nullptr;
  QLabel* Label10_ = nullptr;
  QLabel* Label11_ = nullptr;
  QProgressBar* GPB_ = nullptr;

  QPushButton* LbButton3_ = nullptr;
  QPushButton* LbButton4_ = nullptr;
  QLabel* Label8_ = nullptr;
  QLineEdit* E_Protection_ = nullptr;

  QWidget* Panel_Auto_ = nullptr;
  QLabel* Label13_ = nullptr;
  QLabel* LInit_ = nullptr;
  QLabel* Label14_ = nullptr;
  QLabel* LFirm_ = nullptr;
  QLabel* Label15_ = nullptr;
  QLabel* LProj_ = nullptr;
  QLabel* L_Version_ = nullptr;
  // Why no converter was found, under the rows; hidden until then.
  QLabel* L_Cause_ = nullptr;
  QProgressBar* ProgressBar1_ = nullptr;
};

}  // namespace busflash::ui
