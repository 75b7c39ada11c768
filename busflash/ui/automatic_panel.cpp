#include "busflash/ui/automatic_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include "busflash/auto/status_rows.h"
#include "busflash/ui/form_parts.h"
#include "common/ui/qt_text.h"

namespace busflash::ui {
namespace {

constexpr const char* kVersion = "Ver. 1.002";

using common::ui::To_Q;

}  // namespace

Automatic_Panel::Automatic_Panel(const Command_Line& line, const Window_Services& services, QWidget* parent)
    : QFrame(parent), sequence_(line, Session_Setup_Of(services)), services_(services) {
  setObjectName(QStringLiteral("Panel_Auto"));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setAutoFillBackground(true);

  QLabel* version = Make_Label(this, "L_Version", QString::fromLatin1(kVersion));
  QLabel* captions[] = {Make_Label(this, "Label13", QStringLiteral("INIT :")),
                        Make_Label(this, "Label14", QStringLiteral("FIRMWARE :")),
                        Make_Label(this, "Label15", QStringLiteral("PROJECT :"))};
  init_row_ = Make_Label(this, "LInit", QStringLiteral("Waiting..."));
  firmware_row_ = Make_Label(this, "LFirm", QStringLiteral("Waiting..."));
  project_row_ = Make_Label(this, "LProj", QStringLiteral("Waiting..."));
  cause_ = Make_Label(this, "L_Cause");
  cause_->setWordWrap(true);
  cause_->hide();
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ProgressBar1"));
  progress_->setRange(0, 100);
  progress_->setValue(0);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(14, 6, 14, 12);
  layout->setVerticalSpacing(8);
  layout->setHorizontalSpacing(10);
  layout->addWidget(version, 0, 0, 1, 2, Qt::AlignRight);
  QLabel* rows[] = {init_row_, firmware_row_, project_row_};
  for (int i = 0; i < 3; ++i) {
    captions[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = rows[i]->font();
    bold.setBold(true);
    rows[i]->setFont(bold);
    layout->addWidget(captions[i], i + 1, 0);
    layout->addWidget(rows[i], i + 1, 1);
  }
  layout->addWidget(progress_, 4, 0, 1, 2);
  // In the bar's place once the run is over: there is no progress left to
  // show.
  layout->addWidget(cause_, 4, 0, 2, 2, Qt::AlignTop);
  layout->setColumnMinimumWidth(0, 90);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(5, 1);

  // On the job runner's thread; shown on the window's.
  sequence_.On_Status([this](const Status_Rows& status) { emit events_.Rows_Changed(status); });
  sequence_.On_Progress([this](int position) { emit events_.Progress_Changed(position); });
  sequence_.On_Search([this](const Search_Event& event) { emit events_.Search_Stepped(event); });
  events_.Connect_Queued(&Session_Events::Rows_Changed, this, &Automatic_Panel::On_Rows);
  events_.Connect_Queued(&Session_Events::Progress_Changed, this, &Automatic_Panel::On_Progress);
  events_.Connect_Queued(&Session_Events::Search_Stepped, this, &Automatic_Panel::On_Search);
  events_.Connect_Queued(&Session_Events::Sequence_Ended, this, &Automatic_Panel::On_Ended);
  connect(&runner_, &Job_Runner::Job_Ended, this, [this] {
    if (closing_) emit Closable();
  });
}

Automatic_Panel::~Automatic_Panel() { sequence_.Abort(); }

void Automatic_Panel::Run_Auto_Sequence() {
  if (started_) return;
  started_ = runner_.Run([this] { emit events_.Sequence_Ended(sequence_.Run_Auto_Sequence()); });
}

void Automatic_Panel::Show_Auto_Status(int init, int firmware, int project) {
  const struct {
    QLabel* label;
    Status_Row row;
    int code;
  } rows[] = {{init_row_, Status_Row::kInit, init},
              {firmware_row_, Status_Row::kFirmware, firmware},
              {project_row_, Status_Row::kProject, project}};
  for (const auto& row : rows) {
    const std::optional<Status_Text> status = Row_Status(row.row, row.code);
    row.label->setText(status ? To_Q(status->text) : QString());
    QPalette palette = row.label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(status ? status->colour : kColourBlack));
    row.label->setPalette(palette);
  }
}

void Automatic_Panel::On_Rows(const Status_Rows& rows) {
  if (rows.firmware == kRowWriting || rows.project == kRowWriting) writing_began_ = true;
  Show_Auto_Status(rows.init, rows.firmware, rows.project);
}

void Automatic_Panel::On_Progress(int position) {
  progress_->setFormat(QStringLiteral("%p%"));
  progress_->setValue(position);
}

void Automatic_Panel::On_Search(const Search_Event& event) {
  // A search may take minutes with nothing else to show: the bar names the
  // bit rate being tried, why now, and how many remain, until the search
  // ends.
  if (event.kind == Search_Event::Kind::kEnded) {
    On_Progress(0);
    return;
  }
  if (event.kind != Search_Event::Kind::kTrying) return;
  const int done = tried_++;
  progress_->setValue(100 * done / (done + 1 + event.remaining));
  progress_->setFormat(QStringLiteral("Searching ") + To_Q(Search_Step_Text(event)));
}

void Automatic_Panel::Show_Cause(const QString& text) {
  progress_->hide();
  cause_->setText(text);
  cause_->show();
}

void Automatic_Panel::On_Ended(const Auto_Result& result) {
  result_ = result;
  if (!result.failure) return;
  const Failure_Kind kind = result.failure->kind;
  std::string cause = result.failure->message;
  if (result.left_in_boot_loader) cause += "; " + *result.left_in_boot_loader;
  // Why no converter answered, and a converter left incomplete in its
  // boot-loader, stand under the rows, where they block nothing: closing
  // the window is all that is left to do.
  if (!cause.empty() && (kind == Failure_Kind::kNotFound || result.left_in_boot_loader)) Show_Cause(To_Q(cause));
  // A missing file, a differing read-back, a refused protection word and a
  // converter not found are what the rows say; the rest needs its words.
  const bool rows_say_it = kind == Failure_Kind::kStopped || kind == Failure_Kind::kFileMissing ||
                           kind == Failure_Kind::kReadBackDiffers || kind == Failure_Kind::kProtection ||
                           kind == Failure_Kind::kNotFound;
  if (!rows_say_it && !cause.empty()) services_.messages->Error(this, To_Q(cause));
}

Close_Step Automatic_Panel::Prepare_Close() {
  if (!Busy()) return Close_Step::kClose;
  // Asked to close again while the stop is under way, or nothing is written
  // yet: the sequence ends at once.
  if (closing_ || !writing_began_) {
    closing_ = true;
    sequence_.Abort();
    return Close_Step::kWait;
  }
  if (!services_.messages->Ask(this, QString::fromLatin1(kUpdateRunningQuestion))) return Close_Step::kStay;
  closing_ = true;
  sequence_.Request_Stop();
  return Close_Step::kWait;
}

}  // namespace busflash::ui
