/*
 * Runs the configurator's main window, from which the dialogs open, the GSD and DBC files are
 * written and the converter is updated. Button clicks go through one dispatcher, which lets
 * actions on a configuration run only while one is active. An update passes from the compiled
 * image to the update dialog and on to a separate updater process, which a watch follows until it
 * ends. After a limited wait the windows are released, but the watch still bars a second update. A
 * timer looks for newer versions, one check at a time.
 */
#include "marlith/ui/app/main_window.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <system_error>

#include "common/serial/port_list.h"
#include "common/ui/elided_label.h"
#include "common/ui/icons.h"
#include "marlith/dbc/dbc_export.h"
#include "marlith/dbc/dbc_names.h"
#include "marlith/generators/bin_image.h"
#include "marlith/generators/gsd.h"
#include "marlith/ui/app/about_window.h"
#include "marlith/ui/app/clickable_label.h"
#include "marlith/ui/app/io_map_window.h"
#include "marlith/ui/app/new_project.h"
#include "marlith/ui/app/open_conf.h"
#include "marlith/ui/app/soft_options.h"
#include "marlith/ui/editors/bytes_swap_window.h"
#include "marlith/ui/editors/file_guard.h"
#include "marlith/ui/editors/frame_table_window.h"
#include "marlith/ui/editors/par_gen_window.h"
#include "marlith/ui/window_texts.h"
#include "marlith/workspace/configurations.h"
#include "marlith/workspace/product.h"

