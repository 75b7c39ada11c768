#pragma once
// The updater's automatic panel (Panel_Auto): the three status rows, the
// progress bar and the cause line under them, over one Auto_Sequence that
// runs once on the job runner. The panel only shows what the sequence
// reports.
#include <QFrame>
#include <optional>

#include "busflash/auto/auto_sequence.h"
#include "busflash/ui/job_runner.h"
#include "busflash/ui/session_events.h"
#include "busflash/ui/window_services.h"

class QLabel;
class QProgressBar;

namespace busflash::ui {

class Automatic_Panel : public QFrame {
  Q_OBJECT

 public:
  // `services` outlives the panel.
  Automatic_Panel(const Command_Line& line, const Window_Services& services, QWidget* parent = nullptr);
  // Ends a running sequence at once; the port is closed.
  ~Automatic_Panel() override;

  // Runs the sequence; once per panel, whatever starts it.
  void Run_Auto_Sequence();
  void Show_Auto_Status(int init, int firmware, int project);

  bool Busy() const { return runner_.Busy(); }
  // The sequence has run to its end; its result.
  const std::optional<Auto_Result>& Sequence_Result() const { return result_; }

  // The window is to close. Before anything is written (a search, the
  // protection word) the sequence ends at once; once an update writes, the
  // user is asked first and the sequence then stops after its present
  // request. A second close while the stop is under way ends it at once.
  Close_Step Prepare_Close();
  // Closes the port; the sequence has ended or never ran.
  void Close_Port() { sequence_.Close(); }

 signals:
  // What Prepare_Close waited for has ended.
  void Closable();

 private:
  void On_Rows(const Status_Rows& rows);
  void On_Progress(int position);
  void On_Search(const Search_Event& event);
  void On_Ended(const Auto_Result& result);
  // The cause in the bar's place, where it blocks nothing.
  void Show_Cause(const QString& text);

  Auto_Sequence sequence_;
  const Window_Services& services_;
  Session_Events events_;
  std::optional<Auto_Result> result_;
  bool started_ = false;
  // An area's write has begun: stopping leaves it incomplete.
  bool writing_began_ = false;
  bool closing_ = false;
  // Bit rates a search has tried so far.
  int tried_ = 0;

  QLabel* init_row_ = nullptr;
  QLabel* firmware_row_ = nullptr;
  QLabel* project_row_ = nullptr;
  QLabel* cause_ = nullptr;
  QProgressBar* progress_ = nullptr;

  // Last: its thread ends first, while everything its job uses exists.
  Job_Runner runner_;
};

}  // namespace busflash::ui
