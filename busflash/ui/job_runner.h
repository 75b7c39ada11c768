#pragma once
// Runs the window's operations with the converter (boot entry, waits for the
// worker, fixed pauses) on a thread of their own, one at a time, so the
// window keeps painting. Whatever the operation wants to show is posted back
// to the window's thread.
#include <QObject>
#include <functional>
#include <thread>

namespace busflash::ui {

class Job_Runner : public QObject {
  Q_OBJECT

 public:
  explicit Job_Runner(QObject* parent = nullptr);
  // Waits for a running operation; its completion is then not delivered.
  ~Job_Runner() override;

  // Starts `work` on its own thread; `done` runs on the window's thread once
  // `work` has returned. False (and nothing runs) while another operation
  // runs.
  bool Run(std::function<void()> work, std::function<void()> done);
  bool Busy() const { return busy_; }

  // From the operation's thread: `show` runs on the window's thread, in the
  // order posted, before the operation's `done`.
  void Post(std::function<void()> show);

  // Blocks until the running operation's thread has ended, without
  // delivering its completion. For the window's destruction only.
  void Join();

 signals:
  // After `done` of every operation.
  void Finished();

 private:
  std::thread thread_;
  bool busy_ = false;
};

}  // namespace busflash::ui