namespace marlith::ui {
namespace {

constexpr int kStepButtonWidth = 210;

// Blocks input to every window while the updater runs, and says why.
class Update_Running_Indicator final : public QDialog {
 public:
  Update_Running_Indicator(QWidget* parent, const QString& notice) : QDialog(parent) {
    setObjectName(QStringLiteral("Update_Running"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("busflash"));
    QLabel* text = Plain_Label(this);
    text->setText(notice);
    text->setWordWrap(true);
    auto* busy = new QProgressBar(this);
    // An empty range turns the bar into a moving busy sign without a percentage.
    busy->setRange(0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(busy);
    setFixedWidth(380);
  }

  // Neither Escape nor the close box end the wait: the updater decides.
  void reject() override {}

 protected:
  // hide() does not pass through here, so End_Update_Indicator can still take the dialog down.
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// The time of an update as the line shows it: the time of day for today,
// the date too for an earlier day.
QString Time_Text(const QDateTime& time) {
  // Show_Last_Update parses the time from stored text; text that holds no valid time ends up here
  // and leaves the time in the line empty.
  if (!time.isValid()) return QString();
  if (time.date() == QDate::currentDate()) return time.toString(QStringLiteral("HH:mm"));
  return time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString Default_Save_File(QWidget* parent, const QString& folder, const QString& filter) {
  // The file dialog does not ask about overwriting: the question is asked
  // about the final name, which may still get ".gsd" appended.
  return QFileDialog::getSaveFileName(parent, QString(), folder, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

// The shared fixed width keeps the columns aligned whatever the length of a language's captions,
// and the left alignment lines up the icons.
QPushButton* Step_Button(QWidget* parent, const char* name, const char* icon, QStyle::StandardPixmap fallback) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setIcon(common::ui::Theme_Icon(icon, fallback));
  button->setIconSize(QSize(20, 20));
  button->setMinimumHeight(32);
  button->setFixedWidth(kStepButtonWidth);
  button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 10px;"));
  return button;
}

// These buttons carry no caption, so the tool tips given in Set_Lang are their only text.
QPushButton* Icon_Button(QWidget* parent, const char* name, const char* icon, QStyle::StandardPixmap fallback) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setIcon(common::ui::Theme_Icon(icon, fallback));
  button->setIconSize(QSize(24, 24));
  button->setFixedSize(40, 40);
  button->setFlat(true);
  return button;
}

QLabel* Step_Label(QWidget* parent, const char* name) {
  QLabel* label = Named_Label(parent, name);
  label->setAlignment(Qt::AlignCenter);
  label->setFixedWidth(72);
  label->setMinimumHeight(32);
  label->setStyleSheet(
      QStringLiteral("background-color: #1d4e89; color: white; font-weight: bold; border-radius: 4px;"));
  return label;
}

}  // namespace

// The window gets its process starter, port list and file dialogs as replaceable services, so its
// constructor also works with another set. The version address is formed once, from SW_Code as it
// stands at this call.
App_Services Default_Services(const Workspace_State& state) {
  App_Services services;
  services.starter = std::make_shared<Process_Starter>();
  services.list_ports = [] { return common::serial::Port_Choices(); };
  services.ask_save_file = Default_Save_File;
  services.ask_open_file = [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
  };
  services.version_url = QUrl(To_Q(product::Version_Service_Url(state.SW_Code)));
  return services;
}

TFMarlithFirmWare::TFMarlithFirmWare(App_Context context, App_Services services, const Startup_Result& startup,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      context_(context),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("TFMarlithFirmWare"));
  // Created before the options window, which is given a reference to it.
  version_check_ = new Version_Check(services_.version_url, services_.version_timeout, this);
  // This interval holds for the first check only; Timer_UpdateTimer sets the regular one
  // afterwards.
  Timer_Update_.setInterval(kFirstVersionCheck);
  connect(&Timer_Update_, &QTimer::timeout, this, &TFMarlithFirmWare::Timer_UpdateTimer);
  if (startup.update_timer_enabled) Timer_Update_.start();

  Build_Controls();
  setWindowTitle(To_Q(context_.state.Title));
  title_.L_SW_Code->setText(To_Q(context_.state.SW_Code));
  title_.L_SW_Desc->setText(To_Q(context_.state.SW_Desc));
  // Touches this window's own controls only, so it may run before the dialogs below exist.
  // Change_Language may not.
  Set_Lang();

  // The other windows, once each, in the fixed order.
  Workspace_State& state = context_.state;
  Text_Table& texts = context_.texts;
  common::ui::Message_Service& messages = context_.messages;
  // With this window as their parent, Qt deletes the dialogs together with it.
  about_ = new TFAbout(context_, this);
  new_project_ = new TFNew_Project(context_, services_.ask_open_file, this);
  open_conf_ = new TFOpenConf(context_, this);
  soft_options_ = new TFSoftOptions(context_, *version_check_, [this] { Change_Language(); }, this);
  par_gen_ = new TFParGen(state, texts, messages, this);
  // The frame windows are built on the byte-swap editor, so it comes first.
  bytes_swap_ = new TFCAN_Bytes_SWAP(state, texts, messages, this);
  receive_can_ = new TFReceiveCAN(state, texts, messages, context_.clipboard, *bytes_swap_, this);
  transmit_can_ = new TFTransmitCAN(state, texts, messages, context_.clipboard, *bytes_swap_, this);
  // The map follows every save of the frame windows, and opens beside them.
  io_map_ = new TFIO_Map(state, texts, this);
  // The casts give both entries one type, which the braced list needs for the loop.
  for (Frame_Table_Window* frames :
       {static_cast<Frame_Table_Window*>(receive_can_), static_cast<Frame_Table_Window*>(transmit_can_)}) {
    frames->Set_Map_Opener([this](QWidget* owner) { Show_IO_Map(owner); });
    connect(frames, &Frame_Table_Window::Saved, io_map_, &TFIO_Map::Rebuild);
  }
  boot_ = new TFBoot(
      context_, services_.list_ports, services_.ask_open_file,
      [this](const Updater_Command& command, bool port_typed) { Start_Program(command, port_typed); }, this);
  // The configuration an updater writes stays where it is until it ends.
  open_conf_->Set_Busy_Check([this](const std::filesystem::path& folder) {
    std::error_code ec;
    // An empty string means that the folder is free. equivalent() compares the folders on disk, so
    // two spellings of one path match, and with an error code it returns false for a folder that
    // is gone instead of throwing.
    if (!watch_ || !std::filesystem::equivalent(folder, watch_->folder, ec)) return QString();
    return Text_With(context_.texts, text::kUpdaterStillRunning, {Time_Text(watch_->started)});
  });
  // Fires at most once per update: Start_Program starts it, and Updater_Ended stops it when the
  // updater ends first.
  update_wait_.setSingleShot(true);
  connect(&update_wait_, &QTimer::timeout, this, &TFMarlithFirmWare::End_Update_Wait);
}

TFMarlithFirmWare::~TFMarlithFirmWare() = default;

// Creates and arranges the controls, mostly without captions; Set_Lang fills those in and
// therefore has to run afterwards.
void TFMarlithFirmWare::Build_Controls() {
  title_ = Make_Title_Panel(this, 86);
  LL_Update_ = new Clickable_Label(title_.panel);
  LL_Update_->setObjectName(QStringLiteral("LL_Update"));
  LL_Update_->Set_Link_Style(true);
  LL_Update_->hide();
  L_Update_Running_ = new common::ui::Elided_Label(title_.panel, "L_Update_Running", Qt::ElideRight);
  L_Update_Running_->setStyleSheet(QStringLiteral("color: #b71c1c; font-weight: bold;"));
  L_Update_Running_->hide();
  Add_Title_Line(title_, LL_Update_);
  Add_Title_Line(title_, L_Update_Running_);
  Btn_Info_ = Icon_Button(title_.panel, "Btn_Info", "help-about", QStyle::SP_MessageBoxInformation);
  Btn_Opz_ = Icon_Button(title_.panel, "Btn_Opz", "preferences-system", QStyle::SP_FileDialogDetailedView);
  Btn_Close_ = Icon_Button(title_.panel, "Btn_Close", "application-exit", QStyle::SP_DialogCloseButton);
  title_.row->addWidget(Btn_Info_, 0, Qt::AlignTop);
  title_.row->addWidget(Btn_Opz_, 0, Qt::AlignTop);
  title_.row->addWidget(Btn_Close_, 0, Qt::AlignTop);
  // The notes under the title take the strip's whole width before they are
  // cut; the buttons keep to the right.
  title_.row->setStretchFactor(title_.labels, 1);
  title_.row->setStretch(1, 0);

  L_Begin_ = Step_Label(this, "L_Begin");
  static constexpr std::array<const char*, 8> kStepNames = {"L_Step_1", "L_Step_2", "L_Step_3", "L_Step_4",
                                                            "L_Step_5", "L_Step_6", "L_Step_7", "L_Step_8"};
  // One index serves both arrays, so L_Step_ must not have more entries than there are names.
  for (std::size_t i = 0; i < L_Step_.size(); ++i) L_Step_[i] = Step_Label(this, kStepNames[i]);
  // Rows for other converter models that share the layout; never shown.
  L_Step_[6]->hide();
  L_Step_[7]->hide();

  auto* conf_box = new QFrame(this);
  conf_box->setObjectName(QStringLiteral("P_Name_Conf"));
  conf_box->setFrameShape(QFrame::StyledPanel);
  conf_box->setFrameShadow(QFrame::Sunken);
  L_Name_Conf_ = Named_Label(conf_box, "L_Name_Conf");
  // A long configuration name or status line is cut rather than widening
  // the window of fixed size; its tool tip holds the whole of it.
  L_Name_Conf_L2_ = new common::ui::Elided_Label(conf_box, "L_Name_Conf_L2", Qt::ElideRight);
  QFont name_font = L_Name_Conf_L2_->font();
  name_font.setBold(true);
  L_Name_Conf_L2_->setFont(name_font);
  auto* conf_layout = new QVBoxLayout(conf_box);
  conf_layout->setContentsMargins(10, 6, 10, 6);
  conf_layout->setSpacing(2);
  conf_layout->addWidget(L_Name_Conf_);
  conf_layout->addWidget(L_Name_Conf_L2_);

  Btn_New_ = Step_Button(this, "Btn_New", "document-new", QStyle::SP_FileIcon);
  Btn_Open_ = Step_Button(this, "Btn_Open", "document-open", QStyle::SP_DialogOpenButton);
  Btn_Prm_Gen_ = Step_Button(this, "Btn_Prm_Gen", "preferences-other", QStyle::SP_ComputerIcon);
  Btn_CAN_Rec_Frame_ = Step_Button(this, "Btn_CAN_Rec_Frame", "go-down", QStyle::SP_ArrowDown);
  Btn_CAN_Send_Frame_ = Step_Button(this, "Btn_CAN_Send_Frame", "go-up", QStyle::SP_ArrowUp);
  Btn_PROFIBUS_GSD_ = Step_Button(this, "Btn_PROFIBUS_GSD", "document-save", QStyle::SP_DialogSaveButton);
  Btn_IO_Map_ = Step_Button(this, "Btn_IO_Map", "view-grid", QStyle::SP_FileDialogDetailedView);
  Btn_DBC_ = Step_Button(this, "Btn_DBC", "document-export", QStyle::SP_DialogSaveButton);
  Btn_CreateBin_ = Step_Button(this, "Btn_CreateBin", "system-software-update", QStyle::SP_BrowserReload);

  L_Velmora_ = new Clickable_Label(this);
  L_Velmora_->setObjectName(QStringLiteral("L_Velmora"));
  L_Velmora_->Set_Link_Style(true);
  L_Velmora_->setText(To_Q(product::kWebHost));
  L_Velmora_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  L_Last_Update_ = new common::ui::Elided_Label(this, "L_Last_Update", Qt::ElideRight);
  L_Last_Update_->hide();
  L_Gsd_Written_ = new common::ui::Elided_Label(this, "L_Gsd_Written", Qt::ElideMiddle);
  L_Gsd_Written_->hide();

  auto* steps = new QGridLayout;
  steps->setContentsMargins(14, 12, 14, 8);
  steps->setHorizontalSpacing(12);
  steps->setVerticalSpacing(8);
  steps->addWidget(L_Begin_, 0, 0);
  steps->addWidget(conf_box, 0, 1, 1, 3);
  steps->addWidget(L_Step_[0], 1, 0);
  steps->addWidget(Btn_New_, 1, 1);
  steps->addWidget(Btn_Open_, 1, 2);
  // Entry i goes to row i + 2 beside L_Step_[i + 1]: Btn_PROFIBUS_GSD_ is entry 3 and stands in
  // row 5 with L_Step_[4]. The I/O map and DBC buttons are put in row 5 by number, so a change of
  // this order has to move them too.
  const std::array<QPushButton*, 5> single = {Btn_Prm_Gen_, Btn_CAN_Rec_Frame_, Btn_CAN_Send_Frame_,
                                              Btn_PROFIBUS_GSD_, Btn_CreateBin_};
  for (std::size_t i = 0; i < single.size(); ++i) {
    const int row = static_cast<int>(i) + 2;
    steps->addWidget(L_Step_[i + 1], row, 0);
    steps->addWidget(single[i], row, 1);
  }
  steps->addWidget(Btn_IO_Map_, 5, 2);
  steps->addWidget(Btn_DBC_, 5, 3, Qt::AlignLeft);
  steps->addWidget(L_Velmora_, 6, 2, 1, 2);
  steps->addWidget(L_Last_Update_, 7, 1, 1, 3);
  steps->addWidget(L_Gsd_Written_, 8, 1, 1, 3);
  steps->setColumnStretch(3, 1);

  auto* separator = new QFrame(this);
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 10);
  layout->setSpacing(0);
  layout->addWidget(title_.panel);
  layout->addLayout(steps);
  layout->addWidget(separator);
  // A fixed size that follows the captions of the language in use.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // One handler serves these buttons and tells them apart by pointer, so a new button needs an
  // entry here and a branch in Btn_Click.
  for (QPushButton* button : {Btn_New_, Btn_Open_, Btn_Close_, Btn_Info_, Btn_Opz_, Btn_Prm_Gen_, Btn_CAN_Rec_Frame_,
                              Btn_CAN_Send_Frame_, Btn_PROFIBUS_GSD_, Btn_IO_Map_, Btn_DBC_, Btn_CreateBin_}) {
    connect(button, &QPushButton::clicked, this, [this, button] { Btn_Click(button); });
  }
  connect(LL_Update_, &Clickable_Label::clicked, this, &TFMarlithFirmWare::LL_UpdateLinkClick);
  connect(L_Velmora_, &Clickable_Label::clicked, this, &TFMarlithFirmWare::L_VelmoraClick);
}

void TFMarlithFirmWare::Set_Lang() {
  const Text_Table& texts = context_.texts;
  L_Begin_->setText(Text_Of(texts, 0));
  // Label i takes text i + 1, since text 0 belongs to L_Begin_: L_Step_[0] shows text 1 and
  // L_Step_[5] shows text 6.
  for (std::size_t i = 0; i < L_Step_.size(); ++i) L_Step_[i]->setText(Text_Of(texts, static_cast<int>(i) + 1));
  Btn_Info_->setToolTip(Hint_Of(texts, 12));
  Btn_Opz_->setToolTip(Hint_Of(texts, 13));
  Btn_Close_->setToolTip(Hint_Of(texts, 14));
  Caption_And_Hint(Btn_New_, texts, 15, 22);
  Caption_And_Hint(Btn_Open_, texts, 16, 23);
  Caption_And_Hint(Btn_Prm_Gen_, texts, 20, 24);
  Caption_And_Hint(Btn_CAN_Rec_Frame_, texts, 33, 34);
  Caption_And_Hint(Btn_CAN_Send_Frame_, texts, 35, 36);
  Caption_And_Hint(Btn_PROFIBUS_GSD_, texts, 81, 82);
  Caption_And_Hint(Btn_CreateBin_, texts, 17, 26);
  Caption_And_Hint(Btn_IO_Map_, texts, text::kMapButton, text::kMapButtonHint);
  Caption_And_Hint(Btn_DBC_, texts, text::kDbcButton, text::kDbcButtonHint);
  LL_Update_->setText(Text_Of(texts, text::kNewVersionLink));
  L_Update_Running_->Set_Full_Text(Text_Of(texts, text::kUpdateRunning));
  // The remaining lines mix translated words with values from the state, so they are put together
  // anew.
  Set_Name_Conf();
}

// Has to be called after anything that may change the active configuration or its name, as the
// lines shown here are not updated by the state itself.
void TFMarlithFirmWare::Set_Name_Conf() {
  const Text_Table& texts = context_.texts;
  if (Is_Active(context_.state)) {
    L_Name_Conf_->setText(Text_Of(texts, text::kOpenedConfiguration));
    L_Name_Conf_L2_->Set_Full_Text(To_Q(context_.state.Name_Project));
  } else {
    L_Name_Conf_->setText(Text_Of(texts, text::kNoConfiguration));
    L_Name_Conf_L2_->Set_Full_Text(Text_Of(texts, text::kNoConfigurationHint));
  }
  // The line belongs to the configuration it updated.
  Show_Last_Update();
  Show_Gsd_Written();
}

// Handed to the options window as its callback. The update dialog is left out because it takes its
// texts at every showing.
void TFMarlithFirmWare::Change_Language() {
  Set_Lang();
  new_project_->Set_Lang();
  open_conf_->Set_Lang();
  soft_options_->Set_Lang();
  par_gen_->Set_Lang();
  receive_can_->Set_Lang();
  transmit_can_->Set_Lang();
  bytes_swap_->Set_Lang();
  io_map_->Set_Lang();
}

// The first five branches work without a configuration. The check after them guards the buttons
// below it, so a new action that reads the configuration's files belongs after that check.
void TFMarlithFirmWare::Btn_Click(QPushButton* button) {
  if (button == Btn_New_) {
    Create_New_Project();
  } else if (button == Btn_Open_) {
    Open_Project();
  } else if (button == Btn_Close_) {
    close();
  } else if (button == Btn_Info_) {
    about_->exec();
  } else if (button == Btn_Opz_) {
    if (soft_options_->exec() != QDialog::Accepted) return;
    // A failed save is reported but does not undo the options: the timer below follows the values
    // now in memory.
    if (const common::Status saved = Save_Setting(context_.state); !saved) {
      context_.messages.Error(this, To_Q(saved.error().message));
    }
    // A timer that already runs keeps its interval and its next tick.
    if (!Update_Timer_Allowed()) {
      Timer_Update_.stop();
    } else if (!Timer_Update_.isActive() && !check_in_flight_) {
      // While a check is in flight the timer stays off, and the callback of that check starts it
      // again. Starting it here as well could launch a second check before the first has answered.
      Timer_Update_.start();
    }
  } else if (!Is_Active(context_.state)) {
    context_.messages.Error(this, Text_Of(context_.texts, text::kProjectNotValid));
  } else if (button == Btn_Prm_Gen_) {
    par_gen_->exec();
  } else if (button == Btn_CAN_Rec_Frame_) {
    receive_can_->exec();
  } else if (button == Btn_CAN_Send_Frame_) {
    transmit_can_->exec();
  } else if (button == Btn_PROFIBUS_GSD_) {
    Create_GSD();
  } else if (button == Btn_DBC_) {
    Create_DBC();
  } else if (button == Btn_IO_Map_) {
    Show_IO_Map(this);
  } else if (button == Btn_CreateBin_) {
    Update_Device();
  }
}

void TFMarlithFirmWare::Create_New_Project() {
  if (new_project_->exec() != QDialog::Accepted) return;
  Set_Name_Conf();
  // The map may be open, and on its own it follows only the saves of the frame windows, not a
  // change of configuration.
  io_map_->Rebuild();
}

void TFMarlithFirmWare::Open_Project() {
  // Only an accepted dialog makes the chosen configuration active; the refresh below runs either
  // way.
  if (open_conf_->exec() == QDialog::Accepted) Apply_Open_Choice(context_.state, open_conf_->Name_Conf());
  // Cancelled too: the active configuration may have been deleted or
  // renamed in the dialog.
  Set_Name_Conf();
  // An open map shows the configuration that is active now.
  if (!Is_Active(context_.state)) io_map_->hide();
  // With no active configuration this empties the hidden map and reads no files.
  io_map_->Rebuild();
}

void TFMarlithFirmWare::Show_IO_Map(QWidget* owner) { io_map_->Show_Beside(owner); }

// Loads the configuration before asking for a name, so the user picks a file only when there is
// something to write. Nothing is written until the name is complete and the replacement of an
// existing file is confirmed.
void TFMarlithFirmWare::Create_GSD() {
  const Workspace_State& state = context_.state;
  GSD_Layout layout;
  const common::Result<bool> loaded =
      Load_GSD_Modules(state.File_ParGen, state.File_CAN_Rec_Frames, state.File_CAN_Send_Frames, layout);
  // There are two kinds of failure: an error means that loading went wrong, while a false value
  // means that the parameters needed for a GSD are missing.
  if (!loaded) {
    context_.messages.Error(this, Read_Failure_Text(loaded.error()));
    return;
  }
  if (!loaded.value()) {
    context_.messages.Error(this, Text_Of(context_.texts, text::kGsdNeedsParameters));
    return;
  }
  // Offered as the configuration's name in its folder.
  const QString offered = Path_Text(state.Path_Project / (state.Name_Project + ".gsd"));
  const QString chosen = services_.ask_save_file
                             ? services_.ask_save_file(this, offered, Text_Of(context_.texts, text::kGsdFilter))
                             : QString();
  // Empty stands for a cancelled dialog as well as for a missing save service, and neither is
  // reported as an error.
  if (chosen.isEmpty()) return;
  const std::optional<std::filesystem::path> file = GSD_File_Name(From_Q(chosen));
  if (!file) {
    context_.messages.Error(this, Text_Of(context_.texts, text::kGsdNameMissing));
    return;
  }
  std::error_code ec;
  // Checks the completed name, since the typed one may lack the ending. If exists() itself fails,
  // the file counts as absent and the write below has to report the trouble.
  if (std::filesystem::exists(*file, ec) &&
      !context_.messages.Ask(this, Text_Of(context_.texts, text::kGsdOverwrite))) {
    return;
  }
  if (const common::Status written = Write_GSD(*file, layout); !written) {
    context_.messages.Error(this, To_Q(written.error().message));
    return;
  }
  // Kept together with the folder, so the line comes back when this configuration is opened again
  // and stays away for others. The next GSD written replaces it, whatever configuration it is for.
  gsd_written_ = {state.Path_Project, *file};
  Show_Gsd_Written();
}

// Shared by Create_GSD and Update_Device: uses the text for an unreadable file if one of the three
// is at fault, and otherwise the message of the error itself.
QString TFMarlithFirmWare::Read_Failure_Text(const common::Error& error) const {
  const Workspace_State& state = context_.state;
  return Unreadable_File_Text({state.File_ParGen, state.File_CAN_Rec_Frames, state.File_CAN_Send_Frames},
                              context_.texts)
      .value_or(To_Q(error.message));
}

void TFMarlithFirmWare::Show_Gsd_Written() {
  // Said for the configuration it was made of only.
  const bool shown = gsd_written_ && Is_Active(context_.state) && gsd_written_->first == context_.state.Path_Project;
  L_Gsd_Written_->setVisible(shown);
  if (shown) {
    L_Gsd_Written_->Set_Full_Text(Text_With(context_.texts, text::kGsdWritten, {Path_Text(gsd_written_->second)}));
  }
}

// Unlike Create_GSD, this loads nothing before asking for the name. Write_Dbc gets the two frame
// lists by path, so trouble with them is reported only after a file has been chosen. Success
// leaves no line in the window.
void TFMarlithFirmWare::Create_DBC() {
  const Workspace_State& state = context_.state;
  const QString suggested = Path_Text(state.Path_Project / (state.Name_Project + ".dbc"));
  const QString chosen = services_.ask_save_file
                             ? services_.ask_save_file(this, suggested, Text_Of(context_.texts, text::kDbcFilter))
                             : QString();
  if (chosen.isEmpty()) return;
  const std::filesystem::path file = Dbc_File_Name(From_Q(chosen));
  std::error_code ec;
  if (std::filesystem::exists(file, ec) && !context_.messages.Ask(this, Text_Of(context_.texts, text::kGsdOverwrite)))
    return;
  if (const common::Status written =
          Write_Dbc(file, state.File_CAN_Rec_Frames, state.File_CAN_Send_Frames, kDefaultDbcNode, context_.texts);
      !written) {
    context_.messages.Error(this, To_Q(written.error().message));
  }
}

// Each step has to succeed before the next: no updater running, parameters that permit an update,
// a compiled image, and that image saved in the configuration's folder. The dialog opens last, so
// the image is on disk before an updater can be started from it.
void TFMarlithFirmWare::Update_Device() {
  const Workspace_State& state = context_.state;
  if (Refused_While_Updating(this)) return;
  if (const std::optional<int> refused = Update_Refusal(state.File_ParGen)) {
    context_.messages.Error(this, Text_Of(context_.texts, *refused));
    return;
  }
  const common::Result<Bin_Image> image =
      Compile_Bin(state.File_ParGen, state.File_CAN_Rec_Frames, state.File_CAN_Send_Frames);
  if (!image) {
    context_.messages.Error(this, Read_Failure_Text(image.error()));
    return;
  }
  if (const common::Status saved = Save_Bin(state.Path_Project, image.value()); !saved) {
    context_.messages.Error(this, To_Q(saved.error().message));
    return;
  }
  // Set on every pass, even when there is no rate, so the dialog does not keep the rate of a
  // configuration opened earlier.
  boot_->Set_Configured_Bit_Rate(Image_Can_Bit_Rate(image.value()));
  boot_->exec();
}

// Called by the update dialog with the finished command. It does not wait for the updater: the
// outcome arrives in Updater_Ended, and End_Update_Wait comes before that if the updater outlasts
// the wait.
void TFMarlithFirmWare::Start_Program(const Updater_Command& command, bool port_typed) {
  // While the update dialog is open, messages and the wait notice belong to it, or they could end
  // up behind it.
  QWidget* owner = boot_->isVisible() ? static_cast<QWidget*>(boot_) : this;
  if (Refused_While_Updating(owner)) return;
  // A copy, since another configuration may be opened before the updater ends, and the outcome
  // must go to the folder that was updated.
  const std::filesystem::path folder = context_.state.Path_Project;
  common::Result<Updater_Run*> started =
      services_.starter->Start(command.program, command.arguments, command.environment);
  if (!started) {
    // A failed start is recorded too, so the line does not go on showing the outcome of an earlier
    // update.
    Record_Update(folder, {Updater_Outcome::Kind::Not_Started, 0, started.error().message}, command.configuration_only,
                  QDateTime::currentDateTime());
    // Handed on as bytes: a folder name that is not UTF-8 would not survive
    // a trip through QString.
    context_.messages.Error(owner, Path_Text(command.program) + QLatin1Char('\n') + To_Q(started.error().message));
    return;
  }
  // The first argument is kept as the port, so a command has to begin with it; Updater_Ended may
  // store it as Last_Port. The watch is set before Ended is connected, because an outcome that
  // finds no watch is dropped.
  watch_ = Update_Watch{folder, QDateTime::currentDateTime(), command.configuration_only,
                        command.arguments.empty() ? std::string() : command.arguments.front(), port_typed};
  connect(started.value(), &Updater_Run::Ended, this, &TFMarlithFirmWare::Updater_Ended);
  updater_running_ = true;
  Show_Title_Notes();
  auto* indicator = new Update_Running_Indicator(owner, Text_Of(context_.texts, text::kUpdateRunning));
  // Uses show() and not exec(), so this method can go on to start the wait timer. The blocking
  // comes from the dialog's application modality.
  indicator->show();
  update_indicator_ = indicator;
  // Limits how long the windows stay blocked, not how long the updater may run.
  update_wait_.start(services_.updater_wait);
}

// Tests watch_ and not updater_running_: that flag is cleared when the wait runs out, while the
// watch lasts until the updater has ended.
bool TFMarlithFirmWare::Refused_While_Updating(QWidget* owner) {
  // A second updater would fight the first for the port and the converter,
  // and a new image would change the file the first one compares its
  // read-back with.
  if (!watch_) return false;
  context_.messages.Error(owner, Text_With(context_.texts, text::kUpdaterStillRunning, {Time_Text(watch_->started)}));
  return true;
}

// May be called twice for one run, once when the wait runs out and again when the updater ends. A
// null pointer means that there is no notice to close.
void TFMarlithFirmWare::End_Update_Indicator() {
  if (!update_indicator_) return;
  update_indicator_->hide();
  update_indicator_->deleteLater();
}

// The windows become usable again but the watch stays, so a second update is still refused and the
// folder still counts as busy.
void TFMarlithFirmWare::End_Update_Wait() {
  End_Update_Indicator();
  updater_running_ = false;
  Show_Title_Notes();
  if (!watch_) return;
  // Kept now too: should the configurator end first, its next start says
  // that the updater was still running.
  Record_Update(watch_->folder, {Updater_Outcome::Kind::Running, 0, {}}, watch_->configuration_only, watch_->started);
}

// May arrive before or after the wait has run out, so it ends the blocked state in either case.
// Stopping a timer that has already fired does no harm.
void TFMarlithFirmWare::Updater_Ended(const Updater_Outcome& outcome) {
  update_wait_.stop();
  End_Update_Indicator();
  updater_running_ = false;
  Show_Title_Notes();
  if (!watch_) return;
  // Copied out before the reset, which frees the folder and permits the next update; the lines
  // below still need the port and the folder.
  const Update_Watch ended = *watch_;
  watch_.reset();
  // A port that never opened (a typing error, an adapter unplugged) is not
  // offered again.
  if (Opened_The_Port(outcome)) {
    context_.state.Last_Port = ended.port;
    context_.state.Last_Port_Typed = ended.port_typed;
  }
  // Takes the time of the end, and replaces the Running record with its start time if
  // End_Update_Wait has left one.
  Record_Update(ended.folder, outcome, ended.configuration_only, QDateTime::currentDateTime());
}

// Files the outcome under the folder that was updated, which need not be the active configuration
// by now. Show_Last_Update then picks the record of the active one.
void TFMarlithFirmWare::Record_Update(const std::filesystem::path& folder, const Updater_Outcome& outcome,
                                      bool configuration_only, const QDateTime& time) {
  if (folder.empty()) return;
  Update_Record record{outcome, configuration_only, From_Q(time.toString(Qt::ISODate))};
  // A folder gone or not writable keeps no file; the line stands for this
  // run of the program all the same, and nothing else depends on it.
  static_cast<void>(Write_Update_Record(folder, record));
  // The move comes after the write to the file, since record may no longer be read once it has
  // been moved from.
  update_records_[folder] = std::move(record);
  Show_Last_Update();
}

// A record in memory wins over the file, so an outcome whose file could not be written still
// shows. Without either, or without an active configuration, the line is hidden.
void TFMarlithFirmWare::Show_Last_Update() {
  std::optional<Update_Record> record;
  if (Is_Active(context_.state)) {
    const auto kept = update_records_.find(context_.state.Path_Project);
    record =
        kept != update_records_.end() ? std::optional(kept->second) : Read_Update_Record(context_.state.Path_Project);
  }
  L_Last_Update_->setVisible(record.has_value());
  if (!record) return;
  const Outcome_Texts texts = Outcome_Text_Indices(record->outcome, record->configuration_only);
  // The form is chosen at each refresh: an update at 14:20 reads as 14:20 on the same day and gets
  // its date in front when the line is refreshed on a later day.
  const QString time = Time_Text(QDateTime::fromString(To_Q(record->time), Qt::ISODate));
  L_Last_Update_->Set_Full_Text(
      To_Q(Outcome_Line(record->outcome, record->configuration_only, context_.texts, From_Q(time))));
  // Red is the starting value, so a line not named below is shown as a failure. Green is for the
  // two successes and amber for the two running states.
  QString colour = QStringLiteral("#b71c1c");
  if (texts.line == text::kLastUpdateOk || texts.line == text::kLastUpdateOkConfigurationOnly) {
    colour = QStringLiteral("#1b5e20");
  }
  if (texts.line == text::kLastUpdateStillRunning || texts.line == text::kLastUpdateRunning) {
    colour = QStringLiteral("#8a5a00");
  }
  L_Last_Update_->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
}

// Has to run after each change of newer_version_ or updater_running_, from which it derives both
// visibilities. A newer version found during the wait stays in its flag and shows when the wait is
// over.
void TFMarlithFirmWare::Show_Title_Notes() {
  // The running notice takes the update link's line for the time of the wait.
  LL_Update_->setVisible(newer_version_ && !updater_running_);
  L_Update_Running_->setVisible(updater_running_);
}

// Both options are needed, so clearing either one keeps the timer off.
bool TFMarlithFirmWare::Update_Timer_Allowed() const {
  return context_.state.Enable_Internet && context_.state.Enable_Update;
}

// Stops the repeating timer for the length of the check and starts it again only from the answer,
// so a slow answer cannot overlap the next check. Meanwhile check_in_flight_ tells the options
// branch of Btn_Click to leave the timer alone.
void TFMarlithFirmWare::Timer_UpdateTimer() {
  Timer_Update_.stop();
  check_in_flight_ = true;
  version_check_->Check_Version(this, [this](Version_Answer answer) {
    check_in_flight_ = false;
    LL_Update_->setText(Text_Of(context_.texts, text::kNewVersionLink));
    // A check that got no answer leaves the link hidden, as one that found
    // nothing newer.
    newer_version_ = answer == Version_Answer::Newer;
    Show_Title_Notes();
    Timer_Update_.setInterval(kVersionCheckInterval);
    // The options may have switched the check off while it ran.
    if (Update_Timer_Allowed()) Timer_Update_.start();
  });
}

void TFMarlithFirmWare::LL_UpdateLinkClick() { Open_Web_Address(product::Download_Page_Url()); }

void TFMarlithFirmWare::L_VelmoraClick() { Open_Web_Address(product::Home_Page_Url()); }

// The close is accepted even when the settings could not be saved; otherwise a settings file that
// cannot be written would keep the program from ending.
void TFMarlithFirmWare::closeEvent(QCloseEvent* event) {
  Timer_Update_.stop();
  if (const common::Status saved = Save_Setting(context_.state); !saved) {
    context_.messages.Error(this, To_Q(saved.error().message));
  }
  event->accept();
}

void TFMarlithFirmWare::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again, for instance after the window was minimised, and centring each time
  // would undo the place the user gave it.
  if (centred_) return;
  centred_ = true;
  common::ui::Centre_On_Screen(*this);
}

}  // namespace marlith::ui
