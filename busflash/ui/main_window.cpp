#include "busflash/ui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "common/ui/icons.h"
#include "common/ui/port_field.h"
#include "common/ui/qt_text.h"
#include "common/ui/window_parts.h"
#include "common/updater_contract.h"

namespace busflash::ui {
namespace {

constexpr const char* kTitle = "SW52830 CAN Update";
constexpr const char* kVersion = "Ver. 1.002";
constexpr int kTimerStartDelayMs = 300;

constexpr const char* kDefaultProjectBitRate = "250000";
constexpr const char* kSearchingText = "Searching...";

using common::ui::From_Q;
using common::ui::Plain_Tool_Tip;
using common::ui::To_Q;

// Every label shows its text as it is: port names and file names are no markup.
QLabel* Make_Label(QWidget* parent, const char* name, const QString& text = {}) {
  QLabel* label = common::ui::Named_Label(parent, name);
  label->setText(text);
  return label;
}

QPushButton* Make_Button(QWidget* parent, const char* name, const char* caption, QStyle::StandardPixmap picture,
                         const char* theme_icon) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QLatin1String(name));
  button->setIcon(common::ui::Theme_Icon(theme_icon, picture));
  common::ui::No_Default_Button(button);
  return button;
}

QComboBox* Make_List(QWidget* parent, const char* name, bool editable) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QLatin1String(name));
  list->setEditable(editable);
  if (editable) list->setInsertPolicy(QComboBox::NoInsert);
  return list;
}

QGroupBox* Make_Group(QWidget* parent, const char* name, const char* caption) {
  auto* group = new QGroupBox(QString::fromLatin1(caption), parent);
  group->setObjectName(QLatin1String(name));
  return group;
}

}  // namespace

