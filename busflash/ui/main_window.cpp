#include "busflash/ui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>
#include <array>
#include <system_error>

#include "busflash/auto/read_back_names.h"
#include "busflash/boot/compare_files.h"
#include "busflash/boot/protection.h"
#include "common/text_to_int.h"
#include "common/ui/icons.h"

namespace busflash::ui {
namespace {

constexpr const char* kTitle = "SW52830 CAN Update";
constexpr const char* kVersion = "Ver. 1.002";
constexpr int kTimerStartDelayMs = 300;
constexpr int kProgressPeriodMs = 500;

// Entries of the bit-rate lists; the search list has "Search Baudrate" first.
constexpr std::array<const char*, 11> kBitRates = {"5000",   "10000",  "20000",  "50000",  "62500",  "100000",
                                                   "125000", "250000", "500000", "800000", "1000000"};
constexpr const char* kDefaultProjectBitRate = "250000";

QString To_Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string From_Q(const QString& text) { return text.toUtf8().toStdString(); }

// Every label shows its text as it is: port names and file names are no markup.
QLabel* Make_Label(QWidget* parent, const char* name, const QString& text = {}) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  return label;
}

QPushButton* Make_Button(QWidget* parent, const char* name, const char* caption, QStyle::StandardPixmap picture,
                         const char* theme_icon) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QLatin1String(name));
  button->setIcon(common::ui::Theme_Icon(theme_icon, picture));
  button->setAutoDefault(false);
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

std::string Hex_Upper(std::uint32_t value, int min_digits) {
  return QString::number(value, 16).toUpper().rightJustified(min_digits, QLatin1Char('0')).toStdString();
}

std::uint32_t Little_Endian(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void Store_Little_Endian(std::uint8_t* to, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) to[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The manual read-back copy: the firmware file's name without its
// extension, the time stamp and ".b79", beside the firmware file.
std::filesystem::path Manual_Read_Back_Name(const std::filesystem::path& firmware, const std::string& stamp) {
  return firmware.parent_path() / (firmware.stem().string() + stamp + std::string(kReadBackExtension));
}

bool Completed(const TUSB_CAN& worker) {
  return worker.Last_End.load() == Operation_End::kCompleted && !worker.Failed.load();
}

}  // namespace

TFMain::TFMain(std::vector<std::string> arguments, Window_Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      arguments_(std::move(arguments)),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("TFMain"));
  setWindowTitle(QString::fromLatin1(kTitle));
  QFont font;
  font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
  font.setPointSize(8);
  setFont(font);

  T_Avvio_Auto.setObjectName(QStringLiteral("T_Avvio_Auto"));
  T_Avvio_Auto.setInterval(kTimerStartDelayMs);
  T_Avvio_Auto.setSingleShot(true);
  T_Auto.setObjectName(QStringLiteral("T_Auto"));
  T_Auto.setInterval(kProgressPeriodMs);
  connect(&T_Avvio_Auto, &QTimer::timeout, this, &TFMain::T_Avvio_AutoTimer);
  connect(&T_Auto, &QTimer::timeout, this, &TFMain::T_AutoTimer);

  Build_Manual_Groups();
  Build_Auto_Panel();
  FormCreate();
}

