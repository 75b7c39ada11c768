/*
 * Lays out the manual tool's groups and turns each button press into one operation on the shared
 * converter session. A handler checks its guards, copies what it needs from the widgets and hands
 * a job to the runner. The job works on the session and emits its result through the session
 * events, which are connected queued, so widgets are touched in the window's thread and not by the
 * job. One operation runs at a time, and its buttons stay disabled until the runner reports the
 * end. What must follow that end, a disconnect or a close, is remembered meanwhile and carried out
 * then.
 */
#include "busflash/ui/manual_tool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "busflash/auto/manual_operations.h"
#include "busflash/auto/status_rows.h"
#include "busflash/ui/form_parts.h"
#include "common/ui/icons.h"
#include "common/ui/port_field.h"
#include "common/ui/qt_text.h"
#include "common/updater_contract.h"

namespace busflash::ui {
namespace {

// Must equal one of the list texts exactly: it is looked up with findText, and a text that is
// missing gives -1, which leaves the list without a selection.
constexpr const char* kDefaultProjectBitRate = "250000";
// Shown alone when a search starts, then as the prefix of each bit rate tried.
constexpr const char* kSearchingText = "Searching...";

using common::ui::From_Q;
using common::ui::Plain_Tool_Tip;
using common::ui::To_Q;

// The layout starts without a parent; the grid that takes it with addLayout becomes its owner. The
// widgets keep the order given, which is what a later setStretch(0, 1) counts on.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, int spacing) {
  auto* row = new QHBoxLayout;
  row->setSpacing(spacing);
  for (QWidget* widget : widgets) row->addWidget(widget);
  return row;
}

// Passing the group to the constructor installs the grid as the group's layout, so the group owns
// it and nobody has to delete it.
QGridLayout* Group_Grid(QGroupBox* group) {
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(10, 8, 10, 8);
  grid->setVerticalSpacing(10);
  return grid;
}

}  // namespace

// The order matters: Connect_Events connects a signal straight to the progress bar, which
// Build_Groups must have created, and Update_Buttons walks the button list that Build_Groups
// fills.
Manual_Tool::Manual_Tool(const Window_Services& services, QWidget* parent)
    : QWidget(parent), services_(services), session_(Session_Setup_Of(services)) {
  setObjectName(QStringLiteral("P_Manual"));
  Build_Groups();
  Connect_Events();
  Update_Buttons();
}

// Runs before any member is destroyed. Aborting first lets a running job return, so that the
// runner, destroyed first of the members, can end its thread without waiting for a long operation.
Manual_Tool::~Manual_Tool() { session_.Abort(); }

