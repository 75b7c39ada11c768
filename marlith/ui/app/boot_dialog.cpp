/*
 * Lets the user choose port, bit rate, update option and firmware file, and turns the choices into
 * an updater command. Each opening runs FormShow, which sets the texts, restores the last choices
 * from the workspace state and lists the ports. Pressing Update first settles a missing firmware
 * file with the user, then builds the command and hands it to the launcher passed to the
 * constructor. List positions, not the texts shown, carry the bit rate and the option, so the
 * order of both lists must match what the command builder expects.
 */
#include "marlith/ui/app/boot_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "common/ui/elided_label.h"
#include "common/ui/icons.h"
#include "common/ui/port_field.h"
#include "marlith/ui/window_texts.h"

namespace marlith::ui {
namespace {

// The dialog has a fixed size, and its height is the sum of the strips: 69 + 107 + 72 + 60 + 40 =
// 348. A strip added to the layout needs its height in that sum.
constexpr int kClientWidth = 449;
constexpr int kTitleHeight = 69;
constexpr int kCanHeight = 107;
constexpr int kOptionsHeight = 72;
constexpr int kFirmwareHeight = 60;
constexpr int kButtonHeight = 40;

// The parent owns the strip. The fixed height keeps the sum in the constructor true whatever the
// strip contains.
QWidget* Strip(QWidget* parent, const char* name, int height) {
  auto* strip = new QWidget(parent);
  strip->setObjectName(QLatin1String(name));
  strip->setFixedHeight(height);
  return strip;
}

}  // namespace

// Each of the three functions may be empty, as each is tested before it is called: the port list
// is then empty, no file can be picked, or no update is started.
TFBoot::TFBoot(App_Context context, Port_Lister list_ports, Open_File_Asker ask_open_file,
               Updater_Launcher start_program, QWidget* parent)
    : QDialog(parent),
      context_(context),
      list_ports_(std::move(list_ports)),
      ask_open_file_(std::move(ask_open_file)),
      start_program_(std::move(start_program)) {
  setObjectName(QStringLiteral("TFBoot"));
  common::ui::Use_Verdana_8(*this);
  title_ = Make_Title_Panel(this, kTitleHeight);

  P_CAN_ = Strip(this, "P_CAN", kCanHeight);
  L_CAN_COM_ = Named_Label(P_CAN_, "L_CAN_COM");
  CB_CAN_COM_Port_ = new QComboBox(P_CAN_);
  CB_CAN_COM_Port_->setObjectName(QStringLiteral("CB_CAN_COM_Port"));
  // Sizes the box by a minimum content length instead of its longest entry, so a long port name
  // cannot push the button aside.
  CB_CAN_COM_Port_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  Btn_CAN_COM_List_ = new QPushButton(P_CAN_);
  Btn_CAN_COM_List_->setObjectName(QStringLiteral("Btn_CAN_COM_List"));
  Btn_CAN_COM_List_->setIcon(common::ui::Theme_Icon("view-refresh", QStyle::SP_BrowserReload));
  No_Default_Button(Btn_CAN_COM_List_);
  L_CAN_Baudrate_ = Named_Label(P_CAN_, "L_CAN_Baudrate");
  CB_CAN_Baudrate_ = new QComboBox(P_CAN_);
  CB_CAN_Baudrate_->setObjectName(QStringLiteral("CB_CAN_Baudrate"));
  // Entries are added in array order and must not be sorted, as the position of the chosen one
  // goes into the updater command.
  for (const std::string_view rate : kUpdateBaudRates) {
    CB_CAN_Baudrate_->addItem(To_Q(rate));
  }
  CB_CAN_Baudrate_->setCurrentIndex(0);
  auto* can_layout = new QGridLayout(P_CAN_);
  can_layout->setContentsMargins(14, 8, 14, 8);
  can_layout->setVerticalSpacing(3);
  can_layout->addWidget(L_CAN_COM_, 0, 0, 1, 2);
  can_layout->addWidget(CB_CAN_COM_Port_, 1, 0);
  can_layout->addWidget(Btn_CAN_COM_List_, 1, 1);
  can_layout->addWidget(L_CAN_Baudrate_, 2, 0, 1, 2);
  can_layout->addWidget(CB_CAN_Baudrate_, 3, 0);
  can_layout->setColumnStretch(0, 1);

  P_Options_ = Strip(this, "P_Options", kOptionsHeight);
  L_Update_Option_ = Named_Label(P_Options_, "L_Update_Option");
  CB_Update_Options_ = new QComboBox(P_Options_);
  CB_Update_Options_->setObjectName(QStringLiteral("CB_Update_Options"));
  CB_Update_Option_Read_Back_ = new QCheckBox(P_Options_);
  CB_Update_Option_Read_Back_->setObjectName(QStringLiteral("CB_Update_Option_Read_Back"));
  auto* options_layout = new QGridLayout(P_Options_);
  options_layout->setContentsMargins(14, 6, 14, 6);
  options_layout->setVerticalSpacing(3);
  options_layout->addWidget(L_Update_Option_, 0, 0, 1, 2);
  options_layout->addWidget(CB_Update_Options_, 1, 0);
  options_layout->addWidget(CB_Update_Option_Read_Back_, 1, 1);
  options_layout->setColumnStretch(0, 1);

  // Which firmware file the update writes, and another one on request.
  P_Firmware_ = Strip(this, "P_Firmware", kFirmwareHeight);
  L_Firmware_File_ = Named_Label(P_Firmware_, "L_Firmware_File");
  // Cutting a long path in the middle keeps both its beginning and the file name readable.
  L_Firmware_Path_ = new common::ui::Elided_Label(P_Firmware_, "L_Firmware_Path", Qt::ElideMiddle);
  L_Firmware_Path_->setFrameShape(QFrame::StyledPanel);
  L_Firmware_Path_->setFrameShadow(QFrame::Sunken);
  Btn_Firmware_File_ = new QPushButton(P_Firmware_);
  Btn_Firmware_File_->setObjectName(QStringLiteral("Btn_Firmware_File"));
  Btn_Firmware_File_->setIcon(common::ui::Theme_Icon("document-open", QStyle::SP_DialogOpenButton));
  No_Default_Button(Btn_Firmware_File_);
  auto* firmware_layout = new QGridLayout(P_Firmware_);
  firmware_layout->setContentsMargins(14, 4, 14, 6);
  firmware_layout->setVerticalSpacing(3);
  firmware_layout->addWidget(L_Firmware_File_, 0, 0, 1, 2);
  firmware_layout->addWidget(L_Firmware_Path_, 1, 0);
  firmware_layout->addWidget(Btn_Firmware_File_, 1, 1);
  firmware_layout->setColumnStretch(0, 1);

  P_Button_ = Strip(this, "P_Button", kButtonHeight);
  Btn_Cancel_ = new QPushButton(P_Button_);
  Btn_Cancel_->setObjectName(QStringLiteral("Btn_Cancel"));
  Btn_Cancel_->setIcon(common::ui::Theme_Icon("dialog-cancel", QStyle::SP_DialogCancelButton));
  No_Default_Button(Btn_Cancel_);
  Btn_Update_ = new QPushButton(P_Button_);
  Btn_Update_->setObjectName(QStringLiteral("Btn_Update"));
  Btn_Update_->setIcon(common::ui::Theme_Icon("system-software-update", QStyle::SP_ArrowDown));
  No_Default_Button(Btn_Update_);
  auto* button_layout = new QHBoxLayout(P_Button_);
  button_layout->setContentsMargins(14, 4, 14, 6);
  button_layout->addStretch(1);
  button_layout->addWidget(Btn_Cancel_);
  button_layout->addWidget(Btn_Update_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(title_.panel);
  layout->addWidget(P_CAN_);
  layout->addWidget(P_Options_);
  layout->addWidget(P_Firmware_);
  layout->addWidget(P_Button_);
  setFixedSize(kClientWidth, kTitleHeight + kCanHeight + kOptionsHeight + kFirmwareHeight + kButtonHeight);

  // Each call places the second widget directly after the first, so the calls form one chain from
  // top to bottom. A new field has to be linked in at its place in the chain.
  setTabOrder(CB_CAN_COM_Port_, Btn_CAN_COM_List_);
  setTabOrder(Btn_CAN_COM_List_, CB_CAN_Baudrate_);
  setTabOrder(CB_CAN_Baudrate_, CB_Update_Options_);
  setTabOrder(CB_Update_Options_, CB_Update_Option_Read_Back_);
  setTabOrder(CB_Update_Option_Read_Back_, Btn_Firmware_File_);
  setTabOrder(Btn_Firmware_File_, Btn_Cancel_);
  setTabOrder(Btn_Cancel_, Btn_Update_);

  connect(Btn_CAN_COM_List_, &QPushButton::clicked, this, &TFBoot::Btn_CAN_COM_ListClick);
  connect(Btn_Update_, &QPushButton::clicked, this, &TFBoot::Btn_UpdateClick);
  // The result tells Option_With_Firmware whether a file was chosen; a plain click has no use for
  // it.
  connect(Btn_Firmware_File_, &QPushButton::clicked, this, [this] { static_cast<void>(Btn_Firmware_FileClick()); });
  // The firmware file matters only to the options that write firmware.
  connect(CB_Update_Options_, &QComboBox::currentIndexChanged, this,
          [this](int option) { P_Firmware_->setEnabled(Writes_Firmware(option)); });
  connect(Btn_Cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Sets every text and refills the option list, which puts the option back to the first entry. A
// caller that wants to keep a choice has to set it again afterwards, as FormShow does.
void TFBoot::Set_Lang() {
  const Text_Table& texts = context_.texts;
  // The text table has no entries of its own for this form's title.
  setWindowTitle(Text_Of(texts, 1604));
  title_.L_SW_Desc->setText(Text_Of(texts, 1605));
  L_CAN_COM_->setText(Text_Of(texts, text::kUpdatePortLabel));
  Btn_CAN_COM_List_->setToolTip(Hint_Of(texts, 1627));
  L_CAN_Baudrate_->setText(Text_Of(texts, text::kUpdateBitRateLabel));
  // Only what the list shows: the entry's position is what the updater gets.
  CB_CAN_Baudrate_->setItemText(common::updater::kSearchIndex, Text_Of(texts, text::kSearchBitRate));
  L_Update_Option_->setText(Text_Of(texts, 1614));
  CB_Update_Options_->clear();
  // The order of this array fixes the option numbers handed to Writes_Firmware,
  // Missing_Firmware_File and Build_Updater_Command.
  for (const int index : kUpdateOptionTexts) CB_Update_Options_->addItem(Text_Of(texts, index));
  CB_Update_Options_->setCurrentIndex(0);
  CB_Update_Options_->setToolTip(Hint_Of(texts, 1632));
  Caption_And_Hint(CB_Update_Option_Read_Back_, texts, 1618, 1633);
  L_Firmware_File_->setText(Text_Of(texts, text::kFirmwareFileLabel));
  Caption_And_Hint(Btn_Firmware_File_, texts, text::kFirmwareFileButton, text::kFirmwareFileButtonHint);
  Caption_And_Hint(Btn_Cancel_, texts, text::kUpdateCancel, 1634);
  Caption_And_Hint(Btn_Update_, texts, 1620, 1635);
}

void TFBoot::FormShow() {
  // Has to come first: it would otherwise reset the option restored two lines further down.
  Set_Lang();
  title_.L_SW_Code->setText(To_Q(context_.state.SW_Code));
  CB_Update_Options_->setCurrentIndex(context_.state.Last_Update_Option);
  CB_Update_Option_Read_Back_->setChecked(context_.state.Last_Read_Back);
  // Taken afresh from the state at each opening, so a file picked earlier but not recorded there
  // is forgotten.
  firmware_file_ = Firmware_File(context_.state);
  Show_Firmware_File();
  // The list is filled before the last port is looked up, so that the port can be matched against
  // the current entries.
  update_CAN_ComPort();
  common::ui::Choose_Port(*CB_CAN_COM_Port_, context_.state.Last_Port, context_.state.Last_Port_Typed);
  CB_CAN_COM_Port_->setFocus();
}

void TFBoot::update_CAN_ComPort() {
  // The updater gets the entry's port argument (a device name such as
  // ttyUSB0, slcan:..., can:...) or the port as typed.
  common::ui::Fill_Port_Field(*CB_CAN_COM_Port_, list_ports_ ? list_ports_() : std::vector<common::serial::Port_Choice>{});
}

void TFBoot::Btn_CAN_COM_ListClick() { update_CAN_ComPort(); }

void TFBoot::Show_Firmware_File() { L_Firmware_Path_->Set_Full_Text(Path_Text(firmware_file_)); }

// Returns true only when a new path was taken over. Having no file dialog to ask counts as a
// cancel.
bool TFBoot::Btn_Firmware_FileClick() {
  if (!ask_open_file_) return false;
  const Text_Table& texts = context_.texts;
  const QString filter =
      Text_Of(texts, text::kFirmwareFileFilter) + QStringLiteral(";;") + Text_Of(texts, text::kAllFilesFilter);
  // The dialog starts in the folder of the file now shown.
  const QString chosen =
      ask_open_file_(this, Text_Of(texts, text::kChooseFirmwareFile), Path_Text(firmware_file_.parent_path()), filter);
  // Cancelling the file dialog keeps the file shown.
  if (chosen.isEmpty()) return false;
  // The path is not checked here; Option_With_Firmware does that when the update is started.
  firmware_file_ = std::filesystem::path(From_Q(chosen));
  Show_Firmware_File();
  return true;
}

// Returns the option to run, which may differ from the one passed in, or nothing when the update
// is not to start.
std::optional<int> TFBoot::Option_With_Firmware(int option) {
  // Starting without the firmware can only fail: the updater stops at the
  // missing file, before the configuration. Each turn waits for the user.
  while (const std::optional<std::filesystem::path> missing = Missing_Firmware_File(firmware_file_, option)) {
    const std::optional<int> without_firmware = Without_Firmware(option);
    QStringList choices{Text_Of(context_.texts, text::kChooseFirmwareChoice)};
    // The middle choice exists only for options that can do without firmware, which moves Cancel:
    // it is number 2 with that choice and number 1 without it. An answer of 1 therefore has to be
    // read together with without_firmware.
    if (without_firmware) choices << Text_Of(context_.texts, text::kConfigurationOnlyChoice);
    choices << Text_Of(context_.texts, text::kUpdateCancel);
    const int chosen = context_.messages.Choose(
        this, Text_With(context_.texts, text::kFirmwareMissing, {Path_Text(*missing)}), choices);
    if (chosen == 0) {
      if (!Btn_Firmware_FileClick()) return std::nullopt;
    } else if (without_firmware && chosen == 1) {
      return without_firmware;
    } else {
      // Cancel ends up here, and so does any answer outside the list.
      return std::nullopt;
    }
  }
  return option;
}

void TFBoot::Btn_UpdateClick() {
  // An empty result leaves the dialog open and unchanged. When the option is reduced to the
  // configuration only, just the command uses it; the list keeps showing the user's choice.
  const std::optional<int> option = Option_With_Firmware(CB_Update_Options_->currentIndex());
  if (!option) return;
  // Without a port the argument stays empty, so the others keep their
  // places and the updater reports the missing port itself. The port is
  // remembered once the updater has opened it.
  const std::string port = common::ui::Chosen_Port(*CB_CAN_COM_Port_);
  // The bit rate is passed as a list position, and the firmware path is the one on display,
  // including a file picked since the dialog opened.
  const Updater_Command command =
      Build_Updater_Command(context_.state, port, CB_CAN_Baudrate_->currentIndex(), *option,
                            CB_Update_Option_Read_Back_->isChecked(), configured_bit_rate_, firmware_file_);
  // The launcher also learns whether the port was typed, matching the pair of values FormShow uses
  // to restore it. The dialog does not close itself here.
  if (start_program_) start_program_(command, common::ui::Port_Typed(*CB_CAN_COM_Port_));
}

void TFBoot::showEvent(QShowEvent* event) {
  // The fields are filled before the base class handles the event, and only when the program opens
  // the dialog. A return from the minimised state keeps what the user has entered.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
  // Qt places a dialog over its parent; this one opens in the middle of the
  // screen, at every opening.
  if (!event->spontaneous()) common::ui::Centre_On_Screen(*this);
}

}  // namespace marlith::ui
