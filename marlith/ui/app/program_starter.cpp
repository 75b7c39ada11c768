#include "marlith/ui/app/program_starter.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

#include "marlith/update/child_program.h"

namespace marlith::ui {

namespace {

// Past the bound the updater keeps running; something must still collect it
// when it ends, long after the wait. The watcher deletes itself then.
class End_Watch final : public QObject {
  Q_OBJECT

 public:
  explicit End_Watch(Child_Program child) : child_(std::move(child)) {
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
    emit Ended();
    deleteLater();
  }

  Child_Program child_;
};

}  // namespace

std::optional<QString> Process_Starter::Start_And_Wait(const std::filesystem::path& program,
                                                       const std::vector<std::string>& arguments) {
  common::Result<Child_Program> started = Child_Program::Start(program, arguments);
  if (!started) return QString::fromStdString(started.error().message);
  // No parent: the watch outlives this call when the bound passes first.
  auto* watch = new End_Watch(std::move(started).value());

  QEventLoop loop;
  QObject::connect(watch, &End_Watch::Ended, &loop, &QEventLoop::quit);
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
  bound.start(bound_);
  loop.exec();
  return std::nullopt;
}

}  // namespace marlith::ui

#include "program_starter.moc"
