// The real updater starter: an argument list without a shell, passed byte
// for byte, the added environment, the exit status, a start failure with the
// system's reason, and the bound on the wait.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "marlith/ui/app/program_starter.h"

using marlith::Updater_Outcome;
using marlith::ui::Process_Starter;
namespace fs = std::filesystem;

namespace marlith {
// For QCOMPARE's failure messages.
bool operator==(const Updater_Outcome& a, const Updater_Outcome& b) {
  return a.kind == b.kind && a.code == b.code && a.reason == b.reason;
}
}  // namespace marlith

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
    QCOMPARE(starter.Start_And_Wait("/usr/bin/touch", {name.string()}, {}).kind, Updater_Outcome::Kind::Exited);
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
    QCOMPARE(starter.Start_And_Wait(program, {"", "0", image}, {}).code, 0);
    QCOMPARE(Read_File(folder / "arguments"), "\n0\n" + image + "\n");
  }

  void A_Missing_Program_Reports_The_Reason() {
    Process_Starter starter;
    const Updater_Outcome outcome = starter.Start_And_Wait("/nonexistent/folder/busflash", {"x"}, {});
    QVERIFY(outcome == (Updater_Outcome{Updater_Outcome::Kind::Not_Started, 0, "No such file or directory"}));
  }

  void Stops_Waiting_At_The_Bound() {
    Process_Starter starter(std::chrono::milliseconds(200));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(starter.Start_And_Wait("/bin/sleep", {"2"}, {}).kind, Updater_Outcome::Kind::Still_Running);
    QVERIFY(clock.elapsed() < 1500);
  }

  // The updater's exit status tells the configurator how the update went.
  void Waits_For_The_Program_To_End_And_Hands_Back_How() {
    Process_Starter starter(std::chrono::milliseconds(20000));
    QTemporaryDir folder;
    const fs::path done = fs::path(folder.path().toStdString()) / "done";
    const Updater_Outcome ended =
        starter.Start_And_Wait("/bin/sh", {"-c", "sleep 0.3; touch \"$0\"; exit 4", done.string()}, {});
    QVERIFY(fs::exists(done));
    QVERIFY(ended == (Updater_Outcome{Updater_Outcome::Kind::Exited, 4, {}}));
    const Updater_Outcome killed = starter.Start_And_Wait("/bin/sh", {"-c", "kill -TERM $$"}, {});
    QVERIFY(killed == (Updater_Outcome{Updater_Outcome::Kind::Signalled, 15, {}}));
  }

  // Added on top of ours: a variable we have keeps its value unless set.
  void Adds_The_Environment_On_Top_Of_Ours() {
    qputenv("MARLITH_TEST_KEPT", "kept");
    qputenv("BUSFLASH_CONFIGURED_BIT_RATE", "stale");
    QTemporaryDir folder;
    const fs::path seen = fs::path(folder.path().toStdString()) / "seen";
    Process_Starter starter(std::chrono::milliseconds(20000));
    const Updater_Outcome outcome = starter.Start_And_Wait(
        "/bin/sh",
        {"-c", "printf '%s %s' \"$MARLITH_TEST_KEPT\" \"$BUSFLASH_CONFIGURED_BIT_RATE\" > \"$0\"", seen.string()},
        {"BUSFLASH_CONFIGURED_BIT_RATE=250000"});
    QCOMPARE(outcome.code, 0);
    QCOMPARE(Read_File(seen), std::string("kept 250000"));
    qunsetenv("MARLITH_TEST_KEPT");
    qunsetenv("BUSFLASH_CONFIGURED_BIT_RATE");
  }
};

QTEST_MAIN(Program_Starter_Test)
#include "program_starter_test.moc"