TFMain::~TFMain() {
  Stop_Operation();
  jobs_.Join();
  T_Auto.stop();
  sequence_.reset();
  if (worker_) worker_->Stop();
  worker_.reset();
  switch_.reset();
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
  CB_CAN_Search_->addItem(QStringLiteral("Search Baudrate"));
  for (const char* rate : kBitRates) CB_CAN_Search_->addItem(QString::fromLatin1(rate));
  CB_CAN_Search_->setCurrentIndex(0);
  BtnSearchDevice_ =
      Make_Button(GB_Update_, "BtnSearchDevice", "Search Device", QStyle::SP_FileDialogContentsView, "edit-find");
  Label12_ = Make_Label(GB_Update_, "Label12", QStringLiteral("Search Device: "));
  Label7_ = Make_Label(GB_Update_, "Label7");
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
  update->addWidget(CreateBin_, 6, 0, 1, 2);
  update->setColumnStretch(1, 1);

  GB_Project_ = Make_Group(P_Manual_, "GB_Project", " PROJECT ");
  Label1_ = Make_Label(GB_Project_, "Label1", QStringLiteral("Baudrate CAN 0 "));
  CB_BR_C0_ = Make_List(GB_Project_, "CB_BR_C0", true);
  Label2_ = Make_Label(GB_Project_, "Label2", QStringLiteral("Baudrate CAN 1"));
  CB_BR_C1_ = Make_List(GB_Project_, "CB_BR_C1", true);
  for (QComboBox* list : {CB_BR_C0_, CB_BR_C1_}) {
    for (const char* rate : kBitRates) list->addItem(QString::fromLatin1(rate));
    list->setCurrentIndex(list->findText(QString::fromLatin1(kDefaultProjectBitRate)));
  }
  Label3_ = Make_Label(GB_Project_, "Label3", QStringLiteral("ID Board"));
  E_ID_Board_ = new QLineEdit(QStringLiteral("0x55"), GB_Project_);
  E_ID_Board_->setObjectName(QStringLiteral("E_ID_Board"));
  LbButton1_ = Make_Button(GB_Project_, "LbButton1", "Write Project", QStyle::SP_ArrowDown, "document-send");
  LbButton2_ = Make_Button(GB_Project_, "LbButton2", "Read Project", QStyle::SP_ArrowUp, "document-open");
  Label9_ = Make_Label(GB_Project_, "Label9", QStringLiteral("---"));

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
  layout->setColumnMinimumWidth(0, 90);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(5, 1);
}

