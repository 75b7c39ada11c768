// The real updater starter: an argument list without a shell, passed byte
// for byte, the added environment, the exit status heard once the program
// ends, and a start failure with the system's reason.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "marlith/ui/app/program_starter.h"

using marlith::Updater_Outcome;
using marlith::ui::Process_Starter;
using marlith::ui::Updater_Run;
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

// Starts the program and waits for its end, however it comes.
Updater_Outcome Run_To_End(const fs::path& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment = {}) {
  Process_Starter starter;
  common::Result<Updater_Run*> started = starter.Start(program, arguments, environment);
  if (!started) return {Updater_Outcome::Kind::Not_Started, 0, started.error().message};
  QSignalSpy ended(started.value(), &Updater_Run::Ended);
  // Only a guard against a hang: the programs here end within a second.
  if (!ended.wait(60000)) return {Updater_Outcome::Kind::Running, 0, {}};
  return ended.at(0).at(0).value<Updater_Outcome>();
}

}  // namespace

class Program_Starter_Test : public QObject {
  Q_OBJECT

 private slots:
  void Passes_Arguments_Unchanged() {
    QTemporaryDir folder;
    // A blank and a quote stay inside their argument: no shell is involved.
    const fs::path name = fs::path(folder.path().toStdString()) / "a b \"c\"";
    QCOMPARE(Run_To_End("/usr/bin/touch", {name.string()}).kind, Updater_Outcome::Kind::Exited);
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

    QCOMPARE(Run_To_End(program, {"", "0", image}).code, 0);
    QCOMPARE(Read_File(folder / "arguments"), "\n0\n" + image + "\n");
  }

  void A_Missing_Program_Reports_The_Reason() {
    const Updater_Outcome outcome = Run_To_End("/nonexistent/folder/busflash", {"x"});
    QVERIFY(outcome == (Updater_Outcome{Updater_Outcome::Kind::Not_Started, 0, "No such file or directory"}));
  }

  // Start returns at once; the run tells how the program ended when it ends.
  void Returns_At_Once_And_Tells_The_End_Later() {
    QTemporaryDir folder;
    const fs::path go = fs::path(folder.path().toStdString()) / "go";
    Process_Starter starter;
    // The program waits for a file that only the test makes, after Start
    // has returned.
    common::Result<Updater_Run*> started =
        starter.Start("/bin/sh", {"-c", "while [ ! -e \"$0\" ]; do sleep 0.05; done; exit 4", go.string()}, {});
    QVERIFY(started.ok());
    QSignalSpy ended(started.value(), &Updater_Run::Ended);
    QCoreApplication::processEvents();
    QCOMPARE(ended.count(), 0);
    std::ofstream(go).put('x');
    QVERIFY(ended.wait(60000));
    QVERIFY(ended.at(0).at(0).value<Updater_Outcome>() == (Updater_Outcome{Updater_Outcome::Kind::Exited, 4, {}}));
  }

  // The updater's exit status tells the configurator how the update went.
  void Hands_Back_How_The_Program_Ended() {
    const Updater_Outcome ended = Run_To_End("/bin/sh", {"-c", "exit 4"});
    QVERIFY(ended == (Updater_Outcome{Updater_Outcome::Kind::Exited, 4, {}}));
    const Updater_Outcome killed = Run_To_End("/bin/sh", {"-c", "kill -TERM $$"});
    QVERIFY(killed == (Updater_Outcome{Updater_Outcome::Kind::Signalled, 15, {}}));
  }

  // Added on top of ours: a variable we have keeps its value unless set.
  void Adds_The_Environment_On_Top_Of_Ours() {
    qputenv("MARLITH_TEST_KEPT", "kept");
    qputenv("BUSFLASH_CONFIGURED_BIT_RATE", "stale");
    QTemporaryDir folder;
    const fs::path seen = fs::path(folder.path().toStdString()) / "seen";
    const Updater_Outcome outcome = Run_To_End(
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
