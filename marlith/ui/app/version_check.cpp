#include "marlith/ui/app/version_check.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "marlith/options/version_check.h"

namespace marlith::ui {

Version_Check::Version_Check(QUrl url, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), url_(std::move(url)), timeout_(timeout) {}

void Version_Check::Check_Version(QObject* receiver, std::function<void(Version_Answer)> done) {
  QNetworkRequest request(url_);
  request.setRawHeader("Accept", QByteArray(kVersionAcceptHeader.data(), kVersionAcceptHeader.size()));
  request.setRawHeader("User-Agent", QByteArray(kVersionUserAgent.data(), kVersionUserAgent.size()));
  // The service expects a plain HTTP/1.0 client; Qt speaks HTTP/1.1 at the
  // least, so HTTP/2 at least stays off.
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // Covers the connection and every pause in the answer.
  request.setTransferTimeout(static_cast<int>(timeout_.count()));

  QNetworkReply* reply = manager_.get(request);
  // The transfer time-out restarts with every byte; this bounds a service
  // that trickles its answer.
  auto* limit = new QTimer(reply);
  limit->setSingleShot(true);
  connect(limit, &QTimer::timeout, reply, &QNetworkReply::abort);
  limit->start(timeout_ * 2);

  connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
  connect(reply, &QNetworkReply::finished, receiver, [reply, done = std::move(done)] {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
      done(Version_Answer::No_Answer);
      return;
    }
    done(Is_Newer_Version(reply->readAll().toStdString()) ? Version_Answer::Newer : Version_Answer::Not_Newer);
  });
}

}  // namespace marlith::ui
