#include "busflash/ui/job_runner.h"

#include <QMetaObject>

namespace busflash::ui {

Job_Runner::Job_Runner(QObject* parent) : QObject(parent) {}

Job_Runner::~Job_Runner() { Join(); }

bool Job_Runner::Run(std::function<void()> work, std::function<void()> done) {
  if (busy_) return false;
  busy_ = true;
  thread_ = std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
    work();
    // Queued behind everything the work posted, so the window shows the
    // steps before the end.
    QMetaObject::invokeMethod(
        this,
        [this, done = std::move(done)] {
          if (thread_.joinable()) thread_.join();
          busy_ = false;
          if (done) done();
          emit Finished();
        },
        Qt::QueuedConnection);
  });
  return true;
}

void Job_Runner::Post(std::function<void()> show) {
  QMetaObject::invokeMethod(this, std::move(show), Qt::QueuedConnection);
}

void Job_Runner::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace busflash::ui
