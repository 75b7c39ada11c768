#include "marlith/ui/app/program_starter.h"

#include <QSocketNotifier>
#include <QTimer>

#include "marlith/update/child_program.h"

namespace marlith::ui {

namespace {

// Watches a child program until it has ended, which also collects it.
class Process_Run final : public Updater_Run {
 public:
  explicit Process_Run(Child_Program child) : child_(std::move(child)) {
    if (child_.Exit_Descriptor() >= 0) {
      auto* notifier = new QSocketNotifier(static_cast<qintptr>(child_.Exit_Descriptor()), QSocketNotifier::Read, this);
      connect(notifier, &QSocketNotifier::activated, this, &Process_Run::Look);
    } else {
      // A kernel without process descriptors: look now and then instead.
      auto* poll = new QTimer(this);
      connect(poll, &QTimer::timeout, this, &Process_Run::Look);
      poll->start(50);
    }
  }

 private:
  void Look() {
    if (ended_ || !child_.Has_Ended()) return;
    ended_ = true;
    // Stop watching at once: the descriptor stays readable.
    for (QObject* watcher : children()) watcher->deleteLater();
    emit Ended(Ended_Outcome(child_.Status()));
    deleteLater();
  }

  Child_Program child_;
  bool ended_ = false;
};

}  // namespace

common::Result<Updater_Run*> Process_Starter::Start(const std::filesystem::path& program,
                                                    const std::vector<std::string>& arguments,
                                                    const std::vector<std::string>& environment) {
  common::Result<Child_Program> started = Child_Program::Start(program, arguments, environment);
  if (!started) return started.error();
  Updater_Run* run = new Process_Run(std::move(started).value());
  return run;
}

}  // namespace marlith::ui
