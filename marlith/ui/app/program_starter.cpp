#include "marlith/ui/app/program_starter.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace marlith::ui {

std::optional<QString> Process_Starter::Start_And_Wait(const QString& program, const QStringList& arguments) {
  // The process object has no parent and is deleted only once the program
  // has ended: deleting a QProcess kills its program, and an updater killed
  // while it writes the converter's memory leaves the device unusable. If the
  // configurator ends first, the object is simply never deleted.
  auto* process = new QProcess;
  process->setProgram(program);
  process->setArguments(arguments);
  // No pipes to us: an updater that outlives the configurator must not die
  // of a broken pipe when it writes a diagnostic line.
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  process->setStandardInputFile(QProcess::nullDevice());

  QEventLoop loop;
  std::optional<QString> start_error;
  QObject::connect(process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    start_error = process->errorString();
    loop.quit();
  });
  QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);

  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);

  process->start();
  // A start failure may be reported from inside start() already.
  if (!start_error) {
    bound.start(bound_);
    loop.exec();
  }

  if (start_error) {
    process->deleteLater();
    return start_error;
  }
  // Past the bound the program keeps running; it deletes its process object
  // when it ends.
  return std::nullopt;
}

}  // namespace marlith::ui
