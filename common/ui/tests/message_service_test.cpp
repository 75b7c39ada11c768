// The real message boxes: only Yes accepts a question; Escape and No refuse
// it; Escape cancels a three-way question; texts are shown as they stand.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "common/ui/message_service.h"

// Each test arms When_Box_Opens first and calls the service second, because the call returns only
// after its box has been answered. The answer therefore comes from a timer running inside the
// box's own event loop. Qt Test runs a test once per row of the function with the same name plus
// "_data".
class Message_Service_Test : public QObject {
  Q_OBJECT

 private:
  // Acts on the message box once it is open, with a deadline so that a box
  // that never opens fails the test instead of hanging it.
  static void When_Box_Opens(std::function<void(QMessageBox&)> act) {
    auto* poll = new QTimer;
    auto* deadline = new QTimer;
    deadline->setSingleShot(true);
    // The lambda holds its own copy of `act`, since When_Box_Opens has returned by the time the
    // timer fires. What `act` itself captures by reference are locals of the test, which live
    // until the service call is over.
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, act] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // No modal widget, or one of another type, gives a null pointer here; the next tick then
      // looks again.
      if (box == nullptr || !box->isVisible()) return;
      // Both timers stop before `act` runs, so no later tick can answer a second time. They go by
      // deleteLater because this code runs inside a signal of `poll`, which must outlive its own
      // handler.
      poll->stop();
      deadline->stop();
      poll->deleteLater();
      deadline->deleteLater();
      act(*box);
    });
    QObject::connect(deadline, &QTimer::timeout, [poll] { poll->stop(); });
    poll->start(5);
    deadline->start(5000);
  }

 private slots:
  void Question_Answers_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("No") << int(QMessageBox::No) << false;
    // -1 is no button's value; the test takes any negative answer as the Escape key.
    QTest::newRow("Escape") << -1 << false;
  }

  void Question_Answers() {
    QFETCH(int, answer);
    QFETCH(bool, accepted);
    QString shown;
    // Starts at a value other than the expected PlainText, so the comparison below also fails if
    // the box was never seen.
    Qt::TextFormat format = Qt::AutoText;
    When_Box_Opens([&](QMessageBox& box) {
      shown = box.text();
      format = box.textFormat();
      if (answer < 0) {
        QTest::keyClick(&box, Qt::Key_Escape);
      } else {
        box.button(static_cast<QMessageBox::StandardButton>(answer))->click();
      }
    });
    common::ui::Dialog_Message_Service messages;
    QCOMPARE(messages.Ask(nullptr, QStringLiteral("Start <b>now</b>?")), accepted);
    QCOMPARE(shown, QStringLiteral("Start <b>now</b>?"));
    QCOMPARE(format, Qt::PlainText);
  }

  // Errors and warnings differ only in their icon: plain text, one OK.
  void Notices_Show_Their_Icon_And_Plain_Text_data() {
    QTest::addColumn<bool>("warning");
    QTest::addColumn<int>("icon");
    QTest::newRow("Error") << false << int(QMessageBox::Critical);
    QTest::newRow("Warning") << true << int(QMessageBox::Warning);
  }

  void Notices_Show_Their_Icon_And_Plain_Text() {
    QFETCH(bool, warning);
    QFETCH(int, icon);
    QString shown;
    // -1 matches neither expected icon, and `buttons` starts at 0 where 1 is expected, so values
    // left unset cannot pass.
    int shown_icon = -1;
    Qt::TextFormat format = Qt::AutoText;
    int buttons = 0;
    When_Box_Opens([&](QMessageBox& box) {
      shown = box.text();
      shown_icon = box.icon();
      format = box.textFormat();
      // Read before the click, while the box is still open.
      buttons = static_cast<int>(box.buttons().size());
      box.button(QMessageBox::Ok)->click();
    });
    common::ui::Dialog_Message_Service messages;
    const QString text = QStringLiteral("Row <i>2</i> & row 3");
    if (warning) {
      messages.Warning(nullptr, text);
    } else {
      messages.Error(nullptr, text);
    }
    QCOMPARE(shown, text);
    QCOMPARE(shown_icon, icon);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(buttons, 1);
  }

  void Three_Way_Question_Answers_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("expected");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << int(common::ui::Answer::kYes);
    QTest::newRow("No") << int(QMessageBox::No) << int(common::ui::Answer::kNo);
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << int(common::ui::Answer::kCancel);
    // Escape must give the same answer as the Cancel button, not the one for No.
    QTest::newRow("Escape") << -1 << int(common::ui::Answer::kCancel);
  }

  void Three_Way_Question_Answers() {
    QFETCH(int, answer);
    QFETCH(int, expected);
    When_Box_Opens([&](QMessageBox& box) {
      if (answer < 0) {
        QTest::keyClick(&box, Qt::Key_Escape);
      } else {
        box.button(static_cast<QMessageBox::StandardButton>(answer))->click();
      }
    });
    common::ui::Dialog_Message_Service messages;
    QCOMPARE(int(messages.Ask_Or_Cancel(nullptr, QStringLiteral("Send it back?"))), expected);
  }

  // The buttons carry the choices in their order; Escape takes the last.
  void Choice_Answers_data() {
    QTest::addColumn<int>("click");
    QTest::addColumn<int>("expected");
    QTest::newRow("first") << 0 << 0;
    QTest::newRow("second") << 1 << 1;
    QTest::newRow("last") << 2 << 2;
    // With three choices the last has index 2, so Escape and a click on "Cancel" expect the same
    // result.
    QTest::newRow("Escape") << -1 << 2;
  }

  void Choice_Answers() {
    QFETCH(int, click);
    QFETCH(int, expected);
    const QStringList choices{QStringLiteral("Choose a file..."), QStringLiteral("Only the <b>rest</b>"),
                              QStringLiteral("Cancel")};
    QStringList shown;
    When_Box_Opens([&](QMessageBox& box) {
      for (QAbstractButton* button : box.buttons()) shown << button->text();
      if (click < 0) {
        QTest::keyClick(&box, Qt::Key_Escape);
      } else {
        // The button is found by its text rather than its position in buttons(), which need not
        // follow the choices: click 1 looks for "Only the <b>rest</b>". The match also needs the
        // markup to be left unchanged in the button.
        for (QAbstractButton* button : box.buttons()) {
          if (button->text() == choices[click]) button->click();
        }
      }
    });
    common::ui::Dialog_Message_Service messages;
    QCOMPARE(messages.Choose(nullptr, QStringLiteral("The firmware file is missing."), choices), expected);
    // Sorting both lists checks that each choice has its button and that there is no extra one,
    // whatever order buttons() gives.
    shown.sort();
    QStringList sorted = choices;
    sorted.sort();
    QCOMPARE(shown, sorted);
  }
};

// Supplies main() with a QApplication, which widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(Message_Service_Test)
#include "message_service_test.moc"
