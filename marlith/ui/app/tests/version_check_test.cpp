// The version check against a local stand-in for the maker's service: the
// request as sent, the judgement of the answer, redirects, cookies and the
// time-out; and the main window's timer tick built on it.
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "marlith/options/version_check.h"
#include "marlith/ui/app/clickable_label.h"
#include "marlith/ui/app/soft_options.h"
#include "marlith/ui/app/version_check.h"
#include "test_support.h"

using namespace marlith;

// The _data table of Judges_The_Answer stores this type in a QVariant, through addColumn and
// QFETCH. The macro has to stand at global scope, before the first use that needs the metatype.
Q_DECLARE_METATYPE(marlith::Version_Answer)
using namespace marlith::ui;
using namespace marlith::ui::testing;

namespace {

// Answers every request with the next canned response; an empty response
// keeps the connection open without a word.
class Fake_Service : public QObject {
 public:
  // Server and client share the test's thread, so nothing here runs until the test spins the event
  // loop, as qWaitFor and QTRY_ do.
  Fake_Service() {
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          // TCP may deliver a request in pieces, so they are gathered until the blank line that
          // ends the headers. The buffer is shared by all connections, so requests must come one
          // after another.
          buffer_ += socket->readAll();
          if (!buffer_.contains("\r\n\r\n")) return;
          requests << buffer_;
          buffer_.clear();
          // Once the list has run out, a request is treated like one with an empty response: it is
          // recorded but gets no reply.
          const QByteArray response = responses.isEmpty() ? QByteArray() : responses.takeFirst();
          if (response.isEmpty()) return;
          socket->write(response);
          // Closes only after the bytes written above have been sent.
          socket->disconnectFromHost();
        });
      }
    });
    // No port is given, so the system picks a free one. Url reads it back, which works only once
    // listening has begun.
    if (!server_.listen(QHostAddress::LocalHost)) qFatal("cannot listen");
  }

  // Keeps the path and query of the real request address and replaces only scheme, host and port,
  // so the tests see the request line the program would really send.
  QUrl Url() const {
    QUrl url(QString::fromStdString(Version_Request_Url(kSwCode)));
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server_.serverPort());
    return url;
  }

  // `extra` holds whole header lines, each with its own line end, because the blank line that
  // closes the headers follows it directly.
  static QByteArray Reply(const QByteArray& status, const QByteArray& body, const QByteArray& extra = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
  }

  QList<QByteArray> responses;
  QList<QByteArray> requests;

 private:
  QTcpServer server_;
  QByteArray buffer_;
};

// Answers every request with a body that never ends, as a broken or hostile
// service might; counts the connections it saw closed.
class Endless_Service : public QObject {
 public:
  Endless_Service() {
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { ++closed; });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          if (!socket->readAll().contains("\r\n\r\n")) return;
          // With HTTP/1.0 and no Content-Length the body lasts until the connection closes, so the
          // client cannot tell from the headers how long it will be.
          socket->write("HTTP/1.0 200 OK\r\n\r\nVER. 9.999\r\n");
          // More bytes each time the last ones have left.
          QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
            // Each write leads to another bytesWritten, which keeps the stream going. The limit
            // holds the unsent data below 131072 bytes: at most 65535 waiting plus 65536 added.
            if (socket->bytesToWrite() < 65536) socket->write(QByteArray(65536, '\n'));
          });
        });
      }
    });
    if (!server_.listen(QHostAddress::LocalHost)) qFatal("cannot listen");
  }
  QUrl Url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/v").arg(server_.serverPort())); }
  int closed = 0;

 private:
  QTcpServer server_;
};

// Runs one check and waits for its answer.
std::optional<Version_Answer> Run_Check(Version_Check& check, int wait_ms = 5000) {
  // To see a time-out as No_Answer, `wait_ms` must be longer than the check's own time-out, as
  // with 3000 against 200 in A_Silent_Service_Times_Out. Otherwise the result is still empty on
  // return.
  std::optional<Version_Answer> result;
  QObject receiver;
  check.Check_Version(&receiver, [&](Version_Answer answer) { result = answer; });
  // No answer within the wait leaves nullopt, which the caller's check shows.
  static_cast<void>(QTest::qWaitFor([&] { return result.has_value(); }, wait_ms));
  return result;
}

// Starts `workspace` with the user allowing the program online, and gives the
// main window's services that ask `service`.
App_Services Online_Services(Workspace& workspace, const Fake_Service& service) {
  // Start-up works on the same state, so the two permissions are set after it and have the last
  // word.
  workspace.Start();
  workspace.state.Enable_Internet = true;
  workspace.state.Enable_Update = true;
  App_Services services;
  services.starter = std::make_shared<Recording_Starter>();
  services.version_url = service.Url();
  // Shorter than the 5000 ms the window tests wait, so a silent service would show as a failed
  // check and not as a hanging test.
  services.version_timeout = std::chrono::milliseconds(3000);
  return services;
}

}  // namespace

