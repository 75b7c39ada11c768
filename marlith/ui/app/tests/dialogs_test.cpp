// The dialogs on their own: New with its errors, the options' enable rules,
// language pages and flags, and a language change re-captioning every open
// window.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "marlith/ui/app/boot_dialog.h"
#include "marlith/ui/app/clickable_label.h"
#include "marlith/ui/app/new_project.h"
#include "marlith/ui/app/open_conf.h"
#include "marlith/ui/app/soft_options.h"
#include "marlith/ui/editors/bytes_swap_window.h"
#include "marlith/ui/editors/frame_table_window.h"
#include "marlith/ui/editors/par_gen_window.h"
#include "marlith/workspace/configurations.h"
#include "test_support.h"

using namespace marlith;
using namespace marlith::ui;
using namespace marlith::ui::testing;

// Drives the dialogs of a main window built on a fresh workspace, finding each control by its
// object name. Tests put language files, settings or texts in place before the dialog is shown,
// then compare what the controls show, which messages and questions the workspace recorded and
// what reached its state. QTest runs init and cleanup around every test function and every data
// row, so rows share nothing through the two members. Answers to a question must be queued before
// the click that asks it.
class Dialogs_Test : public QObject {
  Q_OBJECT

 private:
  // The window is built from the workspace and has to go first. Members are destroyed in reverse
  // order, so this order of declaration gives the same result as cleanup.
  std::unique_ptr<Workspace> workspace_;
  std::unique_ptr<TFMarlithFirmWare> window_;

