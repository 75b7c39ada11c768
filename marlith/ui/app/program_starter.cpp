#include "marlith/ui/app/program_starter.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "marlith/update/child_program.h"

namespace marlith::ui {

namespace {

// Past the bound the updater keeps running; something must still collect it
// when it ends, long after the wait. The watcher deletes itself then.
class End_Watch final : public QObject {
  Q_OBJECT

 public:
  // `ended` hears how the program ended, once it has.
  End_Watch(Child_Program child, std::function<void(std::optional<Child_Program::End_Status>)> ended)
      : child_(std::move(child)), ended_(std::move(ended)) {
    if (child_.Exit_Descriptor() >= 0) {
      auto* notifier = new QSocketNotifier(static_cast<qintptr>(child_.Exit_Descriptor()), QSocketNotifier::Read, this);
      connect(notifier, &QSocketNotifier::activated, this, &End_Watch::Look);
    } else {
      // A kernel without process descriptors: look now and then instead.
      auto* poll = new QTimer(this);
      connect(poll, &QTimer::timeout, this, &End_Watch::Look);
      poll->start(50);
    }
  }

 signals:
  void Ended();

 private:
  void Look() {
    if (!child_.Has_Ended()) return;
    // Stop watching at once: the descriptor stays readable.
    for (QObject* watcher : children()) watcher->deleteLater();
    if (ended_) ended_(child_.Status());
    emit Ended();
    deleteLater();
  }

  Child_Program child_;
  std::function<void(std::optional<Child_Program::End_Status>)> ended_;
};

}  // namespace

Updater_Outcome Process_Starter::Start_And_Wait(const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments,
                                                const std::vector<std::string>& environment) {
  common::Result<Child_Program> started = Child_Program::Start(program, arguments, environment);
  if (!started) return {Updater_Outcome::Kind::Not_Started, 0, started.error().message};
  // No parent, and the outcome shared: the watch outlives this call when
  // the bound passes first, and what it hears then is no longer asked for.
  auto outcome = std::make_shared<Updater_Outcome>(Updater_Outcome{Updater_Outcome::Kind::Still_Running, 0, {}});
  auto* watch = new End_Watch(std::move(started).value(), [outcome](std::optional<Child_Program::End_Status> status) {
    *outcome = Ended_Outcome(status);
  });

  QEventLoop loop;
  QObject::connect(watch, &End_Watch::Ended, &loop, &QEventLoop::quit);
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
  bound.start(bound_);
  loop.exec();
  return *outcome;
}

}  // namespace marlith::ui

#include "program_starter.moc"
