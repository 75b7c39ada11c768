#include "busflash/ui/main_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "common/ui/window_parts.h"
#include "common/updater_failures.h"

namespace busflash::ui {
namespace {

constexpr const char* kTitle = "SW52830 CAN Update";
constexpr int kTimerStartDelayMs = 300;

}  // namespace

TFMain::TFMain(std::vector<std::string> arguments, Window_Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      arguments_(std::move(arguments)),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("TFMain"));
  setWindowTitle(QString::fromLatin1(kTitle));
  common::ui::Use_Verdana_8(*this);

  T_Avvio_Auto.setObjectName(QStringLiteral("T_Avvio_Auto"));
  T_Avvio_Auto.setInterval(kTimerStartDelayMs);
  T_Avvio_Auto.setSingleShot(true);
  connect(&T_Avvio_Auto, &QTimer::timeout, this, &TFMain::T_Avvio_AutoTimer);

  FormCreate();
}

// The parts stop what runs and close the port as they go.
TFMain::~TFMain() = default;

void TFMain::FormCreate() {
  line_ = Read_Command_Line(arguments_);
  Auto_Mode = line_.Auto_Mode;
  manual_ = new Manual_Tool(services_, this);
  // Not in the window's layout: it lies over the groups' top part, or fills
  // the whole small window in automatic mode.
  automatic_ = new Automatic_Panel(line_, services_, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(manual_);
  // A part that waited for something before the window could close has
  // seen it end.
  connect(manual_, &Manual_Tool::Closable, this, &TFMain::close);
  connect(automatic_, &Automatic_Panel::Closable, this, &TFMain::close);

  if (Showing_Panel_Only()) {
    manual_->hide();
    automatic_->setGeometry(0, 0, kAutoClientWidth, kAutoClientHeight);
    setFixedSize(kAutoClientWidth, kAutoClientHeight);
    T_Avvio_Auto.start();
  } else if (Auto_Mode) {
    // Nothing to do: the window keeps its full layout with the panel over
    // its top part, and no sequence runs.
    Set_Outer_Size(kManualWidth, kManualHeightWithProtection);
    automatic_->setGeometry(0, 0, width(), kAutoClientHeight);
    automatic_->raise();
  } else {
    automatic_->hide();
    manual_->Show_Protection_Group(Hide_Protection == 0);
    Set_Outer_Size(kManualWidth, Hide_Protection != 0 ? kManualHeight : kManualHeightWithProtection);
    manual_->Fill_Port_List();
  }
}

void TFMain::T_Avvio_AutoTimer() {
  T_Avvio_Auto.stop();
  automatic_->Run_Auto_Sequence();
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
  if (!automatic_->isHidden() && !manual_->isHidden()) automatic_->setGeometry(0, 0, client.width(), kAutoClientHeight);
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

int TFMain::Exit_Code() const {
  using common::updater::Failure_Kind;
  if (!line_.Anything_Requested()) return common::updater::Exit_Code_Of(Failure_Kind::kNothingRequested);
  // A sequence that did not run to its end was cut short by the close.
  if (!Sequence_Result()) return common::updater::Exit_Code_Of(Failure_Kind::kStopped);
  return Exit_Code_Of(Sequence_Result()->failure);
}

void TFMain::closeEvent(QCloseEvent* event) {
  const Close_Step step = Showing_Panel_Only() ? automatic_->Prepare_Close() : manual_->Prepare_Close();
  if (step != Close_Step::kClose) {
    event->ignore();
    return;
  }
  T_Avvio_Auto.stop();
  // The port is closed with the window.
  manual_->Close_Port();
  automatic_->Close_Port();
  event->accept();
}

}  // namespace busflash::ui