  // Two digits make the order by name the order by number: 13 files are Lang00 to Lang12. The
  // paging test works out the name it expects from that. The list needs the files only to exist.
  void Write_Languages(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
      Write_Text_File(workspace_->state.Dir_Language / ("Lang" + number + ".lng"), "");
    }
  }

  // Slots count from 0 here and in LangClick, the object names from 1: slot 0 is L_L1 and slot 5
  // is L_L6.
  QLabel* Slot_Name(int slot) {
    return Child<QLabel>(window_->Soft_Options(), ("L_L" + std::to_string(slot + 1)).c_str());
  }
  // The flag beside the name, with the same shift by one. It is hidden on its own when no picture
  // is found, while the name stays.
  QLabel* Slot_Picture(int slot) {
    return Child<QLabel>(window_->Soft_Options(), ("I_L" + std::to_string(slot + 1)).c_str());
  }

 private slots:
  void init() {
    workspace_ = std::make_unique<Workspace>();
    workspace_->Start();
    window_ = workspace_->Main_Window();
  }

  void cleanup() {
    // The window goes before the workspace it was made from.
    window_.reset();
    workspace_.reset();
  }

  // Every refusal says why: which character, which reserved name.
  void New_Refuses_Bad_Names_And_Stays_Open_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // Ends in a line break so that each row can append its reason as the second line. The blank
    // message writes "Project" with a capital, and the comparison is exact, so it cannot be built
    // from this one.
    const QString invalid = QStringLiteral("Error! Name project is not valid\n");
    const QString blank = QStringLiteral("Error! Name Project is not valid\nThe name is empty or made of blanks only.");
    QTest::newRow("empty") << "" << blank;
    QTest::newRow("three blanks") << "   " << blank;
    QTest::newRow("slash") << "Line4/B" << invalid + "The name may not hold the character \"/\".";
    QTest::newRow("backslash") << "a\\b" << invalid + "The name may not hold the character \"\\\".";
    // Refused only because the test body creates a directory of this name before the dialog opens.
    QTest::newRow("existing") << "Existing"
                              << "Error! Name project is not valid because directory already exists";
    QTest::newRow("dot") << "." << invalid + "\".\" is a reserved name.";
    QTest::newRow("dot dot") << ".." << invalid + "\"..\" is a reserved name.";
  }

  void New_Refuses_Bad_Names_And_Stays_Open() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    // Made for every row, not just for "existing", so that the last check has one known entry to
    // compare with.
    std::filesystem::create_directories(workspace_->state.Dir_Projects / "Existing");
    TFNew_Project& dialog = window_->New_Project();
    dialog.show();
    auto* edit = Child<QLineEdit>(dialog, "E_New_Proj");
    edit->setText(name);
    // Enter in the box and the OK button do the same, once each.
    QTest::keyClick(edit, Qt::Key_Return);
    Child<QPushButton>(dialog, "Btn_OK")->click();
    // One message for Enter and one for the click. If Enter also set off the OK button, there
    // would be three.
    QCOMPARE(workspace_->messages.errors, (QStringList{message, message}));
    QVERIFY(dialog.isVisible());
    QCOMPARE(edit->text(), name);
    QVERIFY(!Is_Active(workspace_->state));
    // An empty directory is enough to be listed, so a directory left behind by a refused name
    // would show up here beside "Existing".
    QCOMPARE(Load_Existing_Configuration(workspace_->state.Dir_Projects), std::vector<std::string>{"Existing"});
  }

  void New_Starts_Empty_At_Every_Showing() {
    TFNew_Project& dialog = window_->New_Project();
    dialog.show();
    Child<QLineEdit>(dialog, "E_New_Proj")->setText(QStringLiteral("left over"));
    // The same dialog object is shown twice, so the box would keep its text unless showing clears
    // it.
    dialog.hide();
    dialog.show();
    QCOMPARE(Child<QLineEdit>(dialog, "E_New_Proj")->text(), QString());
  }

  void Options_Enable_Rules_data() {
    QTest::addColumn<bool>("internet");
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("update_enabled");
    QTest::addColumn<bool>("check_enabled");
    // The update box is enabled by internet access alone, the check button by internet access and
    // update together. A stored tick is kept while offline: the box is disabled but still checked.
    QTest::newRow("offline, update ticked") << false << true << false << false;
    QTest::newRow("offline") << false << false << false << false;
    QTest::newRow("online, no update") << true << false << true << false;
    QTest::newRow("online, update") << true << true << true << true;
  }

  void Options_Enable_Rules() {
    QFETCH(bool, internet);
    QFETCH(bool, update);
    QFETCH(bool, update_enabled);
    QFETCH(bool, check_enabled);
    // The state is filled before show(), so that the boxes are compared with these values and not
    // with the defaults of a new workspace.
    workspace_->state.Enable_Internet = internet;
    workspace_->state.Enable_Update = update;
    TFSoftOptions& options = window_->Soft_Options();
    options.show();
    auto* cb_update = Child<QCheckBox>(options, "CB_Update");
    QCOMPARE(cb_update->isEnabled(), update_enabled);
    QCOMPARE(cb_update->isChecked(), update);
    QCOMPARE(Child<QPushButton>(options, "Btn_Check_Update")->isEnabled(), check_enabled);
    QVERIFY(!Child<QLabel>(options, "LL_Check_Update")->isVisible());
    QCOMPARE(Child<QTabWidget>(options, "PageControl")->currentIndex(), 0);
  }

  void Options_Ok_Stores_The_Five_Settings() {
    TFSoftOptions& options = window_->Soft_Options();
    options.show();
    Child<QCheckBox>(options, "CB_En_Con")->setChecked(true);
    Child<QCheckBox>(options, "CB_Soft_Set_Jump_Table")->setChecked(true);
    Child<QCheckBox>(options, "CB_DoubleClick_Auto_Size")->setChecked(true);
    // Three boxes were ticked; the update box and the language were left alone. OK has to store
    // the three and leave the other two at the values of a new workspace, false and English.
    Child<QPushButton>(options, "Btn_OK")->click();
    const Workspace_State& state = workspace_->state;
    QVERIFY(state.Enable_Internet);
    QVERIFY(!state.Enable_Update);
    QVERIFY(state.Enable_Jump_Field_Tables);
    QVERIFY(state.Double_Click_Auto_Size);
    QCOMPARE(state.Selected_Language, std::string("English"));
  }

  void Language_Pages_Of_Six_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("prev");
    QTest::addColumn<bool>("next");
    // Page 1 of 0 pages is not the last page, so Next stays (and does nothing).
    QTest::newRow("none") << 0 << 1 << "Page 1 / 0" << 0 << false << true;
    QTest::newRow("six") << 6 << 1 << "Page 1 / 1" << 6 << false << false;
    // The number of pages is files / 6 rounded up, and a page shows what is left, at most 6. For 7
    // files that is 2 pages, with 7 - 6 = 1 name on the second; for 13 files page 2 is still full
    // and both buttons show.
    QTest::newRow("seven, page 1") << 7 << 1 << "Page 1 / 2" << 6 << false << true;
    QTest::newRow("seven, page 2") << 7 << 2 << "Page 2 / 2" << 1 << true << false;
    QTest::newRow("thirteen, page 2") << 13 << 2 << "Page 2 / 3" << 6 << true << true;
  }

  void Language_Pages_Of_Six() {
    QFETCH(int, files);
    QFETCH(int, page);
    QFETCH(QString, label);
    QFETCH(int, shown);
    QFETCH(bool, prev);
    QFETCH(bool, next);
    Write_Languages(files);
    TFSoftOptions& options = window_->Soft_Options();
    options.show();
    // The dialog opens on page 1, so page 2 takes one click.
    for (int i = 1; i < page; ++i) Child<QPushButton>(options, "Btn_Next")->click();
    QCOMPARE(options.Show_Page(), page);
    QCOMPARE(Child<QLabel>(options, "L_Page_Lang")->text(), label);
    QCOMPARE(Child<QPushButton>(options, "Btn_Prev")->isVisible(), prev);
    QCOMPARE(Child<QPushButton>(options, "Btn_Next")->isVisible(), next);
    // All six slots are checked, the unused ones too: on page 2 of 7 files slot 0 is visible and
    // slots 1 to 5 must be hidden.
    for (int slot = 0; slot < 6; ++slot) QCOMPARE(Slot_Name(slot)->isVisible(), slot < shown);
    // The first name on a page has the number (page - 1) * 6, padded to two digits: page 2 starts
    // with Lang06. Without files there is no name to compare.
    if (shown > 0) QCOMPARE(Slot_Name(0)->text(), QStringLiteral("Lang%1").arg((page - 1) * 6, 2, 10, QLatin1Char('0')));
    // Showing again starts from page 1.
    options.hide();
    options.show();
    QCOMPARE(options.Show_Page(), 1);
  }

  void Flags_Fall_Back_To_The_Default_Flag() {
    Write_Languages(2);
    QImage red(30, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    // A language's flag is the .bmp with the same base name as its .lng file. Lang01 gets none,
    // and there is no default flag yet either.
    QVERIFY(red.save(QString::fromStdString((workspace_->state.Dir_Language / "Lang00.bmp").string()), "BMP"));
    TFSoftOptions& options = window_->Soft_Options();
    options.show();
    QVERIFY(Slot_Picture(0)->isVisible());
    // Neither an own flag nor a default one exists, so only the picture is hidden; the language
    // can still be picked by its name.
    QVERIFY(!Slot_Picture(1)->isVisible());
    QVERIFY(Slot_Name(1)->isVisible());
    QVERIFY(red.save(QString::fromStdString((workspace_->state.Dir_Language / "DefaultFlag.bmp").string()), "BMP"));
    // The default flag was written while the dialog was open. Hiding and showing it makes it look
    // for the pictures again.
    options.hide();
    options.show();
    QVERIFY(Slot_Picture(1)->isVisible());
  }

  void Language_Change_Recaptions_Every_Window() {
    // The file starts with a UTF-8 byte order mark and has CRLF line ends, and STR0015 on the
    // first line must still be read. The ¶ signs enclose a text whose outer blanks count: STR0304
    // keeps the blank after its colon, and the language name is put behind it.
    Write_Text_File(workspace_->state.Dir_Language / "Deutsch.lng",
                    "\xEF\xBB\xBFSTR0015 = Neue Konfiguration\r\nSTR0100 = Neue Konfiguration anlegen\r\n"
                    "STR0200 = Konfiguration öffnen\r\nSTR0300 = Einstellungen\r\n"
                    "STR0304 = ¶Gewählte Sprache : ¶\r\nSTR0400 = Kommunikation\r\n"
                    "STR1700 = Empfangsrahmen\r\nSTR1800 = Senderahmen\r\nSTR1900 = Byte-Tausch\r\n");
    window_->show();
    // Some windows are open during the change and others, such as Open_Conf and Bytes_SWAP, are
    // never shown. The checks below cover both kinds.
    window_->New_Project().show();
    window_->Par_Gen().show();
    window_->Receive_CAN().show();
    TFSoftOptions& options = window_->Soft_Options();
    options.show();
    workspace_->messages.answers = {true};
    // Slot 0 is Deutsch, the one language file in the directory. The answer queued above is used
    // up by the question this click asks.
    options.LangClick(0);

    QCOMPARE(workspace_->messages.questions,
             QStringList{QStringLiteral("Do you want to change the Language from English to Deutsch?")});
    QCOMPARE(Child<QPushButton>(*window_, "Btn_New")->text(), QStringLiteral("Neue Konfiguration"));
    QCOMPARE(window_->New_Project().windowTitle(), QStringLiteral("Neue Konfiguration anlegen"));
    QCOMPARE(window_->Open_Conf().windowTitle(), QStringLiteral("Konfiguration öffnen"));
    QCOMPARE(options.windowTitle(), QStringLiteral("Einstellungen"));
    QCOMPARE(Child<QLabel>(options, "L_Sel_Lang")->text(), QStringLiteral("Gewählte Sprache : Deutsch"));
    QCOMPARE(window_->Par_Gen().windowTitle(), QStringLiteral("Kommunikation"));
    QCOMPARE(window_->Receive_CAN().windowTitle(), QStringLiteral("Empfangsrahmen"));
    QCOMPARE(window_->Transmit_CAN().windowTitle(), QStringLiteral("Senderahmen"));
    QCOMPARE(window_->Bytes_SWAP().windowTitle(), QStringLiteral("Byte-Tausch"));
    // The setting itself changes only on OK.
    QCOMPARE(workspace_->state.Selected_Language, std::string("English"));
    // The dialog tracks the language in use apart from the stored setting: after the click it is
    // Deutsch while the state still says English, and OK brings the two together.
    QCOMPARE(options.Language_In_Use(), std::string("Deutsch"));
    Child<QPushButton>(options, "Btn_OK")->click();
    QCOMPARE(workspace_->state.Selected_Language, std::string("Deutsch"));
  }

  void Language_Question_Answered_No_Changes_Nothing() {
    Write_Text_File(workspace_->state.Dir_Language / "Deutsch.lng", "STR0015 = Neue Konfiguration\r\n");
    TFSoftOptions& options = window_->Soft_Options();
    options.show();
    workspace_->messages.answers = {false};
    options.LangClick(0);
    // Makes sure that the question was asked and refused; an ignored click would leave the
    // captions unchanged as well.
    QCOMPARE(workspace_->messages.questions.size(), 1);
    QCOMPARE(Child<QPushButton>(*window_, "Btn_New")->text(), QStringLiteral("New Configuration"));
    QCOMPARE(options.Language_In_Use(), std::string("English"));
  }

  void Configuration_Labels_Are_Plain_Text() {
    // The returned optional holds a value only on failure. The name looks like markup on purpose:
    // a QLabel left to detect the format itself would take it for rich text and show "bold"
    // without the tag.
    QVERIFY(!Create_Configuration(workspace_->state, "<b>bold").has_value());
    // The configuration was created past the window, so its labels have to be refreshed by hand.
    window_->Set_Lang();
    auto* label = Child<QLabel>(*window_, "L_Name_Conf_L2");
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QStringLiteral("<b>bold"));
  }

  void Update_Dialog_Lists_Ports_With_Their_Description() {
    // Built here instead of taken from window_->Boot(), so that the port list is a fixed one and
    // not that of the machine running the test. The main window is passed as parent and deletes
    // the dialog in cleanup.
    auto* boot = new TFBoot(
        workspace_->Context(),
        [] {
          // Two serial ports and one CAN interface give 2 + 2 + 1 = 5 entries, because each serial
          // port is listed twice. The second port has no description, so its entry must show no
          // empty brackets.
          return common::serial::Port_Choices({{"/dev/ttyUSB0", "ttyUSB0", "USB-CAN adapter", ""}, {"/dev/ttyS0", "ttyS0", "", ""}},
                                              {{"can0", "gs_usb"}});
        },
        nullptr, nullptr, window_.get());
    boot->show();
    auto* ports = Child<QComboBox>(*boot, "CB_CAN_COM_Port");
    // The adapter's ports first, as always, then the same ports for slcan
    // adapters, then the SocketCAN interfaces.
    QCOMPARE(ports->count(), 5);
    QCOMPARE(ports->itemText(0), QStringLiteral("ttyUSB0  (USB-CAN adapter)"));
    // The item's data holds the bare port name, without the description that the text adds for the
    // reader.
    QCOMPARE(ports->itemData(0).toString(), QStringLiteral("ttyUSB0"));
    QCOMPARE(ports->itemText(1), QStringLiteral("ttyS0"));
    QCOMPARE(ports->itemData(2).toString(), QStringLiteral("slcan:ttyUSB0"));
    QCOMPARE(ports->itemText(4), QStringLiteral("can:can0  (gs_usb)"));
    QCOMPARE(ports->itemData(4).toString(), QStringLiteral("can:can0"));
    QCOMPARE(ports->currentIndex(), 0);
    QVERIFY(ports->isEditable());
    // The four strips and the firmware file's strip.
    QCOMPARE(boot->size(), QSize(449, 348));
    QCOMPARE(Child<QComboBox>(*boot, "CB_CAN_Baudrate")->count(), 12);
  }

  // Every text of the update dialog comes from the text table; the
  // bit-rate entries keep their positions, which are what the updater gets.
  void Update_Dialog_Texts_Come_From_The_Table() {
    // The texts are set in the table directly, without a language file, and before the dialog is
    // shown.
    workspace_->texts.Set(1641, "Port des Adapters");
    workspace_->texts.Set(1642, "CAN-Bitrate");
    workspace_->texts.Set(1643, "Bitrate suchen");
    workspace_->texts.Set(1627, "Portliste aktualisieren");
    workspace_->texts.Set(540, "Firmware-Datei");
    workspace_->texts.Set(541, "Auswählen...");
    TFBoot& boot = window_->Boot();
    boot.show();
    QCOMPARE(Child<QLabel>(boot, "L_CAN_COM")->text(), QStringLiteral("Port des Adapters"));
    QCOMPARE(Child<QLabel>(boot, "L_CAN_Baudrate")->text(), QStringLiteral("CAN-Bitrate"));
    QCOMPARE(Child<QPushButton>(boot, "Btn_CAN_COM_List")->toolTip(), QStringLiteral("Portliste aktualisieren"));
    QCOMPARE(Child<QLabel>(boot, "L_Firmware_File")->text(), QStringLiteral("Firmware-Datei"));
    QCOMPARE(Child<QPushButton>(boot, "Btn_Firmware_File")->text(), QStringLiteral("Auswählen..."));
    auto* rates = Child<QComboBox>(boot, "CB_CAN_Baudrate");
    QCOMPARE(rates->count(), 12);
    // Only entry 0 is a text from the table. The last of the 12 entries, index 11, must still be
    // the number 1000000, which shows that the translated entry has not shifted the others.
    QCOMPARE(rates->itemText(0), QStringLiteral("Bitrate suchen"));
    QCOMPARE(rates->itemText(11), QStringLiteral("1000000"));
    boot.hide();
  }
};

// Supplies main() with a QApplication, which must exist before any widget. The .moc include below
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(Dialogs_Test)
#include "dialogs_test.moc"
