// The updater's window on the offscreen platform: the manual tool's guards
// and texts, the automatic rows of the outcome table and the command-line
// edge cases, with converter-sim behind the window on a pseudo-terminal.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "busflash/testing/simulator_process.h"
#include "busflash/ui/main_window.h"
#include "common/updater_contract.h"

using busflash::ui::TFMain;

namespace {

namespace fs = std::filesystem;

// The pauses of a session shrink to a twentieth, so that a search over many bit rates ends well
// within the timeout below.
constexpr double kTimeScale = 0.05;
constexpr int kRunTimeoutMs = 30000;

// Multiplying by 13 alone would repeat every 256 bytes; the i / 256 term shifts each further run
// by one, so a block written at the wrong multiple of 256 differs. With seed 0x21, byte 0 is 0x21,
// byte 1 is 0x2E and byte 256 is 0x22.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13 + i / 256);
  return bytes;
}

// Replaces a file that is already there. The folder must exist, which init() sees to for the paths
// used here.
void Write_File(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, so callers check the size before they
// compare.
std::string Read_File(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each comparison adds 0 or 1. The tests expect 0 after an update, because the file a read-back is
// stored in must not be left behind.
int Count_Read_Back_Files(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) count += entry.path().extension() == ".b79";
  return count;
}

// converter-sim on a pseudo-terminal, with a reply delay of a millisecond.
class Simulator : public busflash::testing::Simulator_Process {
 public:
  Simulator(const fs::path& folder, std::vector<std::string> options)
      : Simulator_Process(CONVERTER_SIM_PATH, folder, With_Delay(std::move(options))) {}

 private:
  // The delay goes in front of the options of the test: {"--absent"} becomes --reply-delay 1
  // --absent.
  static std::vector<std::string> With_Delay(std::vector<std::string> options) {
    options.insert(options.begin(), {"--reply-delay", "1"});
    return options;
  }
};

// Finds a control by its object name. A wrong name aborts the whole test program with that name in
// the message, instead of ending in a null pointer somewhere later.
template <typename T>
T* Child(const TFMain& window, const char* name) {
  T* child = window.findChild<T*>(QLatin1String(name));
  if (child == nullptr) qFatal("no child %s", name);
  return child;
}

QString Text(const TFMain& window, const char* label) { return Child<QLabel>(window, label)->text(); }

void Click(const TFMain& window, const char* button) { QTest::mouseClick(Child<QPushButton>(window, button), Qt::LeftButton); }

// Connect, then Search Device at 250000 bit/s, as a user starts every manual
// operation; the caller goes on only when the converter was found.
void Connect_And_Find(const TFMain& window) {
  Click(window, "Btn_Connect");
  // Results come back as queued signals, so the event loop has to run before the window can leave
  // its busy state; the QTRY macros run it while they wait.
  QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
  QVERIFY(window.Port_Connected());
  // Entry 0 of this list is "Search Baudrate", so its rates start at 1 and 250000 is entry 8. The
  // lists of the project header lack that first entry, and there 8 means 500000.
  Child<QComboBox>(window, "CB_CAN_Search")->setCurrentIndex(8);
  Click(window, "BtnSearchDevice");
  QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
  // A failing check returns from this helper, not from the test that called it. Callers therefore
  // ask QTest::currentTestFailed() before they go on.
  QCOMPARE(Text(window, "Label7"), QStringLiteral("Device Found (@ 250 Kbit/s)"));
}

}  // namespace