void Manual_Tool::Build_Groups() {
  // UPDATE: port, connection, search, go to application.
  QGroupBox* update = Make_Group(this, "GB_Update", " UPDATE ");
  port_list_ = Make_List(update, "CB_COMPort_List", false);
  // With this policy the list's width follows the minimum length of 8 characters below, not its
  // longest entry, so a long port description does not widen the window.
  port_list_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  port_list_->setMinimumContentsLength(8);
  auto* list_ports = new QPushButton(update);
  list_ports->setObjectName(QStringLiteral("Btn_Search_COMPort"));
  list_ports->setIcon(common::ui::Theme_Icon("view-refresh", QStyle::SP_BrowserReload));
  list_ports->setToolTip(QStringLiteral("Search COM Port Avaiable"));
  list_ports->setAutoDefault(false);
  QPushButton* connect_port =
      Make_Button(update, "Btn_Connect", "Connect COMPort", QStyle::SP_DialogYesButton, "network-connect");
  QPushButton* disconnect_port =
      Make_Button(update, "Btn_Disconnect", "Disconnect COMPort", QStyle::SP_DialogNoButton, "network-disconnect");
  port_status_ = Make_Label(update, "LStatusCOMPort", QStringLiteral("Disconnect"));
  search_bit_rate_ = Make_List(update, "CB_CAN_Search", false);
  // Holds every choice in table order, because the list's index goes to the session's search as it
  // is. Sorting or filtering this list would make the search use a different bit rate from the one
  // shown.
  for (const auto& choice : common::updater::kBitRateChoices) search_bit_rate_->addItem(To_Q(choice.list_text));
  search_bit_rate_->setCurrentIndex(0);
  QPushButton* search =
      Make_Button(update, "BtnSearchDevice", "Search Device", QStyle::SP_FileDialogContentsView, "edit-find");
  search_status_ = Make_Label(update, "Label7");
  search_status_->setWordWrap(true);
  protection_verdict_ = Make_Label(update, "LProtectionWord");
  QPushButton* go_to_application =
      Make_Button(update, "CreateBin", "Go to Application", QStyle::SP_MediaPlay, "media-playback-start");

  QGridLayout* update_grid = Group_Grid(update);
  update_grid->addWidget(Make_Label(update, "Label4", QStringLiteral("Select COM Port ")), 0, 0);
  QHBoxLayout* port_row = Row({port_list_, list_ports}, 4);
  // The port list takes the spare width; the small refresh button keeps its own.
  port_row->setStretch(0, 1);
  update_grid->addLayout(port_row, 0, 1);
  update_grid->addLayout(Row({connect_port, disconnect_port}, 6), 1, 0, 1, 2);
  update_grid->addWidget(Make_Label(update, "Label5", QStringLiteral("COM Port status : ")), 2, 0);
  update_grid->addWidget(port_status_, 2, 1);
  update_grid->addWidget(Make_Label(update, "Label6", QStringLiteral("CAN Baudrate")), 3, 0);
  update_grid->addWidget(search_bit_rate_, 3, 1);
  update_grid->addWidget(search, 4, 0, 1, 2);
  update_grid->addWidget(Make_Label(update, "Label12", QStringLiteral("Search Device: ")), 5, 0);
  update_grid->addWidget(search_status_, 5, 1);
  update_grid->addWidget(Make_Label(update, "Label16", QStringLiteral("Protection : ")), 6, 0);
  update_grid->addWidget(protection_verdict_, 6, 1);
  update_grid->addWidget(go_to_application, 7, 0, 1, 2);
  update_grid->setColumnStretch(1, 1);

  // PROJECT: the project header.
  QGroupBox* project = Make_Group(this, "GB_Project", " PROJECT ");
  can0_bit_rate_ = Make_List(project, "CB_BR_C0", true);
  can1_bit_rate_ = Make_List(project, "CB_BR_C1", true);
  for (QComboBox* list : {can0_bit_rate_, can1_bit_rate_}) {
    // The bit-rate list without its "Search Baudrate".
    for (std::size_t i = 1; i < common::updater::kBitRateChoices.size(); ++i) {
      // Entry 0 is skipped here, so list index 0 is table index 1. These lists are therefore read
      // by text and set through findText, not by table index.
      list->addItem(To_Q(common::updater::kBitRateChoices[i].list_text));
    }
    list->setCurrentIndex(list->findText(QString::fromLatin1(kDefaultProjectBitRate)));
  }
  board_ = new QLineEdit(QStringLiteral("0x55"), project);
  board_->setObjectName(QStringLiteral("E_ID_Board"));
  QPushButton* write_project =
      Make_Button(project, "LbButton1", "Write Project", QStyle::SP_ArrowDown, "document-send");
  QPushButton* read_project = Make_Button(project, "LbButton2", "Read Project", QStyle::SP_ArrowUp, "document-open");
  project_status_ = Make_Label(project, "Label9", QStringLiteral("---"));
  project_status_->setWordWrap(true);

  QGridLayout* project_grid = Group_Grid(project);
  project_grid->addWidget(Make_Label(project, "Label1", QStringLiteral("Baudrate CAN 0 ")), 0, 0);
  project_grid->addWidget(can0_bit_rate_, 0, 1);
  project_grid->addWidget(Make_Label(project, "Label2", QStringLiteral("Baudrate CAN 1")), 1, 0);
  project_grid->addWidget(can1_bit_rate_, 1, 1);
  project_grid->addWidget(Make_Label(project, "Label3", QStringLiteral("ID Board")), 2, 0);
  project_grid->addWidget(board_, 2, 1);
  project_grid->addLayout(Row({write_project, read_project}, 6), 3, 0, 1, 2);
  project_grid->addWidget(project_status_, 4, 0, 1, 2);
  project_grid->setColumnStretch(1, 1);

  // FIRMWARE: the firmware write with its read-back.
  QGroupBox* firmware = Make_Group(this, "GB_Firmware", " FIRMWARE ");
  QPushButton* write_firmware =
      Make_Button(firmware, "LbButton5", "Write Firmware", QStyle::SP_ArrowDown, "system-software-update");
  read_after_write_ = new QCheckBox(QStringLiteral("Read after write"), firmware);
  read_after_write_->setObjectName(QStringLiteral("CB_Read"));
  read_after_write_->setChecked(true);
  firmware_status_ = Make_Label(firmware, "Label11");
  firmware_status_->setWordWrap(true);
  firmware_progress_ = new QProgressBar(firmware);
  firmware_progress_->setObjectName(QStringLiteral("GPB"));
  // Progress positions reach the bar unchanged, so they have to be percentages. QProgressBar
  // ignores a value outside its range and would keep showing the previous one.
  firmware_progress_->setRange(0, 100);
  firmware_progress_->setValue(0);

  QGridLayout* firmware_grid = Group_Grid(firmware);
  firmware_grid->addWidget(write_firmware, 0, 0);
  firmware_grid->addWidget(read_after_write_, 0, 1);
  firmware_grid->addWidget(Make_Label(firmware, "Label10", QStringLiteral("Progress : ")), 1, 0);
  firmware_grid->addWidget(firmware_status_, 1, 1);
  firmware_grid->addWidget(firmware_progress_, 2, 0, 1, 2);
  firmware_grid->setColumnStretch(1, 1);

  // PROTECTION: the protection word itself.
  protection_group_ = Make_Group(this, "GB_Protection", " PROTECTION ");
  QPushButton* read_protection =
      Make_Button(protection_group_, "LbButton3", "Read Protection", QStyle::SP_ArrowUp, "document-open");
  QPushButton* write_protection =
      Make_Button(protection_group_, "LbButton4", "Write Protection", QStyle::SP_ArrowDown, "document-send");
  protection_status_ = Make_Label(protection_group_, "Label8", QStringLiteral("Protection"));
  typed_protection_ = new QLineEdit(QStringLiteral("0x48"), protection_group_);
  typed_protection_->setObjectName(QStringLiteral("E_Protection"));

  QGridLayout* protection_grid = Group_Grid(protection_group_);
  protection_grid->addWidget(read_protection, 0, 0);
  protection_grid->addWidget(write_protection, 0, 1);
  protection_grid->addWidget(protection_status_, 1, 0);
  protection_grid->addWidget(typed_protection_, 1, 1);

  auto* groups = new QVBoxLayout(this);
  groups->setContentsMargins(6, 4, 6, 6);
  groups->setSpacing(8);
  for (QGroupBox* group : {update, project, firmware, protection_group_}) groups->addWidget(group);
  // Takes the height left over, so the groups stay together at the top, also when the PROTECTION
  // group is hidden.
  groups->addStretch(1);

  // The one place that ties buttons to handlers. A button added here is also disabled during
  // operations, unless it is excluded in the loop below as Disconnect is.
  const std::pair<QPushButton*, void (Manual_Tool::*)()> handlers[] = {
      {list_ports, &Manual_Tool::Btn_Search_COMPortClick},  {connect_port, &Manual_Tool::Btn_ConnectClick},
      {disconnect_port, &Manual_Tool::Btn_DisconnectClick}, {search, &Manual_Tool::BtnSearchDeviceClick},
      {go_to_application, &Manual_Tool::CreateBinClick},    {write_project, &Manual_Tool::LbButton1Click},
      {read_project, &Manual_Tool::LbButton2Click},         {read_protection, &Manual_Tool::LbButton3Click},
      {write_protection, &Manual_Tool::LbButton4Click},     {write_firmware, &Manual_Tool::LbButton5Click},
  };
  for (const auto& [button, handler] : handlers) {
    connect(button, &QPushButton::clicked, this, handler);
    // Disconnect stays: it is how a running operation is stopped.
    if (button != disconnect_port) operation_buttons_.push_back(button);
  }
}