void TFMain::FormCreate() {
  worker_.reset();
  Port_Connected = false;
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
    Btn_Search_COMPortClick();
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

void TFMain::Centre_On_Screen() {
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

bool TFMain::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Show: {
      static_cast<void>(QWidget::event(event));
      Apply_Outer_Size();
      if (!property("centred").toBool()) {
        setProperty("centred", true);
        Centre_On_Screen();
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

void TFMain::Btn_Search_COMPortClick() {
  const std::vector<common::serial::Port_Info> ports =
      services_.list_ports ? services_.list_ports() : common::serial::Get_COM_Ports();
  CB_COMPort_List_->clear();
  for (const common::serial::Port_Info& port : ports) {
    QString entry = To_Q(port.name);
    // The USB description tells the adapter from the computer's own ports.
    if (!port.description.empty()) entry += QStringLiteral("  (") + To_Q(port.description) + QLatin1Char(')');
    CB_COMPort_List_->addItem(entry, To_Q(port.device_path));
  }
  if (CB_COMPort_List_->count() > 0) CB_COMPort_List_->setCurrentIndex(0);
}

void TFMain::Btn_ConnectClick() {
  if (Busy()) return;
  Protection_Ok = false;
  // A second Connect replaces the connection: one worker per port, and the
  // released one is never touched again.
  if (worker_) Release_Worker();
  QString device = CB_COMPort_List_->currentData().toString();
  if (device.isEmpty()) device = CB_COMPort_List_->currentText();
  switch_ = std::make_unique<Stop_Switch>(services_.port_factory);
  worker_ = std::make_unique<TUSB_CAN>(From_Q(device),
                                       Link_Setup{switch_->Ports(), &switch_->Clock(), services_.timing.link});
  worker_->Start();
  TUSB_CAN* worker = worker_.get();
  // The open's own outcome, not a guess after a fixed time.
  Run_Job([worker] { worker->Wait_Port_Opened(kWaitForever); },
          [this] {
            if (worker_ && worker_->Port_Open.load() == 1) {
              LStatusCOMPort_->setText(QStringLiteral("COM Port Connected"));
              LStatusCOMPort_->setToolTip({});
              Port_Connected = true;
            } else {
              LStatusCOMPort_->setText(QStringLiteral("Error!!"));
              if (worker_) LStatusCOMPort_->setToolTip(Qt::convertFromPlainText(To_Q(worker_->Open_Error().message)));
            }
          });
}

void TFMain::Btn_DisconnectClick() {
  if (Busy()) {
    // Stops the running operation; the worker goes once it has ended.
    disconnect_pending_ = true;
    Stop_Operation();
    return;
  }
  Release_Worker();
}

void TFMain::Release_Worker() {
  T_Auto.stop();
  if (worker_) worker_->Stop();
  worker_.reset();
  if (!sequence_) switch_.reset();
  LStatusCOMPort_->setText(QStringLiteral("Disconnect"));
  LStatusCOMPort_->setToolTip({});
  Port_Connected = false;
  Protection_Ok = false;
}

void TFMain::BtnSearchDeviceClick() {
  if (Busy()) return;
  if (!worker_) {
    // Without a worker there is no port to search on.
    services_.messages->Error(this, QString::fromLatin1(kNotConnectedText));
    return;
  }
  Label7_->setText(QStringLiteral("Searching..."));
  const std::int32_t index = CB_CAN_Search_->currentIndex();
  TUSB_CAN* worker = worker_.get();
  auto found = std::make_shared<std::optional<common::Result<std::int32_t>>>();
  Run_Job([worker, index, found] { found->emplace(worker->Enter_Boot(index)); },
          [this, found] {
            const common::Result<std::int32_t>& r = **found;
            if (!r) {
              services_.messages->Error(this, To_Q(r.error().message));
              return;
            }
            if (*r < 1) {
              Label7_->setText(QStringLiteral("Error! Device Not Found"));
              return;
            }
            Label7_->setText(QStringLiteral("Device Found (@ ") + To_Q(Bit_Rate_Text(*r)) + QLatin1Char(')'));
            if (Hide_Protection > 0) LbButton3Click();
          });
}

void TFMain::Apply_Protection(bool failed, std::int32_t word) {
  if (failed) return;
  const auto value = static_cast<std::uint32_t>(word);
  if (Protection_Accepted(value)) {
    Label8_->setText(QStringLiteral("OK ") + To_Q(Hex_Upper(value, 8)));
    Protection_Ok = true;
  } else {
    Label8_->setText(QStringLiteral("NO"));
    Protection_Ok = false;
  }
}

bool TFMain::Connected() {
  if (Port_Connected && worker_) return true;
  services_.messages->Error(this, QString::fromLatin1(kNotConnectedText));
  return false;
}

bool TFMain::Connected_And_Protected() {
  if (!Connected()) return false;
  if (Protection_Ok) return true;
  services_.messages->Error(this, QString::fromLatin1(kProtectionText));
  return false;
}

void TFMain::LbButton3Click() {
  if (Busy()) return;
  if (!Connected()) return;
  TUSB_CAN* worker = worker_.get();
  auto started = std::make_shared<bool>(false);
  Run_Job(
      [worker, started] {
        *started = worker->Start_Protection_Read() == kStarted;
        if (*started) worker->Wait_Idle(kWaitForever);
      },
      [this, started] {
        if (*started && worker_) Apply_Protection(worker_->Failed.load(), worker_->Protection_Word.load());
      });
}

void TFMain::LbButton4Click() {
  if (Busy()) return;
  if (!Connected()) return;
  const std::optional<std::int32_t> value = common::Parse_Int32(From_Q(E_Protection_->text()));
  if (!value) return;
  TUSB_CAN* worker = worker_.get();
  const auto word = static_cast<std::uint32_t>(*value);
  // The worker reads Memory_Image while it writes; it is filled and the
  // write waited for on the operation's thread.
  Run_Job(
      [worker, word] {
        worker->Memory_Image.fill(0xFF);
        for (int i = 0; i < 4; ++i) worker->Memory_Image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
        if (worker->Start_Memory_Write(4, 0, kProtectionWord) == kStarted) worker->Wait_Idle(kWaitForever);
      },
      {});
}

void TFMain::LbButton1Click() {
  if (Busy()) return;
  if (!Connected_And_Protected()) return;
  Label9_->clear();
  const std::optional<std::int32_t> can0 = common::Parse_Int32(From_Q(CB_BR_C0_->currentText()));
  const std::optional<std::int32_t> can1 = common::Parse_Int32(From_Q(CB_BR_C1_->currentText()));
  const std::optional<std::int32_t> board = common::Parse_Int32(From_Q(E_ID_Board_->text()));
  if (!can0 || !can1 || !board) return;
  TUSB_CAN* worker = worker_.get();
  const std::array<std::uint32_t, 3> values = {static_cast<std::uint32_t>(*can0), static_cast<std::uint32_t>(*can1),
                                               static_cast<std::uint32_t>(*board)};
  Run_Job(
      [worker, values] {
        worker->Memory_Image.fill(0xFF);
        for (std::size_t i = 0; i < values.size(); ++i) Store_Little_Endian(&worker->Memory_Image[4 * i], values[i]);
        Store_Little_Endian(&worker->Memory_Image[12], 0);
        if (worker->Start_Memory_Write(16, 0, kProjectHeader) == kStarted) worker->Wait_Idle(kWaitForever);
      },
      {});
}

void TFMain::LbButton2Click() {
  if (Busy()) return;
  Label9_->clear();
  if (!Connected_And_Protected()) return;
  Label9_->setText(QStringLiteral("Reading project..."));
  TUSB_CAN* worker = worker_.get();
  auto started = std::make_shared<bool>(false);
  Run_Job(
      [worker, started] {
        *started = worker->Start_Header_Read() == kStarted;
        if (*started) worker->Wait_Idle(kWaitForever);
      },
      [this, started] {
        if (!*started || !worker_ || worker_->Failed.load()) {
          Label9_->setText(QStringLiteral("Error on Read Project data"));
          return;
        }
        const std::array<std::uint8_t, 16> header = worker_->Project_Header;
        QString errors;
        const struct {
          QComboBox* list;
          std::size_t offset;
          const char* error;
        } rates[] = {{CB_BR_C0_, 0, "Error Baud CAN 0 "}, {CB_BR_C1_, 4, "Error Baud CAN 1 "}};
        for (const auto& rate : rates) {
          const int entry = rate.list->findText(QString::number(Little_Endian(&header[rate.offset])), Qt::MatchExactly);
          if (entry >= 0) {
            rate.list->setCurrentIndex(entry);
          } else {
            errors += QString::fromLatin1(rate.error);
          }
        }
        E_ID_Board_->setText(QStringLiteral("0x") + To_Q(Hex_Upper(Little_Endian(&header[8]), 2)));
        Label9_->setText(errors.isEmpty() ? QStringLiteral("Project readed correctly")
                                          : QStringLiteral("Project error - ") + errors);
      });
}

void TFMain::CreateBinClick() {
  if (Busy()) return;
  if (!Connected_And_Protected()) return;
  TUSB_CAN* worker = worker_.get();
  auto sent = std::make_shared<common::Status>();
  Run_Job([worker, sent] { *sent = worker->Go_To_Application(); },
          [this, sent] {
            if (!*sent) services_.messages->Error(this, To_Q(sent->error().message));
          });
}

void TFMain::Show_Firmware_Status(const QString& text, bool start_progress) {
  Label11_->setText(text);
  if (start_progress) {
    GPB_->setValue(0);
    T_Auto.start();
  }
}

void TFMain::LbButton5Click() {
  if (Busy()) return;
  if (!Connected_And_Protected()) return;
  if (!services_.messages->Ask(this, QString::fromLatin1(kFirmwareQuestion))) return;

  const std::filesystem::path firmware = services_.master_folder / kManualFirmwareName;
  const bool read_back = CB_Read_->isChecked();
  const Auto_Timing::Duration information_pause = services_.timing.information_pause;
  TUSB_CAN* worker = worker_.get();
  common::serial::Clock* clock = &switch_->Clock();
  auto show = [this](const char* text, bool start_progress) {
    Post([this, text, start_progress] { Show_Firmware_Status(QString::fromLatin1(text), start_progress); });
  };
  // A write or read-back that did not start or did not complete ends the
  // handler there: the firmware information of a firmware that did not
  // arrive must not be written, and "Update Done" means what it says.
  Run_Job(
      [=, this] {
        worker->File_Name = firmware.string();
        std::uint32_t size = 0;
        if (worker->Start_File_Write(kFirmwareArea, size) != kStarted) return show("Error in Write Firmware", false);
        show("Write Firmware", true);
        worker->Wait_Idle(kWaitForever);
        if (!Completed(*worker)) return show("Error in Write Firmware", false);

        if (worker->Start_Memory_Write(12, 0, kFirmwareInformation) != kStarted) {
          return show("Error in Write Firmware", false);
        }
        clock->Sleep(information_pause);
        worker->Wait_Idle(kWaitForever);
        if (!Completed(*worker)) return show("Error in Write Firmware", false);

        if (!read_back) return show("Update Done", false);
        const std::filesystem::path copy = Manual_Read_Back_Name(firmware, Time_Stamp());
        worker->File_Name = copy.string();
        if (worker->Start_File_Read(kFirmwareArea, size) != kStarted) return show("Error in Read Firmware", false);
        show("Read Firmware", true);
        worker->Wait_Idle(kWaitForever);
        if (!Completed(*worker)) {
          // A partial copy compares with nothing; it is temporary all the same.
          std::error_code ignored;
          std::filesystem::remove(copy, ignored);
          return show("Error in Read Firmware", false);
        }
        show(Compare_Files(firmware, copy) ? "Update Done" : "Error after read", false);
      },
      {});
}

void TFMain::T_AutoTimer() {
  if (!worker_) {
    T_Auto.stop();
    return;
  }
  const int position = Progress_Position(worker_->Address.load(), worker_->Start_Address.load(),
                                         worker_->End_Address.load());
  (Auto_Mode ? ProgressBar1_ : GPB_)->setValue(position);
  if (worker_->State.load() == Worker_State::Idle) T_Auto.stop();
}

void TFMain::T_Avvio_AutoTimer() {
  T_Avvio_Auto.stop();
  Run_Auto_Sequence();
}

void TFMain::Run_Auto_Sequence() {
  // Once per window, whatever starts it.
  if (sequence_started_ || Busy()) return;
  sequence_started_ = true;
  switch_ = std::make_unique<Stop_Switch>(services_.port_factory);
  Auto_Setup setup;
  setup.port_factory = switch_->Ports();
  setup.clock = &switch_->Clock();
  setup.timing = services_.timing;
  // As the manual tool: a failing block is tried again until it goes
  // through or the user closes the window.
  setup.max_tries = 0;
  sequence_ = std::make_unique<Auto_Sequence>(line_, std::move(setup));
  sequence_->On_Status([this](const Status_Rows& rows) {
    Post([this, rows] { Show_Auto_Status(rows.init, rows.firmware, rows.project); });
  });
  sequence_->On_Progress([this](int position) { Post([this, position] { ProgressBar1_->setValue(position); }); });
  Auto_Sequence* sequence = sequence_.get();
  auto result = std::make_shared<std::optional<Auto_Result>>();
  Run_Job([sequence, result] { result->emplace(sequence->Run_Auto_Sequence()); },
          [this, result] {
            sequence_result_ = *result;
            const Auto_Result& r = **result;
            if (r.outcome != Auto_Outcome::kStopped && !r.message.empty()) {
              services_.messages->Error(this, To_Q(r.message));
            }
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
    if (!Busy()) Release_Worker();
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
  if (sequence_) sequence_->Request_Stop();
  if (switch_) switch_->Trip();
}

void TFMain::closeEvent(QCloseEvent* event) {
  if (Busy()) {
    event->ignore();
    if (close_pending_) return;
    if (!services_.messages->Ask(this, QString::fromLatin1(kStopQuestion))) return;
    // The window closes once the operation has ended.
    close_pending_ = true;
    Stop_Operation();
    return;
  }
  T_Avvio_Auto.stop();
  T_Auto.stop();
  // The port is closed with the window.
  sequence_.reset();
  if (worker_) Release_Worker();
  event->accept();
}

}  // namespace busflash::ui