// Qt Test calls the private slots as tests, runs a slot once for each row its _data slot adds, and
// calls init() before each run. The members are the only state the tests share, and init() sets
// them up afresh.
class Main_Window_Test : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> folder_;
  fs::path root_;
  fs::path master_;
  fs::path firmware_;
  fs::path project_;
  // Stands in for message boxes: a test puts its replies in before the click and reads the
  // recorded errors and questions after it. The windows keep a pointer to it, so it must outlive
  // them.
  common::ui::Recording_Message_Service messages_;
  // The path offered as the first port. A test that needs a converter replaces it with the
  // simulator's terminal before it builds the window.
  std::string terminal_ = "/dev/null";

  // Every button that needs an accepted protection word says it is not
  // right, asks nothing and starts nothing.
  void Expect_Protection_Refused(const TFMain& window) {
    // One Yes for each of the four buttons: should a guard let a click through, its question would
    // be accepted and the Busy check would show the operation.
    messages_.answers = {true, true, true, true};
    for (const char* button : {"LbButton1", "LbButton2", "LbButton5", "CreateBin"}) {
      // Cleared for each button, so that the comparison sees the one message of this click.
      messages_.errors.clear();
      Click(window, button);
      QCOMPARE(messages_.errors, QStringList{busflash::ui::kProtectionText});
      QVERIFY(!window.Busy());
    }
  }

  busflash::ui::Window_Services Services() {
    busflash::ui::Window_Services services;
    services.messages = &messages_;
    // Captures the object, not the path, so the list shows the value terminal_ has when the window
    // asks for it.
    services.list_ports = [this] {
      return std::vector<common::serial::Port_Choice>{{terminal_, "pts  (converter-sim)"}, {"ttyS0", "ttyS0"}};
    };
    // The temporary folder keeps the tests away from a MASTER folder of the user who runs them.
    services.master_folder = master_;
    services.timing = busflash::Session_Timing{}.Scaled(kTimeScale);
    return services;
  }

  // Builds the command line in the order the window reads it: port, bit rate index, four request
  // codes, two files. Both paths are passed even when their codes are NO.
  std::vector<std::string> Arguments(const char* baud, const char* c1, const char* c2, const char* c3,
                                     const char* c4) const {
    return {terminal_, baud, c1, c2, c3, c4, firmware_.string(), project_.string()};
  }

  // Shows the manual tool, connects, finds the converter and starts writing
  // a firmware that takes seconds.
  void Start_A_Long_Firmware_Write(TFMain& window) {
    // 64 KiB keep the transfer going long enough for a test to click or close in the middle of it.
    Write_File(master_ / common::updater::kManualFirmwareName, Pattern(64 * 1024, 0x33));
    window.show();
    Connect_And_Find(window);
    // The helper's checks end only the helper, so a failed search has to be caught here. Callers
    // of this function must do the same.
    if (QTest::currentTestFailed()) return;
    messages_.answers = {true};
    Click(window, "LbButton5");
    // Returning only when this text shows guarantees that the job has left its preparations and is
    // writing.
    QTRY_COMPARE_WITH_TIMEOUT(Text(window, "Label11"), QStringLiteral("Write Firmware"), kRunTimeoutMs);
  }

  // The three rows from top to bottom: connection, firmware, project.
  QStringList Rows(const TFMain& window) const {
    return {Text(window, "LInit"), Text(window, "LFirm"), Text(window, "LProj")};
  }

 private slots:
  // Runs before each test and each data row. It makes a new folder tree with a firmware of 1000
  // bytes and a project of 700, and takes back what the previous test left in the recorder and the
  // port name.
  void init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    root_ = folder_->path().toStdString();
    master_ = root_ / "MASTER";
    fs::create_directories(master_);
    // The name holds a space, so a path that was split at blanks on its way would not be found.
    firmware_ = master_ / "firmware image.sim";
    project_ = root_ / "PROJECTS" / "Demo" / "bin" / "bank1.bin";
    fs::create_directories(project_.parent_path());
    Write_File(firmware_, Pattern(1000, 0x21));
    Write_File(project_, Pattern(700, 0x7C));
    messages_.Clear();
    terminal_ = "/dev/null";
  }

  void manual_layout_without_arguments() {
    TFMain window({}, Services());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.frameGeometry().size(), QSize(378, 592));
    QCOMPARE(window.windowTitle(), QStringLiteral("SW52830 CAN Update"));
    QVERIFY(!window.Auto_Mode);
    QVERIFY(Child<QGroupBox>(window, "GB_Protection")->isHidden());
    QVERIFY(Child<QWidget>(window, "Panel_Auto")->isHidden());
    QVERIFY(Child<QGroupBox>(window, "GB_Update")->isVisible());
    // Without arguments there is no sequence to start, so its timer must be idle.
    QVERIFY(!window.T_Avvio_Auto.isActive());

    auto* ports = Child<QComboBox>(window, "CB_COMPort_List");
    QCOMPARE(ports->count(), 2);
    QCOMPARE(ports->itemText(0), QStringLiteral("pts  (converter-sim)"));
    QCOMPARE(ports->itemText(1), QStringLiteral("ttyS0"));
    // The first port is preselected, which is why the other tests can click Connect without
    // choosing one.
    QCOMPARE(ports->currentIndex(), 0);

    const struct {
      const char* name;
      const char* text;
    } captions[] = {
        {"GB_Update", " UPDATE "},         {"GB_Project", " PROJECT "},
        {"GB_Firmware", " FIRMWARE "},     {"GB_Protection", " PROTECTION "},
        {"Label4", "Select COM Port "},    {"Btn_Connect", "Connect COMPort"},
        {"Btn_Disconnect", "Disconnect COMPort"}, {"Label5", "COM Port status : "},
        {"LStatusCOMPort", "Disconnect"},  {"Label6", "CAN Baudrate"},
        {"BtnSearchDevice", "Search Device"}, {"Label12", "Search Device: "},
        {"CreateBin", "Go to Application"}, {"Label1", "Baudrate CAN 0 "},
        {"Label2", "Baudrate CAN 1"},      {"Label3", "ID Board"},
        {"LbButton1", "Write Project"},    {"LbButton2", "Read Project"},
        {"Label9", "---"},                 {"LbButton5", "Write Firmware"},
        {"CB_Read", "Read after write"},   {"Label10", "Progress : "},
        {"LbButton3", "Read Protection"},  {"LbButton4", "Write Protection"},
        {"Label8", "Protection"},          {"E_ID_Board", "0x55"},
        {"E_Protection", "0x48"},
    };
    // The casts are tried one after the other, and a control matches at most one of them. A
    // control of another kind leaves the text empty, and the comparison then fails under its
    // expected caption.
    for (const auto& caption : captions) {
      QObject* control = window.findChild<QObject*>(QLatin1String(caption.name));
      QVERIFY2(control != nullptr, caption.name);
      QString text;
      if (auto* group = qobject_cast<QGroupBox*>(control)) text = group->title();
      if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
      if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
      if (auto* edit = qobject_cast<QLineEdit*>(control)) text = edit->text();
      QCOMPARE(text, QLatin1String(caption.text));
    }
    QCOMPARE(Child<QPushButton>(window, "Btn_Search_COMPort")->toolTip(), QStringLiteral("Search COM Port Avaiable"));
    QVERIFY(Child<QCheckBox>(window, "CB_Read")->isChecked());
    auto* search = Child<QComboBox>(window, "CB_CAN_Search");
    // The entry that asks for a search, plus the 11 rates that the two lists below offer.
    QCOMPARE(search->count(), 12);
    QCOMPARE(search->currentText(), QStringLiteral("Search Baudrate"));
    QCOMPARE(search->itemText(11), QStringLiteral("1000000"));
    for (const char* list : {"CB_BR_C0", "CB_BR_C1"}) {
      QCOMPARE(Child<QComboBox>(window, list)->count(), 11);
      QCOMPARE(Child<QComboBox>(window, list)->currentText(), QStringLiteral("250000"));
    }
    // Port and file texts are never read as markup.
    for (const QLabel* label : window.findChildren<QLabel*>()) QCOMPARE(label->textFormat(), Qt::PlainText);
  }

  // Each row gives a command line and what the window must make of it: whether a sequence is due,
  // the bit rate index, and the four requests as a string of digits.
  void arguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("sequence");
    QTest::addColumn<int>("baud_index");
    QTest::addColumn<QString>("requests");  // FW FR PW PR as 0/1

    // FR and PR ask for nothing by themselves: without a write there is nothing to read back, so
    // the requests come out as 0000 and no sequence is due.
    QTest::newRow("neither FW nor PW") << QStringList{"COM3", "0", "NO", "FR", "NO", "PR", "a", "b"} << false << 0
                                       << "0000";
    // A read-back counts only along with its own write. FR is dropped because FW is missing, while
    // PR stays with PW: 0011.
    QTest::newRow("FR without FW") << QStringList{"COM3", "0", "NO", "FR", "PW", "PR", "a", "b"} << true << 0 << "0011";
    // Codes are accepted in either case, and 11 is the last entry of the search list.
    QTest::newRow("fw in lower case") << QStringList{"COM3", "11", "fw", "fr", "no", "no", "a", "b"} << true << 11
                                      << "1100";
    // A text that is no integer becomes -1 and does not cancel the update; automatic_rows shows
    // how such a sequence ends.
    QTest::newRow("bit rate index no integer") << QStringList{"COM3", "abc", "FW", "NO", "PW", "NO", "a", "b"} << true
                                               << -1 << "1010";
    // Six arguments are enough to be read, here without the two paths, and 0x8 is understood as 8.
    QTest::newRow("hexadecimal bit rate index") << QStringList{"COM3", "0x8", "NO", "NO", "PW", "NO"} << true << 8
                                                << "0010";
  }

  void arguments() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, sequence);
    QFETCH(int, baud_index);
    QFETCH(QString, requests);
    std::vector<std::string> list;
    for (const QString& a : arguments) list.push_back(a.toStdString());
    TFMain window(list, Services());
    // The sequence is not run here; only what the window made of its line.
    QCOMPARE(window.T_Avvio_Auto.isActive(), sequence);
    // Waiting for the window below runs the event loop, where a running timer would start the
    // sequence on port COM3.
    window.T_Avvio_Auto.stop();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(window.Auto_Mode);
    QCOMPARE(window.Line().Baud_Index, baud_index);
    const busflash::Command_Line& line = window.Line();
    // A bool prints as 0 or 1, so the four flags join into a string in the order FW FR PW PR, for
    // example 0011.
    const QString got = QString::number(line.Do_Firmware_Write) + QString::number(line.Do_Firmware_Read_Back) +
                        QString::number(line.Do_Project_Write) + QString::number(line.Do_Project_Read_Back);
    QCOMPARE(got, requests);
    QVERIFY(Child<QWidget>(window, "Panel_Auto")->isVisible());
    QCOMPARE(Rows(window), (QStringList{"Waiting...", "Waiting...", "Waiting..."}));
    QCOMPARE(Text(window, "L_Version"), QStringLiteral("Ver. 1.002"));
    if (sequence) {
      // With a sequence due, the window shrinks to the panel and the manual controls are not
      // visible.
      QCOMPARE(window.size(), QSize(402, 162));
      QVERIFY(!Child<QGroupBox>(window, "GB_Update")->isVisible());
    } else {
      // The full layout stays, with the panel over its top part; no port
      // list and no sequence.
      QVERIFY(Child<QGroupBox>(window, "GB_Update")->isVisible());
      QVERIFY(Child<QGroupBox>(window, "GB_Protection")->isVisible());
      QCOMPARE(Child<QWidget>(window, "Panel_Auto")->geometry().topLeft(), QPoint(0, 0));
      QCOMPARE(Child<QComboBox>(window, "CB_COMPort_List")->count(), 0);
      // Gives a sequence started by mistake the time to show itself before the checks that nothing
      // ran.
      QTest::qWait(400);
      QVERIFY(!window.Busy());
      QVERIFY(!window.Sequence_Result().has_value());
      QCOMPARE(Rows(window), (QStringList{"Waiting...", "Waiting...", "Waiting..."}));
    }
  }

  // Each row describes a simulated converter and a command line, then the three row texts, whether
  // the converter was sent back to its application, whether the project was written, and the exit
  // code. In these rows 0 is success, 4 no converter found, 5 protection not accepted, 6 a missing
  // file and 8 a difference after reading back.
  void automatic_rows_data() {
    QTest::addColumn<QStringList>("sim_options");
    QTest::addColumn<bool>("slcan");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("firmware_missing");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("go_to_application");
    QTest::addColumn<bool>("project_written");
    QTest::addColumn<int>("exit_code");

    QTest::newRow("firmware and project") << QStringList{} << false << "8" << QStringList{"FW", "FR", "PW", "PR"}
                                          << false << QStringList{"OK", "OK", "OK"} << true << true << 0;
    QTest::newRow("firmware and project over slcan")
        << QStringList{"--protocol", "slcan"} << true << "8" << QStringList{"FW", "FR", "PW", "PR"} << false
        << QStringList{"OK", "OK", "OK"} << true << true << 0;
    // What was not requested shows "Not Used" and does not hold up the rest.
    QTest::newRow("project only") << QStringList{} << false << "8" << QStringList{"NO", "NO", "PW", "PR"} << false
                                  << QStringList{"OK", "Not Used", "OK"} << true << true << 0;
    // The missing file ends the sequence before the project, whose row still waits. The converter
    // is sent back to its application all the same.
    QTest::newRow("firmware file missing")
        << QStringList{} << false << "8" << QStringList{"FW", "FR", "PW", "PR"} << true
        << QStringList{"OK", "File Firmware not found", "Waiting..."} << true << false << 6;
    // The simulator's firmware area starts at 0x8000, so 0x8010 lies 16 bytes into the 1000-byte
    // image. The write itself succeeds, and the difference appears only in the comparison.
    QTest::newRow("firmware read back different")
        << QStringList{"--readback-flip", "0x8010"} << false << "8" << QStringList{"FW", "FR", "NO", "NO"} << false
        << QStringList{"OK", "Error After Read", "Not Used"} << true << false << 8;
    // All three rows carry the refusal, nothing is written, and the converter is not sent to its
    // application.
    QTest::newRow("protection rejected") << QStringList{"--protection", "0x1234"} << false << "8"
                                         << QStringList{"FW", "FR", "PW", "PR"} << false
                                         << QStringList{"PROTECTION", "PROTECTION", "PROTECTION"} << false << false
                                         << 5;
    // One try at 250000 bit/s that never counts as found, even though the
    // converter runs at that rate.
    QTest::newRow("bit rate index no integer")
        << QStringList{} << false << "abc" << QStringList{"FW", "FR", "PW", "PR"} << false
        << QStringList{"Device Not Found", "PROTECTION", "PROTECTION"} << false << false << 4;
    // The search's label on the bar ends with the search; the firmware row,
    // not to be used, stays so.
    QTest::newRow("search without a converter")
        << QStringList{"--absent"} << false << "0" << QStringList{"NO", "NO", "PW", "NO"} << false
        << QStringList{"Device Not Found", "Not Used", "PROTECTION"} << false << false << 4;
  }

  void automatic_rows() {
    QFETCH(QStringList, sim_options);
    QFETCH(bool, slcan);
    QFETCH(QString, baud);
    QFETCH(QStringList, codes);
    QFETCH(bool, firmware_missing);
    QFETCH(QStringList, rows);
    QFETCH(bool, go_to_application);
    QFETCH(bool, project_written);
    QFETCH(int, exit_code);
    // init() has written this file, so the row that needs it missing removes it again.
    if (firmware_missing) fs::remove(firmware_);

    std::vector<std::string> options;
    for (const QString& option : sim_options) options.push_back(option.toStdString());
    Simulator sim(root_, options);
    QVERIFY(!sim.Port().empty());
    // The prefix selects the slcan wire; a bare path means the USB-CAN adapter's own.
    terminal_ = (slcan ? "slcan:" : "") + sim.Port();
    // Kept in a variable because Arguments takes plain pointers. The toLatin1() temporaries below
    // live until the end of their statement, by which time Arguments has copied them into strings.
    const std::string baud_text = baud.toStdString();
    std::vector<std::string> arguments =
        Arguments(baud_text.c_str(), codes[0].toLatin1().constData(), codes[1].toLatin1().constData(),
                  codes[2].toLatin1().constData(), codes[3].toLatin1().constData());
    {
      // The inner block destroys the window, and with it its hold on the port, before the
      // simulator is stopped and its report is read.
      TFMain window(arguments, Services());
      window.show();
      // No click is needed: the timer armed by the constructor starts the sequence once the event
      // loop runs.
      QTRY_VERIFY_WITH_TIMEOUT(window.Sequence_Result().has_value(), kRunTimeoutMs);
      QCOMPARE(Rows(window), rows);
      if (rows == QStringList{"OK", "OK", "OK"}) {
        QCOMPARE(Child<QProgressBar>(window, "ProgressBar1")->value(), 100);
        QCOMPARE(Child<QLabel>(window, "LFirm")->palette().color(QPalette::WindowText), QColor(0x00, 0xFF, 0x00));
      }
      if (rows[1] == "Error After Read") {
        QCOMPARE(Child<QLabel>(window, "LFirm")->palette().color(QPalette::WindowText), QColor(0xFF, 0x00, 0x00));
      }
      // Why a converter may not answer, both causes named, under the rows
      // and in no box: nothing stands between the user and closing.
      QVERIFY2(messages_.errors.isEmpty(), qPrintable(messages_.errors.join('\n')));
      const QLabel* cause = Child<QLabel>(window, "L_Cause");
      // The cause is shown for a converter that was not found and for none of the other outcomes
      // in this table. It takes the place of the progress bar.
      QCOMPARE(cause->isVisible(), rows[0] == "Device Not Found");
      if (cause->isVisible()) {
        QVERIFY2(cause->text().contains("nothing answers on") && cause->text().contains("converter is off"),
                 qPrintable(cause->text()));
        QCOMPARE(cause->textFormat(), Qt::PlainText);
        QVERIFY(!Child<QProgressBar>(window, "ProgressBar1")->isVisible());
      }
      // The window stays open with its rows, and ends the program as
      // busflash-cli would.
      QCOMPARE(window.Exit_Code(), exit_code);
      QVERIFY2(!Child<QProgressBar>(window, "ProgressBar1")->text().startsWith("Searching"),
               qPrintable(Child<QProgressBar>(window, "ProgressBar1")->text()));
      // An automatic window that closed itself after the end would be gone by now, and its rows
      // could not be read.
      QTest::qWait(100);
      QVERIFY(window.isVisible());
    }
    // An empty value or another number means that the simulator did not end in the normal way.
    QCOMPARE(sim.Stop(), std::optional<int>(0));
    const busflash::testing::Converter_Report report = sim.Report();
    // Reported values are text, so they are compared with strings, not with numbers.
    QCOMPARE(report["go_to_application"], std::string(go_to_application ? "1" : "0"));
    QCOMPARE(report.Wrote("project"), project_written);
    QCOMPARE(report["violations"], std::string("0"));
    // The read-back files must be gone after a successful comparison and after a failed one alike.
    QCOMPARE(Count_Read_Back_Files(root_), 0);
  }

  // The adapter unplugged in the middle of the firmware: the window says why
  // and that the converter is left in its boot-loader, and how to go on.
  void automatic_port_lost_says_the_converter_is_left_in_its_boot_loader() {
    // The line drops while the firmware is written: the connection row is already OK, the firmware
    // row fails, and the project is never begun.
    Simulator sim(root_, {"--hangup-after", "5"});
    terminal_ = sim.Port();
    TFMain window(Arguments("8", "FW", "FR", "PW", "PR"), Services());
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.Sequence_Result().has_value(), kRunTimeoutMs);
    QCOMPARE(Rows(window), (QStringList{"OK", "Error", "Waiting..."}));
    // A port that fails during the firmware write has its own exit code, 7, apart from the 8 of a
    // read-back that differs.
    QCOMPARE(window.Exit_Code(), 7);
    const QString left = QStringLiteral(
        "; the converter is left in its boot-loader with its firmware incomplete: run the update again, or send it "
        "back to its application with: busflash-cli go-to-application ");
    // Unlike the outcomes in automatic_rows, this one does open a message box, once, and the same
    // text stays readable in L_Cause.
    QCOMPARE(messages_.errors.size(), 1);
    // The text between these two parts comes from the system and the end names the port, so just
    // the fixed parts are compared.
    QVERIFY2(messages_.errors[0].startsWith("the firmware write stopped, the port failed: ") &&
                 messages_.errors[0].contains(left),
             qPrintable(messages_.errors[0]));
    const QLabel* cause = Child<QLabel>(window, "L_Cause");
    QVERIFY(cause->isVisible());
    QCOMPARE(cause->text(), messages_.errors[0]);
  }

  // A port typed by hand (nothing in the list leads to the simulator) is
  // used as typed, over either adapter's wire.
  void manual_typed_port_reaches_the_simulator_data() {
    QTest::addColumn<bool>("slcan");
    QTest::newRow("USB-CAN adapter") << false;
    QTest::newRow("slcan") << true;
  }

  void manual_typed_port_reaches_the_simulator() {
    QFETCH(bool, slcan);
    Simulator sim(root_, slcan ? std::vector<std::string>{"--protocol", "slcan"} : std::vector<std::string>{});
    // The list then offers /dev/null and ttyS0, and the simulator can be reached through the typed
    // text alone.
    terminal_ = "/dev/null";
    TFMain window({}, Services());
    window.show();
    auto* ports = Child<QComboBox>(window, "CB_COMPort_List");
    QVERIFY(ports->isEditable());
    ports->setEditText(QString::fromStdString((slcan ? "slcan:" : "") + sim.Port()));
    Connect_And_Find(window);
    if (QTest::currentTestFailed()) return;
    // The search has put the converter into its boot-loader, so closing asks about it. No closes
    // the window without sending anything.
    messages_.choices = {common::ui::Answer::kNo};
    window.close();
    sim.Stop();
    // The entry is counted by the simulator itself, which proves that the typed path and its
    // prefix reached it.
    QCOMPARE(sim.Report()["boot_entries"], std::string("1"));
  }

  // The buttons that talk to the converter, one row for each. None of them may get past the
  // missing connection.
  void manual_guards_without_connection_data() {
    QTest::addColumn<QString>("button");
    for (const char* button : {"BtnSearchDevice", "LbButton1", "LbButton2", "LbButton3", "LbButton4", "LbButton5",
                               "CreateBin"}) {
      QTest::newRow(button) << QString::fromLatin1(button);
    }
  }

  void manual_guards_without_connection() {
    QFETCH(QString, button);
    TFMain window({}, Services());
    window.show();
    // Read Project clears this label before it looks at the connection. The text is set here so
    // that the last check cannot pass on a label that was empty anyway.
    Child<QLabel>(window, "Label9")->setText(QStringLiteral("---"));
    // A Yes is ready, yet no question may be recorded: the connection is checked before the user
    // is asked.
    messages_.answers = {true};
    Click(window, button.toLatin1().constData());
    QCOMPARE(messages_.errors, QStringList{busflash::ui::kNotConnectedText});
    QVERIFY(messages_.questions.isEmpty());
    QVERIFY(!window.Busy());
    QVERIFY(!window.Port_Connected());
    if (button == "LbButton2") QCOMPARE(Text(window, "Label9"), QString());
  }

  // Connected but not searched: the buttons that need the converter's word
  // say that the protection is not right; those of the protection itself
  // send nothing to a converter nobody found, and say nothing.
  void manual_guards_connected_before_a_search() {
    Simulator sim(root_, {});
    terminal_ = sim.Port();
    TFMain window({}, Services());
    window.show();
    // Connect opens the port and does nothing more; as the report shows at the end, no boot entry
    // is made before a search.
    Click(window, "Btn_Connect");
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
    QVERIFY(window.Port_Connected());

    Expect_Protection_Refused(window);
    if (QTest::currentTestFailed()) return;
    messages_.errors.clear();
    for (const char* button : {"LbButton3", "LbButton4"}) {
      Click(window, button);
      // Should one of these buttons start a job, the wait lets it finish, so that an error it
      // reports is recorded before the checks.
      QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
    }
    QVERIFY(messages_.errors.isEmpty());
    QVERIFY(messages_.questions.isEmpty());
    // The label still carries its initial caption, so neither button has put a result there.
    QCOMPARE(Text(window, "Label8"), QStringLiteral("Protection"));
    window.close();
    sim.Stop();
    // The simulator confirms from its side that neither a boot entry nor a write request arrived.
    QCOMPARE(sim.Report()["boot_entries"], std::string("0"));
    QCOMPARE(sim.Report()["write_requests"], std::string("0"));
  }

  // A converter whose protection word is not accepted: Search Device reads it
  // by itself, and every button but the protection's own refuses.
  void manual_guards_with_protection_rejected() {
    Simulator sim(root_, {"--protection", "0x1234"});
    terminal_ = sim.Port();
    TFMain window({}, Services());
    window.show();
    Connect_And_Find(window);
    if (QTest::currentTestFailed()) return;
    // The search succeeds as such: the converter counts as found, and the verdict on its word is
    // kept apart from that.
    QCOMPARE(Text(window, "Label8"), QStringLiteral("NO"));
    QVERIFY(!window.Protection_Ok());

    Expect_Protection_Refused(window);
    if (QTest::currentTestFailed()) return;
    QVERIFY(messages_.questions.isEmpty());
    messages_.errors.clear();
    // Read Protection must go on working with a word that was refused, since it is how the user
    // sees what the converter holds.
    Click(window, "LbButton3");
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
    QVERIFY(messages_.errors.isEmpty());
    QCOMPARE(Text(window, "Label8"), QStringLiteral("NO"));
    QCOMPARE(Text(window, "LProtectionWord"), QStringLiteral("0x00001234 (not accepted)"));
    messages_.choices = {common::ui::Answer::kNo};
    window.close();
    sim.Stop();
    QCOMPARE(sim.Report()["write_requests"], std::string("0"));
  }

  // One user's whole session in order: connect twice, search, write and read the project header,
  // write the firmware, send the converter back, disconnect. The steps build on each other, as
  // each needs the connection, the accepted word or the label texts that earlier ones left.
  void manual_session() {
    Simulator sim(root_, {});
    terminal_ = sim.Port();
    Write_File(master_ / common::updater::kManualFirmwareName, Pattern(1000, 0x33));
    TFMain window({}, Services());
    window.show();

    // A second Connect replaces the first channel: with two on the port the
    // second open would be refused (exclusive access).
    for (int connect = 0; connect < 2; ++connect) {
      Click(window, "Btn_Connect");
      QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
      QCOMPARE(Text(window, "LStatusCOMPort"), QStringLiteral("COM Port Connected"));
      QVERIFY(window.Port_Connected());
    }

    Child<QComboBox>(window, "CB_CAN_Search")->setCurrentIndex(8);
    Click(window, "BtnSearchDevice");
    // The search runs off the window's thread: the window still handles
    // events, and the buttons that would start another operation are off.
    QCOMPARE(Text(window, "Label7"), QStringLiteral("Searching..."));
    QVERIFY(window.Busy());
    QVERIFY(!Child<QPushButton>(window, "BtnSearchDevice")->isEnabled());
    QVERIFY(!Child<QPushButton>(window, "Btn_Connect")->isEnabled());
    bool ticked = false;
    QTimer::singleShot(20, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    // The timer fired while the search was still under way. Without this check a window that was
    // blocked until the end of the search would pass too.
    QVERIFY(window.Busy());
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
    QCOMPARE(Text(window, "Label7"), QStringLiteral("Device Found (@ 250 Kbit/s)"));
    QCOMPARE(Text(window, "Label8"), QStringLiteral("OK 00000048"));
    // The word and its verdict at once, outside the hidden PROTECTION group.
    QCOMPARE(Text(window, "LProtectionWord"), QStringLiteral("0x00000048 (accepted)"));
    QVERIFY(window.Protection_Ok());
    QVERIFY(Child<QPushButton>(window, "BtnSearchDevice")->isEnabled());

    // Project header: 250000, 33333 (not in the list), 85. It overwrites the
    // start of the configuration: asked first, No sends nothing.
    Child<QComboBox>(window, "CB_BR_C1")->setEditText(QStringLiteral("33333"));
    // Entered in decimal on purpose: 85 is 0x55, and the read further down shows it in
    // hexadecimal.
    Child<QLineEdit>(window, "E_ID_Board")->setText(QStringLiteral("85"));
    messages_.answers = {false};
    Click(window, "LbButton1");
    QCOMPARE(messages_.questions, QStringList{busflash::ui::kProjectHeaderQuestion});
    QVERIFY(!window.Busy());
    messages_.answers = {true};
    Click(window, "LbButton1");
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
    QCOMPARE(Text(window, "Label9"), QStringLiteral("Project header written"));
    messages_.questions.clear();
    // Both lists are moved off the written rates, so that a rate shown after the read can only
    // have come from the converter.
    Child<QComboBox>(window, "CB_BR_C0")->setCurrentIndex(0);
    Child<QComboBox>(window, "CB_BR_C1")->setCurrentIndex(8);
    Click(window, "LbButton2");
    QCOMPARE(Text(window, "Label9"), QStringLiteral("Reading project..."));
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
    QCOMPARE(Child<QComboBox>(window, "CB_BR_C0")->currentText(), QStringLiteral("250000"));
    // The converter returns 33333, which the list does not offer. The list therefore keeps the
    // 500000 selected above, and Label9 names the channel that could not be shown.
    QCOMPARE(Child<QComboBox>(window, "CB_BR_C1")->currentText(), QStringLiteral("500000"));
    QCOMPARE(Child<QLineEdit>(window, "E_ID_Board")->text(), QStringLiteral("0x55"));
    QCOMPARE(Text(window, "Label9"), QStringLiteral("Project error - Error Baud CAN 1 "));

    // A word that is no integer sends nothing.
    Child<QLineEdit>(window, "E_ID_Board")->setText(QStringLiteral("0x5G"));
    Click(window, "LbButton1");
    QVERIFY(!window.Busy());

    // Firmware: No sends nothing; Yes writes, reads back and compares.
    messages_.answers = {false};
    Click(window, "LbButton5");
    // The questions were cleared before the header was read, so a single entry here also shows
    // that the refused board number above led to no question.
    QCOMPARE(messages_.questions, QStringList{busflash::ui::kFirmwareQuestion});
    QVERIFY(!window.Busy());
    QCOMPARE(Text(window, "Label11"), QString());
    messages_.answers = {true};
    Click(window, "LbButton5");
    // Catches the text of the step while the job runs; by the end the final result has replaced
    // it.
    QTRY_COMPARE_WITH_TIMEOUT(Text(window, "Label11"), QStringLiteral("Write Firmware"), kRunTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
    QCOMPARE(Text(window, "Label11"), QStringLiteral("Update Done"));
    QCOMPARE(Child<QProgressBar>(window, "GPB")->value(), 100);
    // The box "Read after write" is ticked from the start, so this write did read back, and its
    // file is gone again.
    QCOMPARE(Count_Read_Back_Files(root_), 0);

    Click(window, "CreateBin");
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
    QCOMPARE(Text(window, "Label7"), QString::fromLatin1(busflash::ui::kSentToApplicationText));
    // Once the converter has left its boot-loader the word read there no longer stands for
    // anything, so it is cleared.
    QCOMPARE(Text(window, "LProtectionWord"), QString());
    // Disconnect leaves nothing of the converter it left behind.
    Click(window, "Btn_Disconnect");
    // No wait is needed: with no job running, Disconnect takes effect within the click.
    QCOMPARE(Text(window, "LStatusCOMPort"), QStringLiteral("Disconnect"));
    QVERIFY(!window.Port_Connected());
    QVERIFY(!window.Protection_Ok());
    for (const char* label : {"Label7", "LProtectionWord", "Label11"}) QCOMPARE(Text(window, label), QString());
    QCOMPARE(Text(window, "Label9"), QStringLiteral("---"));
    QCOMPARE(Child<QProgressBar>(window, "GPB")->value(), 0);
    QVERIFY(messages_.errors.isEmpty());

    sim.Stop();
    const busflash::testing::Converter_Report report = sim.Report();
    QCOMPARE(report["firmware_info_written"], std::string("1"));
    // The end address is the start of the firmware area plus the size of the file: 0x8000 + 1000
    // (0x3E8) = 0x83E8.
    QCOMPARE(report["firmware_end"], std::string("0x000083E8"));
    QCOMPARE(report["go_to_application"], std::string("1"));
    QCOMPARE(report["violations"], std::string("0"));
    const std::string header = Read_File(root_ / "project.dump");
    QVERIFY(header.size() >= 16);
    // Little-endian 32-bit words: 250000 is 0x0003D090 and gives 90 D0 03 00, 33333 is 0x8235 and
    // gives 35 82 00 00, 85 gives 55 00 00 00, and the fourth word is zero. The length is passed
    // because the text holds zero bytes, at the first of which the string would otherwise end.
    const std::string expected("\x90\xD0\x03\x00\x35\x82\x00\x00\x55\x00\x00\x00\x00\x00\x00\x00", 16);
    QCOMPARE(header.substr(0, 16), expected);
  }

  // The firmware the window expects is missing: the user is asked for a
  // file, starting in MASTER; Cancel sends nothing, a chosen file is
  // written.
  void manual_missing_firmware_is_asked_for() {
    Simulator sim(root_, {});
    terminal_ = sim.Port();
    const fs::path chosen = root_ / "elsewhere.sim";
    Write_File(chosen, Pattern(700, 0x44));
    std::vector<fs::path> asked_in;
    // Empty stands for Cancel in the file dialog.
    std::optional<fs::path> answer;
    busflash::ui::Window_Services services = Services();
    // The lambda refers to the two variables above, so the test changes the reply between clicks
    // without building a new window. It opens no dialog, which would block the test.
    services.choose_firmware = [&](const fs::path& folder) {
      asked_in.push_back(folder);
      return answer;
    };
    TFMain window({}, services);
    window.show();
    Connect_And_Find(window);
    if (QTest::currentTestFailed()) return;
    Click(window, "LbButton5");
    QVERIFY(!window.Busy());
    // After a Cancel there is no file to write, so the question about writing the firmware must
    // not come up.
    QVERIFY(messages_.questions.isEmpty());
    answer = chosen;
    messages_.answers = {true};
    Click(window, "LbButton5");
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
    QCOMPARE(Text(window, "Label11"), QStringLiteral("Update Done"));
    // Asked once for each click, both times in MASTER: the cancelled attempt changes nothing for
    // the next.
    QCOMPARE(asked_in, (std::vector<fs::path>{master_, master_}));
    messages_.choices = {common::ui::Answer::kNo};
    window.close();
    sim.Stop();
    const busflash::testing::Converter_Report report = sim.Report();
    // 0x8000 + 700 (0x2BC) = 0x82BC, the size of the chosen file and not of another one.
    QCOMPARE(report["firmware_end"], std::string("0x000082BC"));
    QCOMPARE(report["firmware_info_written"], std::string("1"));
  }

  // A failed operation says why: the firmware write that the converter
  // stopped acknowledging names the block and the tries.
  void manual_failure_names_its_cause() {
    // The line is dropped during the firmware write, after the search has succeeded over it.
    Simulator sim(root_, {"--hangup-after", "3"});
    terminal_ = sim.Port();
    Write_File(master_ / common::updater::kManualFirmwareName, Pattern(1000, 0x33));
    TFMain window({}, Services());
    window.show();
    Connect_And_Find(window);
    if (QTest::currentTestFailed()) return;
    messages_.answers = {true};
    Click(window, "LbButton5");
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
    // What follows this beginning is the system's own text for the failure, so it is left out of
    // the comparison.
    QVERIFY2(
        Text(window, "Label11").startsWith("Error in Write Firmware: the firmware write stopped, the port failed: "),
        qPrintable(Text(window, "Label11")));
  }

  // Closing the manual tool while the converter is in its boot-loader asks
  // whether to send it back first.
  void closing_with_the_converter_in_its_boot_loader_asks_data() {
    // The enumeration travels through the table as an int, which Qt's test data can hold without
    // registering a type, and is cast back where it is used.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("sent_back");
    QTest::newRow("Yes") << int(common::ui::Answer::kYes) << true << true;
    QTest::newRow("No") << int(common::ui::Answer::kNo) << true << false;
    QTest::newRow("Cancel") << int(common::ui::Answer::kCancel) << false << false;
  }

  void closing_with_the_converter_in_its_boot_loader_asks() {
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, sent_back);
    Simulator sim(root_, {});
    terminal_ = sim.Port();
    {
      TFMain window({}, Services());
      window.show();
      Connect_And_Find(window);
      if (QTest::currentTestFailed()) return;
      // Questions with a Cancel take their reply from choices, plain Yes or No questions from
      // answers.
      messages_.choices = {static_cast<common::ui::Answer>(answer)};
      window.close();
      QCOMPARE(messages_.questions, QStringList{busflash::ui::kBootLoaderQuestion});
      // With Yes the window first sends the converter back and closes later, so this has to wait.
      // With No and Cancel the expected state may hold at once.
      QTRY_COMPARE_WITH_TIMEOUT(window.isVisible(), !closes, 5000);
      // A short wait and a second look catch a window that would still close after Cancel.
      QTest::qWait(50);
      QCOMPARE(window.isVisible(), !closes);
      QVERIFY(!window.Busy());
    }
    sim.Stop();
    const busflash::testing::Converter_Report report = sim.Report();
    QCOMPARE(report["go_to_application"], std::string(sent_back ? "1" : "0"));
    // The simulator's own state settles it: after Yes it runs its application, otherwise it is
    // still in its boot-loader.
    QCOMPARE(report["state"], std::string(sent_back ? "application" : "boot-loader"));
  }

  // Go to Application sent as the window closes fails when the adapter is
  // gone: the window says so, then closes. A protection word write says so
  // too.
  void failed_protection_writes_and_go_to_application_on_close_are_shown_data() {
    QTest::addColumn<bool>("write_protection_first");
    QTest::newRow("closing") << false;
    QTest::newRow("Write Protection, then closing") << true;
  }

  void failed_protection_writes_and_go_to_application_on_close_are_shown() {
    QFETCH(bool, write_protection_first);
    Simulator sim(root_, {});
    terminal_ = sim.Port();
    TFMain window({}, Services());
    window.show();
    Connect_And_Find(window);
    if (QTest::currentTestFailed()) return;
    // Ends the far side of the terminal while the window still considers itself connected, like an
    // adapter pulled out.
    sim.Stop();
    if (write_protection_first) {
      Click(window, "LbButton4");
      QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
      QCOMPARE(messages_.errors.size(), 1);
      QVERIFY2(messages_.errors[0].startsWith("the protection word write stopped, the port failed: "),
               qPrintable(messages_.errors[0]));
      // Cleared so that the count below covers the closing alone.
      messages_.errors.clear();
    }
    messages_.choices = {common::ui::Answer::kYes};
    window.close();
    // A failed send must not hold the window open: the user is told, and the window closes all the
    // same.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
    QCOMPARE(messages_.errors.size(), 1);
    QVERIFY2(messages_.errors[0].contains("(Error: "), qPrintable(messages_.errors[0]));
  }

  // A search starts at the rate last found on the port: the second search
  // tries no other rate.
  void a_search_starts_where_the_converter_was_found() {
    Simulator sim(root_, {"--can-rate", "125000"});
    terminal_ = sim.Port();
    busflash::ui::Window_Services services = Services();
    // The remembered rates go to a file in the temporary folder, which does not exist yet, so the
    // first search starts without a remembered rate.
    services.memory = std::make_shared<const busflash::Bit_Rate_Memory>(root_ / "state" / "bit-rates");
    TFMain window({}, services);
    window.show();
    Click(window, "Btn_Connect");
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
    // The simulator's log keeps growing, so the test notes its length and looks in each round just
    // at what was added since.
    std::size_t searched_from = sim.Log().size();
    // The first search goes through the list from 20000, so its log names that rate. The second
    // starts at 125000 and finds the converter there, so 20000 does not turn up again.
    for (const bool remembered : {false, true}) {
      Click(window, "BtnSearchDevice");
      QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
      QCOMPARE(Text(window, "Label7"), QStringLiteral("Device Found (@ 125 Kbit/s)"));
      const std::string log = sim.Log().substr(searched_from);
      QCOMPARE(log.find("(20000 bit/s)") == std::string::npos, remembered);
      searched_from = sim.Log().size();
    }
    // The rate is stored under the name of the port, in bit/s and not as a list index.
    QCOMPARE(services.memory->Recall(terminal_), std::optional<std::uint32_t>(125000));
    messages_.choices = {common::ui::Answer::kNo};
  }

  void connect_reports_a_port_that_does_not_open() {
    // The folder was created empty for this test, so nothing can exist under this name.
    terminal_ = (root_ / "no-such-port").string();
    TFMain window({}, Services());
    window.show();
    Click(window, "Btn_Connect");
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
    QCOMPARE(Text(window, "LStatusCOMPort"), QStringLiteral("Error!!"));
    QVERIFY(!window.Port_Connected());
    // The search on a port that did not open shows the port's error.
    Click(window, "BtnSearchDevice");
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
    QCOMPARE(messages_.errors.size(), 1);
    // The message is the error of the attempted write, not the text about a missing connection:
    // after a Connect that failed, the search is still tried.
    QVERIFY2(messages_.errors[0].startsWith("Write error (Error: "), qPrintable(messages_.errors[0]));
  }

  // The manual tool asks before it stops a transfer; No keeps it running,
  // Yes stops it after the request under way and then closes.
  void closing_the_manual_tool_during_a_transfer_asks() {
    Simulator sim(root_, {});
    terminal_ = sim.Port();
    TFMain window({}, Services());
    Start_A_Long_Firmware_Write(window);
    if (QTest::currentTestFailed()) return;
    messages_.answers = {false};
    // The refused close leaves the transfer as it is; the wait below gives it the chance to stop
    // by mistake.
    QVERIFY(!window.close());
    // The first entry is from starting the write, the second from closing.
    QCOMPARE(messages_.questions, (QStringList{busflash::ui::kFirmwareQuestion, busflash::ui::kUpdateRunningQuestion}));
    QTest::qWait(100);
    QVERIFY(window.isVisible());
    QVERIFY(window.Busy());
    messages_.answers = {true};
    // Even after a Yes this close is refused. The window waits for the job to end and then closes
    // by itself, which the next line waits for.
    QVERIFY(!window.close());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
    QVERIFY(!window.Busy());
    QVERIFY(messages_.errors.isEmpty());
    sim.Stop();
    // Stopped between two requests: the converter saw no broken one.
    QCOMPARE(sim.Report()["violations"], std::string("0"));
    // Nothing was sent after the stop, so the converter stays where the transfer left it.
    QCOMPARE(sim.Report()["state"], std::string("boot-loader"));
  }

  // Disconnect during a transfer stops it in order, and the tool says what
  // it left behind.
  void disconnecting_during_a_transfer_says_the_converter_is_left_in_its_boot_loader() {
    Simulator sim(root_, {});
    terminal_ = sim.Port();
    TFMain window({}, Services());
    Start_A_Long_Firmware_Write(window);
    if (QTest::currentTestFailed()) return;
    // Disconnect asks nothing, unlike closing the window: the transfer stops without a reply being
    // prepared.
    Click(window, "Btn_Disconnect");
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), 5000);
    QCOMPARE(Text(window, "LStatusCOMPort"), QStringLiteral("Disconnect"));
    const QString said = Text(window, "Label11");
    QVERIFY2(said.startsWith("Error in Write Firmware: the firmware write was stopped; the converter is left in its "
                             "boot-loader with its firmware incomplete: run the update again, or send it back to its "
                             "application with: busflash-cli go-to-application ") &&
                 said.endsWith(QString::fromStdString(terminal_) + " 8"),
             qPrintable(said));
    QVERIFY(messages_.errors.isEmpty());
    // The converter is still in its boot-loader, so closing asks about it even after Disconnect.
    messages_.choices = {common::ui::Answer::kNo};
    window.close();
  }

  // The automatic window is the configurator's update. Closing it during a
  // search ends the update at once, without a question: nothing was
  // written. During a transfer it asks first: No goes on; Yes stops after
  // the request under way, with the converter left in its boot-loader. The
  // window lets go of the port either way.
  void closing_the_automatic_window_data() {
    // row and shows name a label and the text it must have before the window is closed; asks tells
    // whether closing puts a question.
    QTest::addColumn<QStringList>("sim_options");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("shows");
    QTest::addColumn<bool>("asks");
    QTest::newRow("during a search") << QStringList{"--absent"} << "0"
                                     << "LInit"
                                     << "Waiting..." << false;
    QTest::newRow("during a transfer") << QStringList{} << "8"
                                       << "LFirm"
                                       << "Write in Progress..." << true;
  }

  void closing_the_automatic_window() {
    QFETCH(QStringList, sim_options);
    QFETCH(QString, baud);
    QFETCH(QString, row);
    QFETCH(QString, shows);
    QFETCH(bool, asks);
    // Replaces the 1000 bytes from init() so that the transfer is still running when the window is
    // closed.
    Write_File(firmware_, Pattern(64 * 1024, 0x11));
    std::vector<std::string> options;
    for (const QString& option : sim_options) options.push_back(option.toStdString());
    Simulator sim(root_, options);
    terminal_ = sim.Port();
    // Real pauses: a search attempt sleeps for seconds.
    busflash::ui::Window_Services services = Services();
    // With the scaled pauses a sleep could run out by itself within the limit below. At full
    // length, closing in time shows that the sleep was cut short.
    services.timing = busflash::Session_Timing{};
    const std::string baud_text = baud.toStdString();
    TFMain window(Arguments(baud_text.c_str(), "FW", "FR", "PW", "PR"), services);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.Busy(), kRunTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(Text(window, row.toLatin1().constData()), shows, kRunTimeoutMs);
    if (baud == "0") {
      // "Waiting..." is in the row from the start, so this text on the bar is what proves that the
      // search is under way.
      QTRY_VERIFY_WITH_TIMEOUT(Child<QProgressBar>(window, "ProgressBar1")->text().startsWith("Searching 20000 bit/s"),
                               kRunTimeoutMs);
    }
    if (asks) {
      messages_.answers = {false};
      QVERIFY(!window.close());
      QCOMPARE(messages_.questions, QStringList{busflash::ui::kUpdateRunningQuestion});
      QTest::qWait(100);
      QVERIFY(window.isVisible());
      QVERIFY(window.Busy());
      messages_.answers = {true};
    }
    // Refused in both rows: the job has to end first, and the window then closes by itself.
    QVERIFY(!window.close());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 2000);
    // During a transfer the question came twice, once for the No and once for the Yes.
    QCOMPARE(messages_.questions.size(), asks ? 2 : 0);
    QVERIFY(messages_.errors.isEmpty());
    QVERIFY(!window.Busy());
    // The configurator hears that the update was cut short.
    QCOMPARE(window.Exit_Code(), 130);
    // Looked for while the window object still exists, so it is the stop that released the port
    // and not the destructor.
    QTRY_VERIFY_WITH_TIMEOUT(sim.Log().find("LINK: port closed") != std::string::npos, 5000);
    sim.Stop();
    QCOMPARE(sim.Report().Wrote("project"), false);
    if (asks) {
      QCOMPARE(sim.Report()["violations"], std::string("0"));
      QCOMPARE(sim.Report()["state"], std::string("boot-loader"));
    }
  }

  // A search shows which bit rate it tries and how many remain.
  void a_manual_search_names_the_bit_rate_it_tries() {
    // A converter at 50000 does not answer at 20000, so the search has to go past its first rate
    // and the text for that try can be seen.
    Simulator sim(root_, {"--can-rate", "50000"});
    terminal_ = sim.Port();
    TFMain window({}, Services());
    window.show();
    Click(window, "Btn_Connect");
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
    Click(window, "BtnSearchDevice");
    // The text stands only while that rate is being tried; the macro looks again and again until
    // it has seen it.
    QTRY_COMPARE_WITH_TIMEOUT(Text(window, "Label7"), QStringLiteral("Searching... 20000 bit/s (8 more)"),
                              kRunTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), kRunTimeoutMs);
    QCOMPARE(Text(window, "Label7"), QStringLiteral("Device Found (@ 50 Kbit/s)"));
  }
};

// Supplies main() with a QApplication and runs the slots above. The class is declared in a source
// file, so the code moc generates for it is included below.
QTEST_MAIN(Main_Window_Test)
#include "main_window_test.moc"