// The events are emitted inside jobs, hence the queued connections: a direct one would run these
// handlers in the job's thread, where Qt allows no access to widgets. Queued delivery also keeps
// the order of emission, so a new firmware step sets the bar to 0 before that step's own progress
// arrives.
void Manual_Tool::Connect_Events() {
  events_.Connect_Queued(&Session_Events::Connected, this, &Manual_Tool::On_Connected);
  events_.Connect_Queued(&Session_Events::Search_Stepped, this, &Manual_Tool::On_Search_Stepped);
  events_.Connect_Queued(&Session_Events::Searched, this, &Manual_Tool::On_Searched);
  events_.Connect_Queued(&Session_Events::Protection_Read, this,
                         [this](const Update_Result<Protection_Reading>& reading) {
                           // A word that was not read changes nothing.
                           if (reading) Apply_Protection(*reading);
                         });
  events_.Connect_Queued(&Session_Events::Protection_Written, this, [this](const Update_Status& written) {
    // Nothing is sent to a converter nobody found; that says nothing.
    if (!written && written.error().kind != Failure_Kind::kNotFound) Show_Failure(written.error());
  });
  // Success and failure both go to the status label; a failed header write opens no box.
  events_.Connect_Queued(&Session_Events::Header_Written, this, [this](const Update_Status& written) {
    project_status_->setText(To_Q(Header_Write_Text(written)));
  });
  events_.Connect_Queued(&Session_Events::Header_Read, this, &Manual_Tool::On_Header_Read);
  events_.Connect_Queued(&Session_Events::Sent_To_Application, this, &Manual_Tool::On_Sent_To_Application);
  events_.Connect_Queued(&Session_Events::Step_Started, this, &Manual_Tool::On_Firmware_Step);
  events_.Connect_Queued(&Session_Events::Progress_Changed, firmware_progress_, &QProgressBar::setValue);
  events_.Connect_Queued(&Session_Events::Firmware_Written, this, &Manual_Tool::On_Firmware_Written);
  connect(&runner_, &Job_Runner::Job_Ended, this, &Manual_Tool::Job_Ended);
}