TFMain::TFMain(std::vector<std::string> arguments, Window_Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      arguments_(std::move(arguments)),
      services_(std::move(services)),
      session_(Setup_For_Session()) {
  setObjectName(QStringLiteral("TFMain"));
  setWindowTitle(QString::fromLatin1(kTitle));
  common::ui::Use_Verdana_8(*this);

  T_Avvio_Auto.setObjectName(QStringLiteral("T_Avvio_Auto"));
  T_Avvio_Auto.setInterval(kTimerStartDelayMs);
  T_Avvio_Auto.setSingleShot(true);
  connect(&T_Avvio_Auto, &QTimer::timeout, this, &TFMain::T_Avvio_AutoTimer);

  Build_Manual_Groups();
  Build_Auto_Panel();
  FormCreate();
}

TFMain::~TFMain() {
  Stop_Operation();
  jobs_.Join();
  sequence_.reset();
  session_.Close();
}

void TFMain::Build_Manual_Groups() {
  P_Manual_ = new QWidget(this);
  P_Manual_->setObjectName(QStringLiteral("P_Manual"));

  GB_Update_ = Make_Group(P_Manual_, "GB_Update", " UPDATE ");
  Label4_ = Make_Label(GB_Update_, "Label4", QStringLiteral("Select COM Port "));
  CB_COMPort_List_ = Make_List(GB_Update_, "CB_COMPort_List", false);
  CB_COMPort_List_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  CB_COMPort_List_->setMinimumContentsLength(8);
  Btn_Search_COMPort_ = new QPushButton(GB_Update_);
  Btn_Search_COMPort_->setObjectName(QStringLiteral("Btn_Search_COMPort"));
  Btn_Search_COMPort_->setIcon(common::ui::Theme_Icon("view-refresh", QStyle::SP_BrowserReload));
  Btn_Search_COMPort_->setToolTip(QStringLiteral("Search COM Port Avaiable"));
  Btn_Search_COMPort_->setAutoDefault(false);
  Btn_Connect_ = Make_Button(GB_Update_, "Btn_Connect", "Connect COMPort", QStyle::SP_DialogYesButton, "network-connect");
  Btn_Disconnect_ = Make_Button(GB_Update_, "Btn_Disconnect", "Disconnect COMPort", QStyle::SP_DialogNoButton,
                                "network-disconnect");
  Label5_ = Make_Label(GB_Update_, "Label5", QStringLiteral("COM Port status : "));
  LStatusCOMPort_ = Make_Label(GB_Update_, "LStatusCOMPort", QStringLiteral("Disconnect"));
  Label6_ = Make_Label(GB_Update_, "Label6", QStringLiteral("CAN Baudrate"));
  CB_CAN_Search_ = Make_List(GB_Update_, "CB_CAN_Search", false);
  for (const auto& choice : common::updater::kBitRateChoices) CB_CAN_Search_->addItem(To_Q(choice.list_text));
  CB_CAN_Search_->setCurrentIndex(0);
  BtnSearchDevice_ =
      Make_Button(GB_Update_, "BtnSearchDevice", "Search Device", QStyle::SP_FileDialogContentsView, "edit-find");
  Label12_ = Make_Label(GB_Update_, "Label12", QStringLiteral("Search Device: "));
  Label7_ = Make_Label(GB_Update_, "Label7");
  Label7_->setWordWrap(true);
  Label16_ = Make_Label(GB_Update_, "Label16", QStringLiteral("Protection : "));
  LProtectionWord_ = Make_Label(GB_Update_, "LProtectionWord");
  CreateBin_ = Make_Button(GB_Update_, "CreateBin", "Go to Application", QStyle::SP_MediaPlay, "media-playback-start");

  auto* update = new QGridLayout(GB_Update_);
  update->setContentsMargins(10, 8, 10, 8);
  update->setVerticalSpacing(10);
  update->addWidget(Label4_, 0, 0);
  auto* port_row = new QHBoxLayout;
  port_row->setSpacing(4);
  port_row->addWidget(CB_COMPort_List_, 1);
  port_row->addWidget(Btn_Search_COMPort_);
  update->addLayout(port_row, 0, 1);
  auto* connect_row = new QHBoxLayout;
  connect_row->setSpacing(6);
  connect_row->addWidget(Btn_Connect_);
  connect_row->addWidget(Btn_Disconnect_);
  update->addLayout(connect_row, 1, 0, 1, 2);
  update->addWidget(Label5_, 2, 0);
  update->addWidget(LStatusCOMPort_, 2, 1);
  update->addWidget(Label6_, 3, 0);
  update->addWidget(CB_CAN_Search_, 3, 1);
  update->addWidget(BtnSearchDevice_, 4, 0, 1, 2);
  update->addWidget(Label12_, 5, 0);
  update->addWidget(Label7_, 5, 1);
  update->addWidget(Label16_, 6, 0);
  update->addWidget(LProtectionWord_, 6, 1);
  update->addWidget(CreateBin_, 7, 0, 1, 2);
  update->setColumnStretch(1, 1);

  GB_Project_ = Make_Group(P_Manual_, "GB_Project", " PROJECT ");
  Label1_ = Make_Label(GB_Project_, "Label1", QStringLiteral("Baudrate CAN 0 "));
  CB_BR_C0_ = Make_List(GB_Project_, "CB_BR_C0", true);
  Label2_ = Make_Label(GB_Project_, "Label2", QStringLiteral("Baudrate CAN 1"));
  CB_BR_C1_ = Make_List(GB_Project_, "CB_BR_C1", true);
  for (QComboBox* list : {CB_BR_C0_, CB_BR_C1_}) {
    // The bit-rate list without its "Search Baudrate".
    for (std::size_t i = 1; i < common::updater::kBitRateChoices.size(); ++i) {
      list->addItem(To_Q(common::updater::kBitRateChoices[i].list_text));
    }
    list->setCurrentIndex(list->findText(QString::fromLatin1(kDefaultProjectBitRate)));
  }
  Label3_ = Make_Label(GB_Project_, "Label3", QStringLiteral("ID Board"));
  E_ID_Board_ = new QLineEdit(QStringLiteral("0x55"), GB_Project_);
  E_ID_Board_->setObjectName(QStringLiteral("E_ID_Board"));
  LbButton1_ = Make_Button(GB_Project_, "LbButton1", "Write Project", QStyle::SP_ArrowDown, "document-send");
  LbButton2_ = Make_Button(GB_Project_, "LbButton2", "Read Project", QStyle::SP_ArrowUp, "document-open");
  Label9_ = Make_Label(GB_Project_, "Label9", QStringLiteral("---"));
  Label9_->setWordWrap(true);

  auto* project = new QGridLayout(GB_Project_);
  project->setContentsMargins(10, 8, 10, 8);
  project->setVerticalSpacing(10);
  project->addWidget(Label1_, 0, 0);
  project->addWidget(CB_BR_C0_, 0, 1);
  project->addWidget(Label2_, 1, 0);
  project->addWidget(CB_BR_C1_, 1, 1);
  project->addWidget(Label3_, 2, 0);
  project->addWidget(E_ID_Board_, 2, 1);
  auto* project_buttons = new QHBoxLayout;
  project_buttons->setSpacing(6);
  project_buttons->addWidget(LbButton1_);
  project_buttons->addWidget(LbButton2_);
  project->addLayout(project_buttons, 3, 0, 1, 2);
  project->addWidget(Label9_, 4, 0, 1, 2);
  project->setColumnStretch(1, 1);

  GB_Firmware_ = Make_Group(P_Manual_, "GB_Firmware", " FIRMWARE ");
  LbButton5_ = Make_Button(GB_Firmware_, "LbButton5", "Write Firmware", QStyle::SP_ArrowDown, "system-software-update");
  CB_Read_ = new QCheckBox(QStringLiteral("Read after write"), GB_Firmware_);
  CB_Read_->setObjectName(QStringLiteral("CB_Read"));
  CB_Read_->setChecked(true);
  Label10_ = Make_Label(GB_Firmware_, "Label10", QStringLiteral("Progress : "));
  Label11_ = Make_Label(GB_Firmware_, "Label11");
  Label11_->setWordWrap(true);
  GPB_ = new QProgressBar(GB_Firmware_);
  GPB_->setObjectName(QStringLiteral("GPB"));
  GPB_->setRange(0, 100);
  GPB_->setValue(0);

  auto* firmware = new QGridLayout(GB_Firmware_);
  firmware->setContentsMargins(10, 8, 10, 8);
  firmware->setVerticalSpacing(10);
  firmware->addWidget(LbButton5_, 0, 0);
  firmware->addWidget(CB_Read_, 0, 1);
  firmware->addWidget(Label10_, 1, 0);
  firmware->addWidget(Label11_, 1, 1);
  firmware->addWidget(GPB_, 2, 0, 1, 2);
  firmware->setColumnStretch(1, 1);

  GB_Protection_ = Make_Group(P_Manual_, "GB_Protection", " PROTECTION ");
  LbButton3_ = Make_Button(GB_Protection_, "LbButton3", "Read Protection", QStyle::SP_ArrowUp, "document-open");
  LbButton4_ = Make_Button(GB_Protection_, "LbButton4", "Write Protection", QStyle::SP_ArrowDown, "document-send");
  Label8_ = Make_Label(GB_Protection_, "Label8", QStringLiteral("Protection"));
  E_Protection_ = new QLineEdit(QStringLiteral("0x48"), GB_Protection_);
  E_Protection_->setObjectName(QStringLiteral("E_Protection"));

  auto* protection = new QGridLayout(GB_Protection_);
  protection->setContentsMargins(10, 8, 10, 8);
  protection->setVerticalSpacing(10);
  protection->addWidget(LbButton3_, 0, 0);
  protection->addWidget(LbButton4_, 0, 1);
  protection->addWidget(Label8_, 1, 0);
  protection->addWidget(E_Protection_, 1, 1);

  auto* groups = new QVBoxLayout(P_Manual_);
  groups->setContentsMargins(6, 4, 6, 6);
  groups->setSpacing(8);
  groups->addWidget(GB_Update_);
  groups->addWidget(GB_Project_);
  groups->addWidget(GB_Firmware_);
  groups->addWidget(GB_Protection_);
  groups->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(P_Manual_);

  connect(Btn_Search_COMPort_, &QPushButton::clicked, this, &TFMain::Btn_Search_COMPortClick);
  connect(Btn_Connect_, &QPushButton::clicked, this, &TFMain::Btn_ConnectClick);
  connect(Btn_Disconnect_, &QPushButton::clicked, this, &TFMain::Btn_DisconnectClick);
  connect(BtnSearchDevice_, &QPushButton::clicked, this, &TFMain::BtnSearchDeviceClick);
  connect(CreateBin_, &QPushButton::clicked, this, &TFMain::CreateBinClick);
  connect(LbButton1_, &QPushButton::clicked, this, &TFMain::LbButton1Click);
  connect(LbButton2_, &QPushButton::clicked, this, &TFMain::LbButton2Click);
  connect(LbButton3_, &QPushButton::clicked, this, &TFMain::LbButton3Click);
  connect(LbButton4_, &QPushButton::clicked, this, &TFMain::LbButton4Click);
  connect(LbButton5_, &QPushButton::clicked, this, &TFMain::LbButton5Click);
}

void TFMain::Build_Auto_Panel() {
  // Not in the window's layout: it lies over the groups' top part, or fills
  // the whole small window in automatic mode.
  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel_Auto_ = panel;
  Panel_Auto_->setObjectName(QStringLiteral("Panel_Auto"));
  Panel_Auto_->setAutoFillBackground(true);

  L_Version_ = Make_Label(Panel_Auto_, "L_Version", QString::fromLatin1(kVersion));
  Label13_ = Make_Label(Panel_Auto_, "Label13", QStringLiteral("INIT :"));
  Label14_ = Make_Label(Panel_Auto_, "Label14", QStringLiteral("FIRMWARE :"));
  Label15_ = Make_Label(Panel_Auto_, "Label15", QStringLiteral("PROJECT :"));
  LInit_ = Make_Label(Panel_Auto_, "LInit", QStringLiteral("Waiting..."));
  LFirm_ = Make_Label(Panel_Auto_, "LFirm", QStringLiteral("Waiting..."));
  LProj_ = Make_Label(Panel_Auto_, "LProj", QStringLiteral("Waiting..."));
  for (QLabel* status : {LInit_, LFirm_, LProj_}) {
    QFont bold = status->font();
    bold.setBold(true);
    status->setFont(bold);
  }
  for (QLabel* caption : {Label13_, Label14_, Label15_}) caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  L_Cause_ = Make_Label(Panel_Auto_, "L_Cause");
  L_Cause_->setWordWrap(true);
  L_Cause_->hide();
  ProgressBar1_ = new QProgressBar(Panel_Auto_);
  ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1_->setRange(0, 100);
  ProgressBar1_->setValue(0);

  auto* layout = new QGridLayout(Panel_Auto_);
  layout->setContentsMargins(14, 6, 14, 12);
  layout->setVerticalSpacing(8);
  layout->setHorizontalSpacing(10);
  layout->addWidget(L_Version_, 0, 0, 1, 2, Qt::AlignRight);
  layout->addWidget(Label13_, 1, 0);
  layout->addWidget(LInit_, 1, 1);
  layout->addWidget(Label14_, 2, 0);
  layout->addWidget(LFirm_, 2, 1);
  layout->addWidget(Label15_, 3, 0);
  layout->addWidget(LProj_, 3, 1);
  layout->addWidget(ProgressBar1_, 4, 0, 1, 2);
  // In the bar's place once a search found nothing: there is no progress
  // left to show.
  layout->addWidget(L_Cause_, 4, 0, 2, 2, Qt::AlignTop);
  layout->setColumnMinimumWidth(0, 90);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(5, 1);
}

void TFMain::FormCreate() {
  line_ = Read_Command_Line(arguments_);
  Auto_Mode = line_.Auto_Mode;
  if (Auto_Mode) {
    if (line_.Anything_Requested()) {
      P_Manual_->hide();
      Panel_Auto_->show();
      Panel_Auto_->setGeometry(0, 0, kAutoClientWidth, kAutoClientHeight);
      setFixedSize(kAutoClientWidth, kAutoClientHeight);
      GPB_->setValue(0);
      T_Avvio_Auto.start();
    } else {
      // Nothing to do: the window keeps its full layout with the panel over
      // its top part, and no sequence runs.
      Set_Outer_Size(kManualWidth, kManualHeightWithProtection);
      Panel_Auto_->setGeometry(0, 0, width(), kAutoClientHeight);
      Panel_Auto_->show();
      Panel_Auto_->raise();
    }
  } else {
    Panel_Auto_->hide();
    LStatusCOMPort_->setText(QStringLiteral("Disconnect"));
    if (Hide_Protection != 0) {
      GB_Protection_->hide();
      Set_Outer_Size(kManualWidth, kManualHeight);
    } else {
      Set_Outer_Size(kManualWidth, kManualHeightWithProtection);
    }
    Fill_Port_List();
  }
  Update_Buttons();
}

void TFMain::Set_Outer_Size(int width, int height) {
  outer_size_ = QSize(width, height);
  Apply_Outer_Size();
}

void TFMain::Apply_Outer_Size() {
  if (!outer_size_.isValid()) return;
  // The frame is known only once the desktop has decorated the window; until
  // then the client area takes the whole size.
  const QSize frame = frameGeometry().size() - geometry().size();
  const QSize client = outer_size_ - frame.expandedTo(QSize(0, 0));
  if (size() != client || minimumSize() != client || maximumSize() != client) setFixedSize(client);
  if (!Panel_Auto_->isHidden() && !P_Manual_->isHidden()) Panel_Auto_->setGeometry(0, 0, client.width(), kAutoClientHeight);
}

bool TFMain::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Show: {
      static_cast<void>(QWidget::event(event));
      Apply_Outer_Size();
      if (!property("centred").toBool()) {
        setProperty("centred", true);
        common::ui::Centre_On_Screen(*this);
      }
      return true;
    }
    case QEvent::Move:
    case QEvent::Resize:
      Apply_Outer_Size();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void TFMain::Btn_Search_COMPortClick() { Fill_Port_List(); }

void TFMain::Fill_Port_List() {
  common::ui::Fill_Port_Field(*CB_COMPort_List_,
                              services_.list_ports ? services_.list_ports() : common::serial::Port_Choices());
}

Session_Setup TFMain::Setup_For_Session() const {
  Session_Setup setup;
  setup.factories = services_.factories;
  setup.timing = services_.timing;
  setup.memory = services_.memory;
  setup.configured_bit_rate = services_.configured_bit_rate;
  // As the manual tool always did: a failing block is tried again until it
  // goes through or the user stops it.
  setup.max_tries = 0;
  return setup;
}

void TFMain::Btn_ConnectClick() {
  if (Busy()) return;
  // A second Connect replaces the connection: one worker per port, and the
  // released one is never touched again.
  const std::string port = common::ui::Chosen_Port(*CB_COMPort_List_);
  Clear_Results();
  auto opened = std::make_shared<common::Status>();
  Run_Job([this, port, opened] { *opened = session_.Connect(port); },
          [this, opened] {
            if (*opened) {
              LStatusCOMPort_->setText(QStringLiteral("COM Port Connected"));
              LStatusCOMPort_->setToolTip({});
            } else {
              LStatusCOMPort_->setText(QStringLiteral("Error!!"));
              LStatusCOMPort_->setToolTip(Plain_Tool_Tip(To_Q(opened->error().message)));
            }
          });
}

void TFMain::Btn_DisconnectClick() {
  if (Busy()) {
    // Stops the running operation; the connection goes once it has ended.
    disconnect_pending_ = true;
    Stop_Operation();
    return;
  }
  Disconnect();
}

void TFMain::Disconnect() {
  session_.Close();
  LStatusCOMPort_->setText(QStringLiteral("Disconnect"));
  LStatusCOMPort_->setToolTip({});
  Clear_Results();
}

void TFMain::Clear_Results() {
  Label7_->clear();
  LProtectionWord_->clear();
  Label8_->setText(QStringLiteral("Protection"));
  Label9_->setText(QStringLiteral("---"));
  Label11_->clear();
  GPB_->setValue(0);
}

void TFMain::BtnSearchDeviceClick() {
  if (Busy()) return;
  if (!session_.Has_Port()) {
    // Without a connection there is no port to search on.
    services_.messages->Error(this, QString::fromLatin1(kNotConnectedText));
    return;
  }
  Label7_->setText(QString::fromLatin1(kSearchingText));
  LProtectionWord_->clear();
  const std::int32_t index = CB_CAN_Search_->currentIndex();
  auto found = std::make_shared<std::optional<Update_Result<Found_Converter>>>();
  auto protection = std::make_shared<Protection_Reading>();
  // A search may take minutes: the label says which bit rate is tried.
  const Search_Observer observer = [this](const Search_Event& event) {
    Post([this, event] { Show_Search(event, Label7_); });
  };
  Run_Job(
      [this, index, found, protection, observer] {
        found->emplace(session_.Find(index, observer));
        // The search reads the word itself: every operation but Go to
        // Application depends on it.
        if (**found && Hide_Protection > 0) {
          if (Update_Result<Protection_Reading> read = session_.Read_Protection()) *protection = *read;
        }
      },
      [this, found, protection] {
        const Update_Result<Found_Converter>& result = **found;
        if (!result) {
          if (result.error().kind == Failure_Kind::kNotFound) {
            Label7_->setText(QStringLiteral("Error! Device Not Found"));
          } else {
            Label7_->clear();
          }
          services_.messages->Error(this, To_Q(result.error().message));
          return;
        }
        Label7_->setText(QStringLiteral("Device Found (@ ") + To_Q(Bit_Rate_Text(result->index)) + QLatin1Char(')'));
        Apply_Protection(*protection);
      });
}

void TFMain::Apply_Protection(const Protection_Reading& reading) {
  LProtectionWord_->setText(To_Q(Protection_Verdict_Text(reading)));
  // A word that was not read changes nothing in the PROTECTION group.
  const std::optional<std::string> text = Protection_Text(reading);
  if (!text) return;
  Label8_->setText(To_Q(*text));
}

void TFMain::Show_Search(const Search_Event& event, QLabel* label) {
  if (event.kind != Search_Event::Kind::kTrying) return;
  label->setText(QString::fromLatin1(kSearchingText) + QLatin1Char(' ') + To_Q(Search_Step_Text(event)));
}

bool TFMain::Connected() {
  // Connected means the port opened; whether the converter was found and
  // its word accepted is the protection's guard, as the window always had.
  if (session_.Is_Open()) return true;
  services_.messages->Error(this, QString::fromLatin1(kNotConnectedText));
  return false;
}

bool TFMain::Connected_And_Protected() {
  if (!Connected()) return false;
  if (session_.Protection_Accepted()) return true;
  services_.messages->Error(this, QString::fromLatin1(kProtectionText));
  return false;
}

void TFMain::LbButton3Click() {
  if (Busy()) return;
  if (!Connected()) return;
  auto reading = std::make_shared<Protection_Reading>();
  Run_Job(
      [this, reading] {
        if (Update_Result<Protection_Reading> read = session_.Read_Protection()) *reading = *read;
      },
      [this, reading] { Apply_Protection(*reading); });
}

void TFMain::LbButton4Click() {
  if (Busy()) return;
  if (!Connected()) return;
  // A text that is no integer sends nothing and shows nothing.
  const std::optional<std::uint32_t> word = Typed_Protection_Word(From_Q(E_Protection_->text()));
  if (!word) return;
  Run_Job([this, word = *word] { static_cast<void>(session_.Write_Protection_Word(word)); }, {});
}

void TFMain::LbButton1Click() {
  if (Busy()) return;
  if (!Connected_And_Protected()) return;
  Label9_->clear();
  const std::optional<Project_Header> header = Typed_Project_Header(
      From_Q(CB_BR_C0_->currentText()), From_Q(CB_BR_C1_->currentText()), From_Q(E_ID_Board_->text()));
  if (!header) return;
  // The 16 bytes are the start of the configuration image on the converter.
  if (!services_.messages->Ask(this, QString::fromLatin1(kProjectHeaderQuestion))) return;
  auto written = std::make_shared<Update_Status>();
  Run_Job([this, written, header = *header] { *written = session_.Write_Project_Header(header); },
          [this, written] { Label9_->setText(To_Q(Header_Write_Text(*written))); });
}

void TFMain::LbButton2Click() {
  if (Busy()) return;
  Label9_->clear();
  if (!Connected_And_Protected()) return;
  Label9_->setText(To_Q(kReadingProjectText));
  auto read = std::make_shared<std::optional<Update_Result<Project_Header>>>();
  Run_Job([this, read] { read->emplace(session_.Read_Project_Header()); },
          [this, read] {
            const Update_Result<Project_Header>& header = **read;
            if (header) {
              // A bit rate outside the lists leaves its list as it was.
              for (const auto& [list, rate] :
                   {std::pair{CB_BR_C0_, header->can0_bit_rate}, std::pair{CB_BR_C1_, header->can1_bit_rate}}) {
                if (Listed_Bit_Rate(rate)) list->setCurrentIndex(list->findText(QString::number(rate)));
              }
              E_ID_Board_->setText(To_Q(Board_Text(header->board)));
            }
            Label9_->setText(To_Q(Header_Status_Text(header)));
          });
}

void TFMain::CreateBinClick() {
  if (Busy()) return;
  if (!Connected_And_Protected()) return;
  auto sent = std::make_shared<Update_Status>();
  Run_Job([this, sent] { *sent = session_.Go_To_Application(); },
          [this, sent] {
            if (!*sent) {
              services_.messages->Error(this, To_Q(sent->error().message));
              return;
            }
            // The converter has left its boot-loader: what was found of it
            // no longer holds.
            Label7_->setText(QString::fromLatin1(kSentToApplicationText));
            LProtectionWord_->clear();
          });
}

void TFMain::Show_Firmware_Status(const QString& text, bool start_progress) {
  Label11_->setText(text);
  if (start_progress) GPB_->setValue(0);
}

std::optional<std::filesystem::path> TFMain::Manual_Firmware_File() {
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

void TFMain::LbButton5Click() {
  if (Busy()) return;
  if (!Connected_And_Protected()) return;
  // A firmware that is not where the window expects it is asked for.
  const std::optional<std::filesystem::path> firmware = Manual_Firmware_File();
  if (!firmware) return;
  if (!services_.messages->Ask(this, QString::fromLatin1(kFirmwareQuestion))) return;

  const bool read_back = CB_Read_->isChecked();
  Firmware_Watch watch;
  watch.step = [this](Area_Update::Step step) {
    Post([this, step] { Show_Firmware_Status(To_Q(Firmware_Step_Text(step)), true); });
  };
  watch.progress = [this](int position) { Post([this, position] { GPB_->setValue(position); }); };
  auto outcome = std::make_shared<Firmware_Result>();
  Run_Job([this, outcome, firmware = *firmware, read_back,
           watch] { *outcome = Write_Firmware(session_, firmware, read_back, watch); },
          [this, outcome] { Show_Firmware_Status(To_Q(Firmware_Result_Text(*outcome)), false); });
}

void TFMain::T_Avvio_AutoTimer() {
  T_Avvio_Auto.stop();
  Run_Auto_Sequence();
}

void TFMain::Run_Auto_Sequence() {
  // Once per window, whatever starts it.
  if (sequence_started_ || Busy()) return;
  sequence_started_ = true;
  // As the manual tool: a failing block is tried again until it goes
  // through or the user closes the window.
  sequence_ = std::make_unique<Auto_Sequence>(line_, Setup_For_Session());
  sequence_->On_Status([this](const Status_Rows& rows) {
    Post([this, rows] { Show_Auto_Status(rows.init, rows.firmware, rows.project); });
  });
  sequence_->On_Progress([this](int position) {
    Post([this, position] {
      ProgressBar1_->setFormat(QStringLiteral("%p%"));
      ProgressBar1_->setValue(position);
    });
  });
  // A search may take minutes with nothing else to show: the bar names the
  // bit rate being tried, why now, and how many remain, until the search
  // ends.
  sequence_->On_Search([this, tried = 0](const Search_Event& event) mutable {
    if (event.kind == Search_Event::Kind::kEnded) {
      Post([this] {
        ProgressBar1_->setFormat(QStringLiteral("%p%"));
        ProgressBar1_->setValue(0);
      });
      return;
    }
    if (event.kind != Search_Event::Kind::kTrying) return;
    const int done = tried++;
    const int position = 100 * done / (done + 1 + event.remaining);
    Post([this, event, position] {
      ProgressBar1_->setValue(position);
      ProgressBar1_->setFormat(QStringLiteral("Searching ") + To_Q(Search_Step_Text(event)));
    });
  });
  Auto_Sequence* sequence = sequence_.get();
  auto result = std::make_shared<std::optional<Auto_Result>>();
  Run_Job([sequence, result] { result->emplace(sequence->Run_Auto_Sequence()); },
          [this, result] {
            sequence_result_ = *result;
            const Auto_Result& r = **result;
            if (!r.failure) return;
            const Failure_Kind kind = r.failure->kind;
            // A missing file, a differing read-back and a refused protection
            // word are what the rows say; the rest needs its words. Why no
            // converter answered stands under the rows, where it blocks
            // nothing: closing the window is all that is left to do.
            if (kind == Failure_Kind::kNotFound && !r.failure->message.empty()) {
              ProgressBar1_->hide();
              L_Cause_->setText(To_Q(r.failure->message));
              L_Cause_->show();
              return;
            }
            const bool rows_say_it = kind == Failure_Kind::kStopped || kind == Failure_Kind::kFileMissing ||
                                     kind == Failure_Kind::kReadBackDiffers || kind == Failure_Kind::kProtection;
            if (!rows_say_it && !r.failure->message.empty()) services_.messages->Error(this, To_Q(r.failure->message));
          });
}

void TFMain::Show_Auto_Status(int init, int firmware, int project) {
  const struct {
    QLabel* label;
    Status_Row row;
    int code;
  } rows[] = {{LInit_, Status_Row::kInit, init}, {LFirm_, Status_Row::kFirmware, firmware},
              {LProj_, Status_Row::kProject, project}};
  for (const auto& row : rows) {
    const std::optional<Status_Text> status = Row_Status(row.row, row.code);
    row.label->setText(status ? To_Q(status->text) : QString());
    QPalette palette = row.label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(status ? status->colour : kColourBlack));
    row.label->setPalette(palette);
  }
}

void TFMain::Run_Job(std::function<void()> work, std::function<void()> done) {
  const bool started = jobs_.Run(std::move(work), [this, done = std::move(done)] {
    const bool stopped = stopping_;
    stopping_ = false;
    if (!stopped && done) done();
    Job_Ended();
  });
  if (started) Update_Buttons();
}

void TFMain::Job_Ended() {
  if (disconnect_pending_) {
    disconnect_pending_ = false;
    if (!Busy()) Disconnect();
  }
  Update_Buttons();
  emit Operation_Finished();
  if (close_pending_ && !Busy()) {
    close_pending_ = false;
    close();
  }
}

void TFMain::Update_Buttons() {
  const bool idle = !Busy();
  for (QPushButton* button : {Btn_Search_COMPort_, Btn_Connect_, BtnSearchDevice_, CreateBin_, LbButton1_, LbButton2_,
                              LbButton3_, LbButton4_, LbButton5_}) {
    button->setEnabled(idle);
  }
}

void TFMain::Stop_Operation() {
  if (!Busy()) return;
  stopping_ = true;
  if (sequence_) sequence_->Abort();
  session_.Abort();
}

int TFMain::Exit_Code() const {
  if (!line_.Anything_Requested()) return common::updater::Exit_Code_Of(Failure_Kind::kNothingRequested);
  // A sequence that did not run to its end was cut short by the close.
  if (!sequence_result_) return common::updater::Exit_Code_Of(Failure_Kind::kStopped);
  return Exit_Code_Of(sequence_result_->failure);
}

void TFMain::closeEvent(QCloseEvent* event) {
  if (Busy()) {
    event->ignore();
    if (close_pending_) return;
    // The automatic window is the configurator's update: closing it ends the
    // update at once. The manual tool asks first.
    if (!Auto_Mode && !services_.messages->Ask(this, QString::fromLatin1(kStopQuestion))) return;
    // The window closes once the operation has ended.
    close_pending_ = true;
    Stop_Operation();
    return;
  }
  if (!Auto_Mode && !leaving_boot_loader_ && !session_.Stopping() && session_.Is_Open() && session_.In_Boot_Loader()) {
    // The automatic mode keeps its own end; the manual tool offers to send
    // the converter it left in its boot-loader back to its application.
    switch (services_.messages->Ask_Or_Cancel(this, QString::fromLatin1(kBootLoaderQuestion))) {
      case common::ui::Answer::kCancel:
        event->ignore();
        return;
      case common::ui::Answer::kYes:
        event->ignore();
        leaving_boot_loader_ = true;
        close_pending_ = true;
        Run_Job([this] { static_cast<void>(session_.Go_To_Application()); }, {});
        return;
      case common::ui::Answer::kNo:
        break;
    }
  }
  T_Avvio_Auto.stop();
  // The port is closed with the window.
  sequence_.reset();
  Disconnect();
  event->accept();
}

}  // namespace busflash::ui
