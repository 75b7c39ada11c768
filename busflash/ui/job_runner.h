#pragma once
// The one thread on which a window runs its operations with the converter,
// one at a time, so the window keeps painting while a search or a transfer
// takes minutes. The thread sleeps until it is given a job. A job reports
// what it wants shown through queued signals (Session_Events); the runner
// says when it has ended.
#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace busflash::ui {

class Job_Runner : public QObject {
  Q_OBJECT

 public:
  explicit Job_Runner(QObject* parent = nullptr);
  // Waits for the running job, then ends the thread. Whoever owns the job's
  // session stops it first.
  ~Job_Runner() override;

  // On the window's thread: runs `job` on the runner's thread. False, and
  // nothing runs, while another job runs.
  bool Run(std::function<void()> job);
  // A job was started and its end has not reached the window's thread yet.
  bool Busy() const { return busy_; }

 signals:
  // On the window's thread, after every signal the job emitted; Busy() is
  // false by then.
  void Job_Ended();

 private:
  void Serve(std::stop_token stop);
  // Emitted on the runner's thread; re-emitted as Job_Ended once queued.
  Q_SIGNAL void Job_Returned();

  bool busy_ = false;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::function<void()> job_;
  // Last: it starts once everything it uses exists, and ends first.
  std::jthread thread_;
};

}  // namespace busflash::ui
