#include "marlith/ui/app/version_check.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>
#include <string>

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

  // The body is taken as it arrives, never more than one byte past the cap:
  // that byte tells a reply that is too long, which then ends at once.
  // Qt's own buffer is bounded the same way.
  struct Answer {
    std::string bytes;
    bool too_long = false;
  };
  auto answer = std::make_shared<Answer>();
  reply->setReadBufferSize(static_cast<qint64>(kMaxVersionReplyBytes) + 1);
  auto take = [reply, answer] {
    while (!answer->too_long && reply->bytesAvailable() > 0) {
      const QByteArray chunk = reply->read(static_cast<qint64>(kMaxVersionReplyBytes + 1 - answer->bytes.size()));
      if (chunk.isEmpty()) break;
      answer->bytes.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
      answer->too_long = answer->bytes.size() > kMaxVersionReplyBytes;
    }
  };
  connect(reply, &QNetworkReply::readyRead, reply, [reply, answer, take] {
    take();
    if (answer->too_long) reply->abort();
  });

  connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
  connect(reply, &QNetworkReply::finished, receiver, [reply, answer, take, done = std::move(done)] {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    take();
    const bool answered = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    if (!answered || answer->too_long) {
      done(Version_Answer::No_Answer);
      return;
    }
    done(Is_Newer_Version(answer->bytes) ? Version_Answer::Newer : Version_Answer::Not_Newer);
  });
}

}  // namespace marlith::ui
