/*
 * Edits the communication parameters: the CAN bit rate, the PROFIBUS device ID and the mapping
 * switch. Each showing passes the file gate and loads the file into the controls, whose change
 * signals set one flag; OK gathers the controls into a parameter set, checks it and writes it,
 * while closing by other means asks first if the flag is set. The controls sit in two collapsible
 * panels inside a scroll area, and an event filter on the whole window turns wheel events over
 * that area into scrolling.
 */
#include "marlith/ui/editors/par_gen_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "marlith/model/communication_parameters.h"
#include "marlith/ui/editors/collapsible_panel.h"
#include "marlith/ui/editors/file_guard.h"
#include "marlith/ui/window_texts.h"

namespace marlith::ui {

namespace {

constexpr int kClientWidth = 460;
constexpr int kClientHeight = 700;
constexpr int kPanelMargin = 12;
// A scroll area's bar counts in pixels, so with the system set to 3 lines one wheel event moves
// the group by 60.
constexpr int kScrollLine = 20;

}  // namespace

TFParGen::TFParGen(Workspace_State& state, const Text_Table& texts, common::ui::Message_Service& messages,
                   QWidget* parent)
    : QDialog(parent), state_(state), texts_(texts), messages_(messages), file_gate_([this] {
        return Check_Edited_File(parentWidget(), state_.File_ParGen, text::kFreshParametersQuestion, texts_, messages_);
      }) {
  // Everything below uses the controls made here. The event filter goes in last, because
  // findChildren returns only the widgets that exist at that moment; one added later would need
  // its own.
  Build_Controls();
  L_SW_Code->setText(To_Q(state_.SW_Code));
  resize(kClientWidth, kClientHeight);
  // Only the height follows the user.
  setMinimumWidth(kClientWidth);
  setMaximumWidth(kClientWidth);
  // Both panels start hidden, and Order_TAB_Panels shows those that belong to the window. A new
  // panel has to be shown there too.
  CP_CAN->hide();
  CP_PROFIBUS->hide();
  Order_TAB_Panels();
  Move_GroupBoxs();
  Set_Lang();

  // The group scrolls under the wheel before any control inside it sees the
  // event, so a turn over a list scrolls instead of changing the bit rate.
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

void TFParGen::Build_Controls() {
  const Title_Panel title = Make_Title_Panel(this);
  L_SW_Code = title.L_SW_Code;
  L_SW_Desc = title.L_SW_Desc;

  CPG = new QScrollArea(this);
  // Lets the group take the width of the scroll area, which suits the horizontal bar being
  // switched off.
  CPG->setWidgetResizable(true);
  CPG->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CPG->verticalScrollBar()->setSingleStep(kScrollLine);
  auto* group = new QWidget(CPG);
  auto* group_layout = new QVBoxLayout(group);
  group_layout->setContentsMargins(6, 6, 6, 6);
  group_layout->setSpacing(6);

  CP_CAN = new Collapsible_Panel(group);
  L_CAN_Baudrate = Plain_Label(CP_CAN->Body());
  CB_CAN_Baudrate = new QComboBox(CP_CAN->Body());
  // OK stores the position in this list as CAN_BAUDRATE, the third entry as 2, so the order of the
  // texts decides what the file's numbers mean.
  for (std::string_view text : kCanBaudrateTexts) {
    CB_CAN_Baudrate->addItem(To_Q(text));
  }
  auto* can_layout = new QGridLayout(CP_CAN->Body());
  can_layout->setContentsMargins(12, 10, 12, 0);
  can_layout->setColumnMinimumWidth(0, 120);
  can_layout->setColumnStretch(1, 1);
  can_layout->addWidget(L_CAN_Baudrate, 0, 0);
  can_layout->addWidget(CB_CAN_Baudrate, 0, 1);

  CP_PROFIBUS = new Collapsible_Panel(group);
  L_PROFIBUS_IDDevice = Plain_Label(CP_PROFIBUS->Body());
  E_PROFIBUS_IDDevice = new QLineEdit(CP_PROFIBUS->Body());
  L_PROFIBUS_Baudrate = Plain_Label(CP_PROFIBUS->Body());
  CB_PROFIBUS_Baudrate = new QComboBox(CP_PROFIBUS->Body());
  // One empty entry, there so that Set_Lang has an item 0 to put its text on. The list is
  // disabled, and its choice is neither loaded nor saved.
  CB_PROFIBUS_Baudrate->addItem(QString());
  CB_PROFIBUS_Baudrate->setEnabled(false);
  CB_PROFIBUS_CAN_Mapping = new QCheckBox(CP_PROFIBUS->Body());
  auto* profibus_layout = new QGridLayout(CP_PROFIBUS->Body());
  profibus_layout->setContentsMargins(12, 10, 12, 0);
  profibus_layout->setColumnMinimumWidth(0, 120);
  profibus_layout->setColumnStretch(1, 1);
  profibus_layout->addWidget(L_PROFIBUS_IDDevice, 0, 0);
  profibus_layout->addWidget(E_PROFIBUS_IDDevice, 0, 1);
  profibus_layout->addWidget(L_PROFIBUS_Baudrate, 1, 0);
  profibus_layout->addWidget(CB_PROFIBUS_Baudrate, 1, 1);
  profibus_layout->addWidget(CB_PROFIBUS_CAN_Mapping, 2, 0, 1, 2);

  group_layout->addWidget(CP_CAN);
  group_layout->addWidget(CP_PROFIBUS);
  // Takes up the spare height, so the panels stay together at the top.
  group_layout->addStretch(1);
  CPG->setWidget(group);

  // Enter belongs to the edit, which the check on confirm guards.
  const OK_Cancel_Row buttons = Make_OK_Cancel_Row(this, 12, false);
  Btn_OK = buttons.Btn_OK;
  Btn_Cancel = buttons.Btn_Cancel;

  auto* body = new QVBoxLayout;
  body->addWidget(CPG);
  Stack_Dialog(this, title, body, 1, buttons.row);

  connect(Btn_OK, &QPushButton::clicked, this, &TFParGen::Btn_OKClick);
  connect(Btn_Cancel, &QPushButton::clicked, this, &TFParGen::Btn_CancelClick);
  // Connected after the lists are filled, so adding entries does not count as an edit. Set_Lang
  // changes only an item's text and not the index, so it does not count either.
  connect(CB_CAN_Baudrate, &QComboBox::currentIndexChanged, this, &TFParGen::On_Change);
  connect(CB_PROFIBUS_Baudrate, &QComboBox::currentIndexChanged, this, &TFParGen::On_Change);
  connect(E_PROFIBUS_IDDevice, &QLineEdit::textChanged, this, &TFParGen::On_Change);
  connect(CB_PROFIBUS_CAN_Mapping, &QCheckBox::toggled, this, &TFParGen::On_Change);
}

void TFParGen::Set_Lang() {
  setWindowTitle(Text_Of(texts_, 400));
  L_SW_Desc->setText(Text_Of(texts_, 401));
  // Captions and hints are not neighbours: 402 and 403 are the two captions, 404 and 405 their
  // hints.
  Caption_And_Hint(Btn_OK, texts_, 402, 404);
  Caption_And_Hint(Btn_Cancel, texts_, 403, 405);
  L_CAN_Baudrate->setText(Text_Of(texts_, 407));
  CB_CAN_Baudrate->setToolTip(Hint_Of(texts_, 408));
  L_PROFIBUS_IDDevice->setText(Text_Of(texts_, 410));
  E_PROFIBUS_IDDevice->setToolTip(Hint_Of(texts_, 411));
  L_PROFIBUS_Baudrate->setText(Text_Of(texts_, 412));
  CB_PROFIBUS_Baudrate->setItemText(0, Text_Of(texts_, text::kAutoBaudrate));
  CB_PROFIBUS_Baudrate->setToolTip(Hint_Of(texts_, 413));
  Caption_And_Hint(CB_PROFIBUS_CAN_Mapping, texts_, 414, 415);
}

void TFParGen::setVisible(bool visible) {
  if (visible && !isVisible()) {
    if (!file_gate_.Before_Show()) return;
    FormShow();
  }
  QDialog::setVisible(visible);
}

// Asked here as well as in setVisible, because QDialog::exec would otherwise wait in its event
// loop for a window that was never shown.
int TFParGen::exec() { return file_gate_.Before_Exec() ? QDialog::exec() : int(QDialog::Rejected); }

void TFParGen::FormShow() {
  // Holds the defaults, which fill the controls after a fresh start and also when the read fails.
  Communication_Parameters params;
  if (!file_gate_.Take_Fresh_Start()) {
    if (auto read = Read_Communication_Parameters(state_.File_ParGen)) {
      params = *read;
    } else {
      // The file changed for the worse since it was looked at: nothing may
      // be written over it, so the window closes again at once.
      messages_.Error(this, To_Q(read.error().message));
      // Runs once control is back in the event loop, after setVisible has shown the window. The
      // flag is cleared below by then, so reject has no edits to ask about.
      QTimer::singleShot(0, this, &QDialog::reject);
    }
  }
  CB_CAN_Baudrate->setCurrentIndex(Can_Baudrate_List_Index(params.CAN_BAUDRATE));
  E_PROFIBUS_IDDevice->setText(To_Q(params.PROFIBUS_ID_Device));
  CB_PROFIBUS_CAN_Mapping->setChecked(params.PROFIBUS_GDS_CAN_Mapping);
  // Last, so that loading the controls does not count as an edit.
  is_change_ = false;
}

// Starts from a new parameter set and not from the one loaded, so a parameter added to the window
// must be handled both here and in FormShow. A fault or a failed write leaves the window open with
// the input intact.
void TFParGen::Btn_OKClick() {
  Communication_Parameters params;
  // This is -1 when no entry is selected, and it goes into the check below like any other value.
  params.CAN_BAUDRATE = CB_CAN_Baudrate->currentIndex();
  params.PROFIBUS_ID_Device = From_Q(E_PROFIBUS_IDDevice->text());
  params.PROFIBUS_GDS_CAN_Mapping = CB_PROFIBUS_CAN_Mapping->isChecked();
  if (const auto fault = Controllo_Dati(params, texts_)) {
    messages_.Error(this, To_Q(*fault));
    return;
  }
  if (const common::Status written = Write_Communication_Parameters(state_.File_ParGen, params); !written) {
    messages_.Error(this, To_Q(written.error().message));
    return;
  }
  accept();
}

void TFParGen::Btn_CancelClick() { reject(); }

void TFParGen::reject() {
  if (!May_Drop_Changes(this, is_change_, texts_, messages_)) return;
  QDialog::reject();
}

// The flag stays set until the next FormShow, so typing a character and deleting it again still
// counts as a change.
void TFParGen::On_Change() { is_change_ = true; }

void TFParGen::Order_TAB_Panels() { Order_TAB_Panels_52830(); }

void TFParGen::Order_TAB_Panels_52830() {
  CP_CAN->show();
  CP_PROFIBUS->show();
  // The cast is unchecked and relies on Build_Controls giving the group a QVBoxLayout.
  auto* group_layout = static_cast<QVBoxLayout*>(CPG->widget()->layout());
  // Taken out first, then inserted at 0 and 1, which puts both ahead of the stretch at the end
  // whatever their order was.
  group_layout->removeWidget(CP_CAN);
  group_layout->removeWidget(CP_PROFIBUS);
  group_layout->insertWidget(0, CP_CAN);
  group_layout->insertWidget(1, CP_PROFIBUS);
  // Set here only: the numbered captions do not follow a language change.
  CP_CAN->Set_Caption(QStringLiteral("1. ") + Text_Of(texts_, 406));
  CP_PROFIBUS->Set_Caption(QStringLiteral("2. ") + Text_Of(texts_, 409));
  setTabOrder(CP_CAN, CP_PROFIBUS);
}

void TFParGen::Move_GroupBoxs() { RePosition_Objects_52830(); }

void TFParGen::RePosition_Objects_52830() {
  RePosition_Object_CAN();
  RePosition_Object_PROFIBUS();
}

// Names the last control in the panel's grid; a row added below it should be named here instead.
void TFParGen::RePosition_Object_CAN() { CP_CAN->Fit_To(CB_CAN_Baudrate, kPanelMargin); }

void TFParGen::RePosition_Object_PROFIBUS() {
  CP_PROFIBUS->Fit_To(CB_PROFIBUS_CAN_Mapping, kPanelMargin);
}

// Returning true keeps the event from the control under the pointer. Other events, and wheel
// events that FormMouseWheel declines, go on as usual.
bool TFParGen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // A list's open popup is a window of its own and scrolls itself.
    if (widget && widget->window() == this && FormMouseWheel(*static_cast<QWheelEvent*>(event))) {
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool TFParGen::FormMouseWheel(const QWheelEvent& wheel) {
  // The event may have been meant for any child, so its local position is of no use here; the
  // global one is mapped into the scroll area.
  const QPoint inside = CPG->mapFromGlobal(wheel.globalPosition().toPoint());
  if (!CPG->rect().contains(inside)) return false;
  const int delta = wheel.angleDelta().y();
  // A sideways wheel, or a touchpad's start and end of a gesture, is no turn
  // of the wheel: leave it to the control.
  if (delta == 0) return false;
  // Every event scrolls the system's lines, whatever its size: a
  // high-resolution wheel or a touchpad sends fractions of a notch and would
  // otherwise scroll nothing until a whole notch had built up.
  const int lines = QApplication::wheelScrollLines();
  QScrollBar* bar = CPG->verticalScrollBar();
  // A positive delta moves up. With 3 lines, a delta of -120 takes three steps down, and so does
  // one of -15. At the end of the range the bar stays put but the event still counts as handled,
  // so the list below the pointer does not change.
  const auto action = delta > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
  for (int step = 0; step < lines; ++step) bar->triggerAction(action);
  return true;
}

}  // namespace marlith::ui
