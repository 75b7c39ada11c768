// The real updater starter: an argument list without a shell, a start
// failure with the system's reason, and the bound on the wait.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "marlith/ui/app/program_starter.h"

using marlith::ui::Process_Starter;

class Program_Starter_Test : public QObject {
  Q_OBJECT

 private slots:
  void Passes_Arguments_Unchanged() {
    QTemporaryDir folder;
    Process_Starter starter;
    // A blank and a quote stay inside their argument: no shell is involved.
    const QString name = folder.filePath(QStringLiteral("a b \"c\""));
    QCOMPARE(starter.Start_And_Wait(QStringLiteral("/usr/bin/touch"), {name}), std::nullopt);
    QVERIFY(std::filesystem::exists(name.toStdString()));
  }

  void A_Missing_Program_Reports_The_Reason() {
    Process_Starter starter;
    const std::optional<QString> error =
        starter.Start_And_Wait(QStringLiteral("/nonexistent/folder/busflash"), {QStringLiteral("x")});
    QVERIFY(error.has_value());
    QVERIFY(!error->isEmpty());
  }

  void Stops_Waiting_At_The_Bound() {
    Process_Starter starter(std::chrono::milliseconds(200));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(starter.Start_And_Wait(QStringLiteral("/bin/sleep"), {QStringLiteral("2")}), std::nullopt);
    QVERIFY(clock.elapsed() < 1500);
  }
};

QTEST_MAIN(Program_Starter_Test)
#include "program_starter_test.moc"