// QtTest runs each private slot as a test of its own, except that a slot ending in _data supplies
// the rows for the slot it is named after.
class Version_Check_Test : public QObject {
  Q_OBJECT

 private slots:
  void Sends_The_Request_The_Service_Expects() {
    Fake_Service service;
    // The first reply sets a cookie so that the second request has one it could wrongly carry.
    service.responses << Fake_Service::Reply("200 OK", "VER. 1.001\r\n", "Set-Cookie: session=1\r\n")
                      << Fake_Service::Reply("200 OK", "VER. 1.001");
    Version_Check check(service.Url(), std::chrono::milliseconds(3000));
    QCOMPARE(Run_Check(check), std::optional(Version_Answer::Newer));
    QCOMPARE(Run_Check(check), std::optional(Version_Answer::Newer));
    QCOMPARE(service.requests.size(), 2);
    const QByteArray& first = service.requests[0];
    QVERIFY(first.startsWith("GET /home/download/GetversionSW.asp?nomesw=SW52830 HTTP/1.1\r\n"));
    QVERIFY(first.contains("\r\nAccept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"));
    QVERIFY(first.contains("\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"));
    // The cookie of the first answer is not sent back.
    QVERIFY(!service.requests[1].toLower().contains("\r\ncookie:"));
  }

  void Judges_The_Answer_data() {
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<Version_Answer>("answer");
    QTest::newRow("newer version") << Fake_Service::Reply("200 OK", "VER. 1.010") << Version_Answer::Newer;
    QTest::newRow("same version") << Fake_Service::Reply("200 OK", "VER. 1.000") << Version_Answer::Not_Newer;
    QTest::newRow("no version") << Fake_Service::Reply("200 OK", "ver. 0.000") << Version_Answer::Not_Newer;
    QTest::newRow("html page") << Fake_Service::Reply("200 OK", "<html>gone</html>") << Version_Answer::Not_Newer;
    // This row and the redirect carry a version far above 1.000, so only the status can turn the
    // answer into No_Answer.
    QTest::newRow("error status") << Fake_Service::Reply("500 Internal Server Error", "VER. 9.000")
                                  << Version_Answer::No_Answer;
    QTest::newRow("redirect") << Fake_Service::Reply("302 Found", "VER. 9.000", "Location: /other\r\n")
                              << Version_Answer::No_Answer;
  }

  void Judges_The_Answer() {
    QFETCH(QByteArray, response);
    QFETCH(Version_Answer, answer);
    Fake_Service service;
    // The second reply waits for a client that follows the redirect: it would then report Newer
    // and leave two requests instead of one.
    service.responses << response << Fake_Service::Reply("200 OK", "VER. 9.000");
    Version_Check check(service.Url(), std::chrono::milliseconds(3000));
    QCOMPARE(Run_Check(check), std::optional(answer));
    // A redirect is not followed.
    QCOMPARE(service.requests.size(), 1);
  }

  void A_Reply_Longer_Than_The_Cap_Is_No_Answer() {
    // The newer version comes first: only the cap makes it no answer.
    const QByteArray at_cap = "VER. 9.999" + QByteArray(static_cast<int>(kMaxVersionReplyBytes) - 10, '\n');
    Fake_Service service;
    // The version text is 10 bytes and the padding fills the rest, so the first body is exactly
    // kMaxVersionReplyBytes long and still accepted. The second is one byte longer and refused.
    service.responses << Fake_Service::Reply("200 OK", at_cap) << Fake_Service::Reply("200 OK", at_cap + "\n");
    Version_Check check(service.Url(), std::chrono::milliseconds(3000));
    QCOMPARE(Run_Check(check), std::optional(Version_Answer::Newer));
    QCOMPARE(Run_Check(check), std::optional(Version_Answer::No_Answer));
  }

  void An_Endless_Reply_Is_Cut_Off() {
    Endless_Service service;
    // Long time-outs: the answer must come from the cap, not from a timer.
    Version_Check check(service.Url(), std::chrono::milliseconds(60000));
    // The wait of 30000 ms ends before the check's 60000 ms time-out could, so a time-out cannot
    // pass for the cap.
    QCOMPARE(Run_Check(check, 30000), std::optional(Version_Answer::No_Answer));
    // The client must also drop the connection, not just report. The server hears of that through
    // the event loop, hence the retrying compare.
    QTRY_COMPARE_WITH_TIMEOUT(service.closed, 1, 30000);
  }