// A port source in the services takes precedence; without one the system's serial ports are
// listed. Within the tool this runs for the refresh button alone, so whoever shows the tool has to
// call it for a first list.
void Manual_Tool::Fill_Port_List() {
  common::ui::Fill_Port_Field(*port_list_,
                              services_.list_ports ? services_.list_ports() : common::serial::Port_Choices());
}

// Changes what is visible and nothing else: Connected_And_Protected asks for an accepted word
// whether or not the group is shown.
void Manual_Tool::Show_Protection_Group(bool shown) { protection_group_->setVisible(shown); }

// Answers false when the runner does not take the job; the buttons then stay as they are.
// Otherwise they are disabled at once, before control returns to the event loop and another click
// can arrive.
bool Manual_Tool::Run(std::function<void()> job) {
  if (!runner_.Run(std::move(job))) return false;
  Update_Buttons();
  return true;
}

// Does what was put off until the operation ended. A pending disconnect is reset before it is
// carried out, so it happens once. A pending close is kept: when Prepare_Close is called again
// after Closable, it finds kClose with nothing running and answers kClose without asking the user
// a second time.
void Manual_Tool::Job_Ended() {
  transfer_running_ = false;
  Update_Buttons();
  if (after_ == After_Job::kDisconnect) {
    after_ = After_Job::kNothing;
    Disconnect();
  }
  if (after_ == After_Job::kClose) emit Closable();
}

void Manual_Tool::Update_Buttons() {
  for (QPushButton* button : operation_buttons_) button->setEnabled(!Busy());
}

// The flag is set for a firmware write alone. Writing the project header or the protection word
// therefore counts as an ordinary operation and is aborted at once.
void Manual_Tool::Stop_Running() {
  if (transfer_running_) {
    session_.Request_Stop();
  } else {
    session_.Abort();
  }
}

void Manual_Tool::Btn_Search_COMPortClick() { Fill_Port_List(); }

void Manual_Tool::Btn_ConnectClick() {
  if (Busy()) return;
  // A second Connect replaces the connection: one channel per port, and the
  // released one is never touched again.
  const std::string port = common::ui::Chosen_Port(*port_list_);
  // Has to come before Clear_Results, which keeps the firmware text and progress while this flag
  // is set. A new connection starts with a blank firmware status.
  firmware_left_incomplete_ = false;
  Clear_Results();
  // The port name is captured by value, since the handler has returned and the list may have
  // changed by the time the job uses it.
  Run([this, port] { emit events_.Connected(session_.Connect(port)); });
}

// An open that failed shows no box: the label says so, and the reason is in its tool tip. Success
// clears the tool tip left by an earlier failure.
void Manual_Tool::On_Connected(const common::Status& opened) {
  if (opened) {
    port_status_->setText(QStringLiteral("COM Port Connected"));
    port_status_->setToolTip({});
  } else {
    port_status_->setText(QStringLiteral("Error!!"));
    port_status_->setToolTip(Plain_Tool_Tip(To_Q(opened.error().message)));
  }
}

