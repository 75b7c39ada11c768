// The shared window pieces: the dialog font and the placing on the screen.
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "common/ui/window_parts.h"

class Window_Parts_Test : public QObject {
  Q_OBJECT

 private slots:
  void Verdana_8_Reaches_The_Controls() {
    QDialog window;
    common::ui::Use_Verdana_8(window);
    QLabel* label = common::ui::Named_Label(&window, "L_Name");
    QCOMPARE(label->font().pointSize(), 8);
    QCOMPARE(label->font().families().value(0), QStringLiteral("Verdana"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
  }

  void Centre_On_Screen_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("small") << QSize(200, 100);
    QTest::newRow("update dialog") << QSize(449, 288);
  }

  void Centre_On_Screen() {
    QFETCH(QSize, size);
    QWidget window;
    window.setFixedSize(size);
    window.move(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    common::ui::Centre_On_Screen(window);
    const QPoint screen_centre = window.screen()->availableGeometry().center();
    QVERIFY((window.frameGeometry().center() - screen_centre).manhattanLength() <= 1);
  }
};

QTEST_MAIN(Window_Parts_Test)
#include "window_parts_test.moc"
