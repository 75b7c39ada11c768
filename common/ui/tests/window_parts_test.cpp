// The shared window pieces: the dialog font, the placing on the screen and
// the label for texts of any length.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "common/ui/elided_label.h"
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

  // A long status line neither widens a window of fixed size nor is lost:
  // it is cut to fit and whole in the tool tip; a short one stands as it is.
  void Elided_Label_Keeps_Its_Window_Narrow() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("A button of some width"), &window);
    auto* label = new common::ui::Elided_Label(&window, "L_Status", Qt::ElideMiddle);
    layout->addWidget(button);
    layout->addWidget(label);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    label->Set_Full_Text(QStringLiteral("short"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int width = window.width();
    QCOMPARE(label->text(), QStringLiteral("short"));
    QVERIFY(label->toolTip().isEmpty());

    const QString long_text =
        QStringLiteral("/home/user/") + QString(300, QLatin1Char('x')) + QStringLiteral("/end.gsd");
    label->Set_Full_Text(long_text);
    QCoreApplication::processEvents();
    QCOMPARE(window.width(), width);
    QCOMPARE(label->Full_Text(), long_text);
    QVERIFY(label->text().endsWith(QStringLiteral("end.gsd")));
    QVERIFY(label->text().length() < long_text.length());
    QVERIFY(label->toolTip().contains(QStringLiteral("/end.gsd")));
    QCOMPARE(label->textFormat(), Qt::PlainText);
  }
};

QTEST_MAIN(Window_Parts_Test)
#include "window_parts_test.moc"
