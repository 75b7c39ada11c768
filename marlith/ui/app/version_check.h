#pragma once
// The online check for a newer version of the configurator: one GET request
// to the maker's version service, judged by the core. It never blocks the
// window: the answer arrives through a callback, at the latest after the
// time-outs.
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>

#include "marlith/options/version_check.h"

namespace marlith::ui {

inline constexpr std::chrono::milliseconds kVersionCheckTimeout{10000};

class Version_Check : public QObject {
  Q_OBJECT

 public:
  Version_Check(QUrl url, std::chrono::milliseconds timeout, QObject* parent = nullptr);

  // Starts one check; `done` receives its answer, No_Answer for any failure
  // (no connection, an error status, a redirection, a time-out). `done` is
  // dropped when `receiver` is gone by then.
  void Check_Version(QObject* receiver, std::function<void(Version_Answer)> done);

 private:
  QUrl url_;
  std::chrono::milliseconds timeout_;
  QNetworkAccessManager manager_;
};

}  // namespace marlith::ui
