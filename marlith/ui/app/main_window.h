#pragma once
// The configurator's main window: the active configuration, the numbered
// steps from creating a configuration to updating the device, the periodic
// version check and the re-captioning of every window after a language
// change. It creates every other window once: the dialogs open modally, the
// I/O map opens beside the window that asks for it and follows each save of
// a frame list, and the updater runs as a child program that the window
// waits for and whose outcome it shows.
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "marlith/ui/app/app_context.h"
#include "marlith/ui/app/boot_dialog.h"
#include "marlith/ui/app/new_project.h"
#include "marlith/ui/app/program_starter.h"
#include "marlith/ui/app/version_check.h"
#include "marlith/ui/window_texts.h"
#include "marlith/update/update_record.h"
#include "marlith/workspace/startup.h"

class QPushButton;

namespace common::ui {
class Elided_Label;
}

namespace marlith::ui {

class Clickable_Label;
class TFAbout;
class TFOpenConf;
class TFSoftOptions;
class TFParGen;
class TFReceiveCAN;
class TFTransmitCAN;
class TFCAN_Bytes_SWAP;
class TFIO_Map;

// Asks for the name of a file to save: parent, the file offered (its
// folder and name), filter.
using Save_File_Asker = std::function<QString(QWidget*, const QString&, const QString&)>;

// What the main window reaches outside the program through; tests replace
// them.
struct App_Services {
  std::shared_ptr<Program_Starter> starter;  // required
  Port_Lister list_ports;
  Save_File_Asker ask_save_file;
  Open_File_Asker ask_open_file;
  QUrl version_url;
  std::chrono::milliseconds version_timeout = kVersionCheckTimeout;
  // How long input waits for the updater.
  std::chrono::milliseconds updater_wait = kUpdaterWaitBound;
};

// The services of a real run: child processes, the system's serial ports,
// the desktop's save dialog and the maker's version service.
App_Services Default_Services(const Workspace_State& state);

inline constexpr std::chrono::milliseconds kFirstVersionCheck{60000};
inline constexpr std::chrono::milliseconds kVersionCheckInterval{7200000};

class TFMarlithFirmWare : public QWidget {
  Q_OBJECT

 public:
  // The start-up steps that need no window have run already (Run_Startup).
  TFMarlithFirmWare(App_Context context, App_Services services, const Startup_Result& startup,
                    QWidget* parent = nullptr);
  ~TFMarlithFirmWare() override;

  void Set_Lang();
  // Re-captions every window, in the fixed order.
  void Change_Language();

  // One handler for all eleven buttons, dispatched in the fixed order.
  void Btn_Click(QPushButton* button);
  void Create_New_Project();
  void Open_Project();
  void Create_GSD();
  void Create_DBC();
  // The PROFIBUS I/O map of the active configuration, beside `owner`.
  void Show_IO_Map(QWidget* owner);
  void Update_Device();
  void Timer_UpdateTimer();
  void LL_UpdateLinkClick();
  void L_VelmoraClick();
  // Starts the updater and returns. Input to every window waits until the
  // updater ends or the wait bound has passed, while the windows keep
  // painting; the updater is watched until it ends, and its outcome goes to
  // the configuration it updated. `port_typed`: the port was typed, not
  // picked; it is remembered once the run has opened it.
  void Start_Program(const Updater_Command& command, bool port_typed);