  void A_Silent_Service_Times_Out() {
    Fake_Service service;
    Version_Check check(service.Url(), std::chrono::milliseconds(200));
    QCOMPARE(Run_Check(check, 3000), std::optional(Version_Answer::No_Answer));
  }

  void Options_Check_Disables_Its_Button_Until_The_Answer() {
    Fake_Service service;
    service.responses << Fake_Service::Reply("200 OK", "VER. 1.001") << Fake_Service::Reply("200 OK", "VER. 1.000")
                      << Fake_Service::Reply("503 Service Unavailable", "");
    Workspace workspace;
    const App_Services services = Online_Services(workspace, service);
    TFMarlithFirmWare window(workspace.Context(), services, workspace.startup);
    TFSoftOptions& options = window.Soft_Options();
    options.show();
    auto* button = Child<QPushButton>(options, "Btn_Check_Update");
    auto* result = Child<Clickable_Label>(options, "LL_Check_Update");
    QVERIFY(button->isEnabled());
    // The reply can only arrive through the event loop, which does not run between the click and
    // the next line, so the button is reliably still disabled there.
    button->click();
    QVERIFY(!button->isEnabled());
    // The button coming back is the sign that the answer has been handled, so the label is read
    // only after it.
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);
    QVERIFY(!result->isHidden());
    QCOMPARE(result->text(), QString("New Version Available. Click Here for more Details"));
    QVERIFY(result->Is_Link());
    QCOMPARE(result->textFormat(), Qt::PlainText);

    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);
    QCOMPARE(result->text(), QString("No Update Available"));
    QVERIFY(!result->Is_Link());

    // A check without an answer says so instead of reporting no update.
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);
    QCOMPARE(result->text(), QString("The update check could not be made"));
    QVERIFY(!result->Is_Link());
    QVERIFY(!result->isHidden());

    // The result on screen follows a change of language like every text.
    Write_Text_File(workspace.state.Dir_Language / "Deutsch.lng",
                    "STR0322 = Die Suche nach Updates war nicht m\xC3\xB6glich\r\n");
    // The list is built again after the language file is written, so that LangClick can pick it by
    // index.
    options.Create_Lang_List();
    workspace.messages.answers = {true};
    options.LangClick(0);
    // All three canned replies are used up and no button was clicked, so the new text comes from
    // translating the result already shown, not from another check.
    QCOMPARE(result->text(), QString::fromUtf8("Die Suche nach Updates war nicht m\xC3\xB6glich"));
  }

  void Timer_Tick_Shows_The_Update_Link_And_Waits_Two_Hours() {
    Fake_Service service;
    service.responses << Fake_Service::Reply("200 OK", "VER. 1.001") << Fake_Service::Reply("200 OK", "VER. 1.000")
                      << Fake_Service::Reply("200 OK", "VER. 1.001") << Fake_Service::Reply("500 Server Error", "");
    Workspace workspace;
    const App_Services services = Online_Services(workspace, service);
    // A start-up result of its own, in place of the workspace's, turns the update timer on for
    // this window.
    Startup_Result startup;
    startup.update_timer_enabled = true;
    TFMarlithFirmWare window(workspace.Context(), services, startup);
    // isVisible is true for a child only while its window is shown, so the link checks below
    // depend on this.
    window.show();
    QCOMPARE(window.Timer_Update().interval(), 60000);
    auto* link = Child<QLabel>(window, "LL_Update");
    QVERIFY(!link->isVisible());

    // The tick is called directly instead of waiting out the first minute. The timer stands still
    // while the check runs, and its restart marks the answer as handled.
    window.Timer_UpdateTimer();
    QVERIFY(!window.Timer_Update().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(window.Timer_Update().isActive(), 5000);
    QVERIFY(link->isVisible());
    QCOMPARE(link->text(), QString("New Version Available. Click Here for more Details"));
    // Two hours: 2 x 60 x 60 x 1000 ms, up from the 60000 ms before the first tick.
    QCOMPARE(window.Timer_Update().interval(), 7200000);

    window.Timer_UpdateTimer();
    QTRY_VERIFY_WITH_TIMEOUT(window.Timer_Update().isActive(), 5000);
    QVERIFY(!link->isVisible());

    // A tick without an answer hides the link as well and keeps the timer.
    window.Timer_UpdateTimer();
    QTRY_VERIFY_WITH_TIMEOUT(window.Timer_Update().isActive(), 5000);
    // The third reply brings the link back, so the failed check that follows has something to
    // hide.
    QVERIFY(link->isVisible());
    window.Timer_UpdateTimer();
    QTRY_VERIFY_WITH_TIMEOUT(window.Timer_Update().isActive(), 5000);
    QVERIFY(!link->isVisible());
    window.hide();
  }
};

// The .moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(Version_Check_Test)
#include "version_check_test.moc"
