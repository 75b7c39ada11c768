/*
 * Hands one job at a time from the window's thread to a worker. busy_ needs no lock, as only the
 * window's thread touches it; job_ is shared and guarded by mutex_.
 */
#include "busflash/ui/job_runner.h"

namespace busflash::ui {

Job_Runner::Job_Runner(QObject* parent)
    : QObject(parent), thread_([this](std::stop_token stop) { Serve(std::move(stop)); }) {
  // Queued behind whatever the job emitted, so the window shows the job's
  // last step before its end.
  connect(
      this, &Job_Runner::Job_Returned, this,
      [this] {
        // Cleared first, so a slot of Job_Ended can start the next job.
        busy_ = false;
        emit Job_Ended();
      },
      Qt::QueuedConnection);
}

Job_Runner::~Job_Runner() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

bool Job_Runner::Run(std::function<void()> job) {
  if (busy_) return false;
  busy_ = true;
  {
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
  }
  wake_.notify_one();
  return true;
}

void Job_Runner::Serve(std::stop_token stop) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [this] { return static_cast<bool>(job_); })) return;
      job = std::move(job_);
      // A moved-from std::function may still hold a target, which would wake the next wait.
      job_ = nullptr;
    }
    job();
    emit Job_Returned();
  }
}

}  // namespace busflash::ui