  TFAbout& About() { return *about_; }
  TFNew_Project& New_Project() { return *new_project_; }
  TFOpenConf& Open_Conf() { return *open_conf_; }
  TFSoftOptions& Soft_Options() { return *soft_options_; }
  TFParGen& Par_Gen() { return *par_gen_; }
  TFReceiveCAN& Receive_CAN() { return *receive_can_; }
  TFTransmitCAN& Transmit_CAN() { return *transmit_can_; }
  TFCAN_Bytes_SWAP& Bytes_SWAP() { return *bytes_swap_; }
  TFBoot& Boot() { return *boot_; }
  TFIO_Map& Map_Window() { return *io_map_; }
  QTimer& Timer_Update() { return Timer_Update_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Build_Controls();
  void Set_Name_Conf();
  bool Update_Timer_Allowed() const;
  void Show_Title_Notes();
  void Show_Gsd_Written();
  // Why the active configuration's files could not be read, in the language
  // in use where it is a file that is damaged or unreadable.
  QString Read_Failure_Text(const common::Error& error) const;
  // The outcome of the active configuration's last update, in the language
  // in use.
  void Show_Last_Update();
  // Says so when an updater still runs: true, and nothing may start.
  bool Refused_While_Updating(QWidget* owner);
  void End_Update_Indicator();
  // The wait bound has passed with the updater still running.
  void End_Update_Wait();
  void Updater_Ended(const Updater_Outcome& outcome);
  // Keeps the outcome in the configuration's folder and shows it.
  void Record_Update(const std::filesystem::path& folder, const Updater_Outcome& outcome, bool configuration_only,
                     const QDateTime& time);

  App_Context context_;
  App_Services services_;
  Version_Check* version_check_ = nullptr;
  QTimer Timer_Update_;
  bool check_in_flight_ = false;
  bool newer_version_ = false;
  bool updater_running_ = false;
  bool centred_ = false;

  // The updater started last, while it runs.
  struct Update_Watch {
    std::filesystem::path folder;  // the configuration it updates
    QDateTime started;
    bool configuration_only = false;
    std::string port;
    bool port_typed = false;
  };
  std::optional<Update_Watch> watch_;
  QTimer update_wait_;
  QPointer<QWidget> update_indicator_;
  // The records this run of the program kept, by configuration folder: they
  // stand even where the folder could not take the file.
  std::map<std::filesystem::path, Update_Record> update_records_;

  Title_Panel title_;
  Clickable_Label* LL_Update_ = nullptr;
  common::ui::Elided_Label* L_Update_Running_ = nullptr;
  QPushButton* Btn_Info_ = nullptr;
  QPushButton* Btn_Opz_ = nullptr;  // "Options"
  QPushButton* Btn_Close_ = nullptr;
  QLabel* L_Begin_ = nullptr;
  QLabel* L_Name_Conf_ = nullptr;
  common::ui::Elided_Label* L_Name_Conf_L2_ = nullptr;
  std::array<QLabel*, 8> L_Step_{};
  QPushButton* Btn_New_ = nullptr;
  QPushButton* Btn_Open_ = nullptr;
  QPushButton* Btn_Prm_Gen_ = nullptr;  // step 3, "Set Communication"
  QPushButton* Btn_CAN_Rec_Frame_ = nullptr;
  QPushButton* Btn_CAN_Send_Frame_ = nullptr;
  QPushButton* Btn_PROFIBUS_GSD_ = nullptr;
  QPushButton* Btn_IO_Map_ = nullptr;
  QPushButton* Btn_DBC_ = nullptr;
  // Step 6, "Update Device": compiles the image, then opens the update
  // dialog.
  QPushButton* Btn_CreateBin_ = nullptr;
  Clickable_Label* L_Velmora_ = nullptr;
  common::ui::Elided_Label* L_Last_Update_ = nullptr;
  // Where the last GSD file of this run went: the configuration it was made
  // of, and the file.
  common::ui::Elided_Label* L_Gsd_Written_ = nullptr;
  std::optional<std::pair<std::filesystem::path, std::filesystem::path>> gsd_written_;

  TFAbout* about_ = nullptr;
  TFNew_Project* new_project_ = nullptr;
  TFOpenConf* open_conf_ = nullptr;
  TFSoftOptions* soft_options_ = nullptr;
  TFParGen* par_gen_ = nullptr;
  TFReceiveCAN* receive_can_ = nullptr;
  TFCAN_Bytes_SWAP* bytes_swap_ = nullptr;
  TFTransmitCAN* transmit_can_ = nullptr;
  TFBoot* boot_ = nullptr;
  TFIO_Map* io_map_ = nullptr;
};

}  // namespace marlith::ui