// While an operation runs, this is a stop request: the port stays open until Job_Ended finds the
// pending disconnect. The session must not be closed here while the job is still using it.
void Manual_Tool::Btn_DisconnectClick() {
  if (Busy()) {
    // The connection goes once the operation has ended.
    after_ = After_Job::kDisconnect;
    Stop_Running();
    return;
  }
  Disconnect();
}

// To be called with no operation running, because it closes the session directly in the caller's
// thread.
void Manual_Tool::Disconnect() {
  session_.Close();
  port_status_->setText(QStringLiteral("Disconnect"));
  port_status_->setToolTip({});
  Clear_Results();
}

void Manual_Tool::Clear_Results() {
  search_status_->clear();
  protection_verdict_->clear();
  protection_status_->setText(QStringLiteral("Protection"));
  project_status_->setText(QStringLiteral("---"));
  // After a firmware write that left the converter incomplete, the text and the bar outlive a
  // disconnect, so the user can still read what state it is in. The next Connect or the next
  // firmware result ends this.
  if (firmware_left_incomplete_) return;
  firmware_status_->clear();
  firmware_progress_->setValue(0);
}

void Manual_Tool::Show_Failure(const Failure& failure) {
  // The user's own stop needs no box.
  if (failure.kind == Failure_Kind::kStopped) return;
  services_.messages->Error(this, To_Q(failure.message));
}

// The guard here is Has_Port and not the Is_Open that Connected() checks, so a search has a
// precondition of its own. It needs no accepted protection word either, as it is the search that
// may read it.
void Manual_Tool::BtnSearchDeviceClick() {
  if (Busy()) return;
  if (!session_.Has_Port()) {
    // Without a connection there is no port to search on.
    services_.messages->Error(this, QString::fromLatin1(kNotConnectedText));
    return;
  }
  search_status_->setText(QString::fromLatin1(kSearchingText));
  protection_verdict_->clear();
  // Read here and captured by value, as the job must not touch the list. It is an index into the
  // bit-rate choices; 0 is the "Search Baudrate" entry.
  const std::int32_t index = search_bit_rate_->currentIndex();
  // Search and protection read form one job with one final event. The buttons thus stay disabled
  // until both are done, and the result is shown in one go.
  Run([this, index] {
    Search_Outcome outcome;
    // A search may take minutes: the label says which bit rate is tried.
    const Update_Result<Found_Converter> found =
        session_.Find(index, [this](const Search_Event& event) { emit events_.Search_Stepped(event); });
    if (!found) {
      outcome.failure = found.error();
    } else {
      outcome.found = *found;
      // The search reads the word itself: every operation but Go to
      // Application depends on it.
      if (Hide_Protection > 0) {
        // A read that fails does not undo the find: the outcome keeps its default reading and is
        // still reported as found.
        if (const Update_Result<Protection_Reading> read = session_.Read_Protection()) outcome.protection = *read;
      }
    }
    emit events_.Searched(outcome);
  });
}

void Manual_Tool::On_Search_Stepped(const Search_Event& event) {
  // Other kinds of search event leave the label alone; the final text comes from On_Searched.
  if (event.kind != Search_Event::Kind::kTrying) return;
  search_status_->setText(QString::fromLatin1(kSearchingText) + QLatin1Char(' ') + To_Q(Search_Step_Text(event)));
}

// Not found is said in the label and in a box. Any other failure clears the label, so
// "Searching..." does not stay behind; a stop by the user then shows nothing more, as Show_Failure
// skips it.
void Manual_Tool::On_Searched(const Search_Outcome& outcome) {
  if (outcome.failure) {
    if (outcome.failure->kind == Failure_Kind::kNotFound) {
      search_status_->setText(QStringLiteral("Error! Device Not Found"));
    } else {
      search_status_->clear();
    }
    Show_Failure(*outcome.failure);
    return;
  }
  // Uses the index the search returned, not the one selected in the list.
  search_status_->setText(QStringLiteral("Device Found (@ ") + To_Q(Bit_Rate_Text(outcome.found.index)) +
                          QLatin1Char(')'));
  Apply_Protection(outcome.protection);
}

// Shared by the search and by Read Protection. The verdict is renewed for every reading passed in,
// even one without a word.
void Manual_Tool::Apply_Protection(const Protection_Reading& reading) {
  protection_verdict_->setText(To_Q(Protection_Verdict_Text(reading)));
  // A word that was not read changes nothing in the PROTECTION group.
  if (const std::optional<std::string> text = Protection_Text(reading)) protection_status_->setText(To_Q(*text));
}

