// The real updater starter: an argument list without a shell, passed byte
// for byte, a start failure with the system's reason, and the bound on the
// wait.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "marlith/ui/app/program_starter.h"

using marlith::ui::Process_Starter;
namespace fs = std::filesystem;

namespace {

std::string Read_File(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

class Program_Starter_Test : public QObject {
  Q_OBJECT

 private slots:
  void Passes_Arguments_Unchanged() {
    QTemporaryDir folder;
    Process_Starter starter;
    // A blank and a quote stay inside their argument: no shell is involved.
    const fs::path name = fs::path(folder.path().toStdString()) / "a b \"c\"";
    QCOMPARE(starter.Start_And_Wait("/usr/bin/touch", {name.string()}), std::nullopt);
    QVERIFY(fs::exists(name));
  }

  void Runs_From_A_Folder_Whose_Name_Is_Not_Utf8() {
    // A program folder and an argument in Latin-1, as a copied installation
    // or an old configuration folder may have them.
    QTemporaryDir temporary;
    const fs::path folder = fs::path(temporary.path().toStdString()) / "Ger\xE4te";
    fs::create_directories(folder);
    const fs::path program = folder / "busflash";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n";
    fs::permissions(program, fs::perms(0755));
    const std::string image = (folder / "PROJECTS" / "Anlage \xE4" / "bin" / "bank1.bin").string();

    Process_Starter starter;
    QCOMPARE(starter.Start_And_Wait(program, {"", "0", image}), std::nullopt);
    QCOMPARE(Read_File(folder / "arguments"), "\n0\n" + image + "\n");
  }

  void A_Missing_Program_Reports_The_Reason() {
    Process_Starter starter;
    const std::optional<QString> error = starter.Start_And_Wait("/nonexistent/folder/busflash", {"x"});
    QCOMPARE(error, std::optional<QString>(QStringLiteral("No such file or directory")));
  }

  void Stops_Waiting_At_The_Bound() {
    Process_Starter starter(std::chrono::milliseconds(200));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(starter.Start_And_Wait("/bin/sleep", {"2"}), std::nullopt);
    QVERIFY(clock.elapsed() < 1500);
  }

  void Waits_For_The_Program_To_End() {
    Process_Starter starter(std::chrono::milliseconds(20000));
    QTemporaryDir folder;
    const fs::path done = fs::path(folder.path().toStdString()) / "done";
    QCOMPARE(starter.Start_And_Wait("/bin/sh", {"-c", "sleep 0.3; touch \"$0\"", done.string()}), std::nullopt);
    QVERIFY(fs::exists(done));
  }
};

QTEST_MAIN(Program_Starter_Test)
#include "program_starter_test.moc"