bool Manual_Tool::Connected() {
  // Connected means the port opened; whether the converter was found and
  // its word accepted is the protection's guard, as the window always had.
  if (session_.Is_Open()) return true;
  services_.messages->Error(this, QString::fromLatin1(kNotConnectedText));
  return false;
}

// The connection is checked first, so the user gets one box with the nearest cause. Handlers test
// Busy() before calling this, because the session's state is to be read while no job is using it.
bool Manual_Tool::Connected_And_Protected() {
  if (!Connected()) return false;
  if (session_.Protection_Accepted()) return true;
  services_.messages->Error(this, QString::fromLatin1(kProtectionText));
  return false;
}

// An open port is enough. Asking for an accepted word here or in Write Protection would lock the
// user out of the two operations that deal with the word itself.
void Manual_Tool::LbButton3Click() {
  if (Busy() || !Connected()) return;
  Run([this] { emit events_.Protection_Read(session_.Read_Protection()); });
}

void Manual_Tool::LbButton4Click() {
  if (Busy() || !Connected()) return;
  // A text that is no integer sends nothing and shows nothing.
  const std::optional<std::uint32_t> word = Typed_Protection_Word(From_Q(typed_protection_->text()));
  if (!word) return;
  Run([this, word = *word] { emit events_.Protection_Written(session_.Write_Protection_Word(word)); });
}

// The typed values are checked before the question, so the user is not asked to confirm a header
// that cannot be sent. If they do not form a header, or the answer is no, nothing is sent and the
// status stays blank.
void Manual_Tool::LbButton1Click() {
  if (Busy() || !Connected_And_Protected()) return;
  project_status_->clear();
  const std::optional<Project_Header> header = Typed_Project_Header(
      From_Q(can0_bit_rate_->currentText()), From_Q(can1_bit_rate_->currentText()), From_Q(board_->text()));
  if (!header) return;
  // The 16 bytes are the start of the configuration image on the converter.
  if (!services_.messages->Ask(this, QString::fromLatin1(kProjectHeaderQuestion))) return;
  Run([this, header = *header] { emit events_.Header_Written(session_.Write_Project_Header(header)); });
}

void Manual_Tool::LbButton2Click() {
  if (Busy()) return;
  // Cleared before the guard, so a refused read does not leave the result of an earlier one on
  // show.
  project_status_->clear();
  if (!Connected_And_Protected()) return;
  project_status_->setText(To_Q(kReadingProjectText));
  Run([this] { emit events_.Header_Read(session_.Read_Project_Header()); });
}

// A failed read changes the status text and leaves the lists and the board field as the user had
// them.
void Manual_Tool::On_Header_Read(const Update_Result<Project_Header>& header) {
  if (header) {
    // A bit rate outside the lists leaves its list as it was.
    for (const auto& [list, rate] :
         {std::pair{can0_bit_rate_, header->can0_bit_rate}, std::pair{can1_bit_rate_, header->can1_bit_rate}}) {
      // A rate of 250000 becomes the text "250000" and selects that entry. Without the check, an
      // unlisted rate would give index -1 and empty the selection.
      if (Listed_Bit_Rate(rate)) list->setCurrentIndex(list->findText(QString::number(rate)));
    }
    board_->setText(To_Q(Board_Text(header->board)));
  }
  project_status_->setText(To_Q(Header_Status_Text(header)));
}

// Needs an accepted protection word like the writes do, unlike the same command offered by
// Prepare_Close, which goes to the session without this guard.
void Manual_Tool::CreateBinClick() {
  if (Busy() || !Connected_And_Protected()) return;
  Run([this] { emit events_.Sent_To_Application(session_.Go_To_Application()); });
}

// Also receives the result of the send that Prepare_Close starts. A failure there shows its box
// but does not hold back the close, since Job_Ended emits Closable whatever the result.
void Manual_Tool::On_Sent_To_Application(const Update_Status& sent) {
  if (!sent) {
    Show_Failure(sent.error());
    return;
  }
  // The converter has left its boot-loader: what was found of it no longer
  // holds.
  search_status_->setText(QString::fromLatin1(kSentToApplicationText));
  protection_verdict_->clear();
}

// Tried in order: the expected file in the master folder, the chooser from the services if one is
// set, then the file dialog. No value means that no file was chosen, and the write ends there
// without a message.
std::optional<std::filesystem::path> Manual_Tool::Manual_Firmware_File() {
  if (std::optional<std::filesystem::path> expected = Expected_Manual_Firmware(services_.master_folder)) {
    return expected;
  }
  if (services_.choose_firmware) return services_.choose_firmware(services_.master_folder);
  const QString chosen =
      QFileDialog::getOpenFileName(this, QStringLiteral("Firmware file"), To_Q(services_.master_folder.string()),
                                   QStringLiteral("Firmware images (*.sim);;All files (*)"));
  if (chosen.isEmpty()) return std::nullopt;
  return std::filesystem::path(From_Q(chosen));
}

void Manual_Tool::LbButton5Click() {
  if (Busy() || !Connected_And_Protected()) return;
  // A firmware that is not where the window expects it is asked for.
  const std::optional<std::filesystem::path> firmware = Manual_Firmware_File();
  if (!firmware) return;
  if (!services_.messages->Ask(this, QString::fromLatin1(kFirmwareQuestion))) return;
  // Taken before the job starts, so changing the box during the write has no effect on it.
  const bool read_back = read_after_write_->isChecked();
  // Takes Run's answer, so the flag stays false when no job was started. It makes Stop_Running and
  // the closing question treat this job as a transfer until Job_Ended clears it.
  transfer_running_ = Run([this, firmware = *firmware, read_back] {
    Firmware_Watch watch;
    // Both callbacks just emit events; touching the label or the bar from here would happen inside
    // the job.
    watch.step = [this](Area_Update::Step step) { emit events_.Step_Started(step); };
    watch.progress = [this](int position) { emit events_.Progress_Changed(position); };
    emit events_.Firmware_Written(Write_Firmware(session_, firmware, read_back, watch));
  });
}

// Progress counts anew for each step, so the bar goes back to 0 instead of showing the end of the
// previous one.
void Manual_Tool::On_Firmware_Step(Area_Update::Step step) {
  firmware_status_->setText(To_Q(Firmware_Step_Text(step)));
  firmware_progress_->setValue(0);
}

void Manual_Tool::On_Firmware_Written(const Firmware_Result& result) {
  // Any value here means that the converter was left in its boot-loader by this write. A later
  // write that ends without one lowers the flag, and Clear_Results may blank the status again.
  firmware_left_incomplete_ = result.left_in_boot_loader.has_value();
  firmware_status_->setText(To_Q(Firmware_Result_Text(result)));
}

// May be called several times for one close. Example: during a search the first call asks, and on
// yes it records kClose, stops the search and answers kWait. A second call while the job still
// runs aborts it without a question. Once Job_Ended has emitted Closable, the next call answers
// kClose. On no, the first call answers kStay and the operation goes on.
Close_Step Manual_Tool::Prepare_Close() {
  if (Busy()) {
    // Asked to close again while the stop is under way: the user insists.
    if (after_ == After_Job::kClose) {
      session_.Abort();
      return Close_Step::kWait;
    }
    if (!services_.messages->Ask(this,
                                 QString::fromLatin1(transfer_running_ ? kUpdateRunningQuestion : kStopQuestion))) {
      return Close_Step::kStay;
    }
    after_ = After_Job::kClose;
    Stop_Running();
    return Close_Step::kWait;
  }
  // What the close waited for has ended.
  if (after_ == After_Job::kClose) return Close_Step::kClose;
  // Reached with no operation running and no close pending. The question appears when the port is
  // open, the converter is in its boot-loader and the session is not stopping; otherwise the
  // window closes directly.
  if (session_.Is_Open() && session_.In_Boot_Loader() && !session_.Stopping()) {
    // The tool offers to send the converter it left in its boot-loader back
    // to its application.
    switch (services_.messages->Ask_Or_Cancel(this, QString::fromLatin1(kBootLoaderQuestion))) {
      case common::ui::Answer::kCancel:
        return Close_Step::kStay;
      case common::ui::Answer::kYes:
        // Recorded before the job starts, so that Job_Ended finds it and emits Closable.
        after_ = After_Job::kClose;
        Run([this] { emit events_.Sent_To_Application(session_.Go_To_Application()); });
        return Close_Step::kWait;
      case common::ui::Answer::kNo:
        // No closes the window and leaves the converter in its boot-loader.
        break;
    }
  }
  return Close_Step::kClose;
}

}  // namespace busflash::ui
