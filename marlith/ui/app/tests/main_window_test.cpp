// The main window's workflow: the step guard, New and Open, the update step
// with the updater's arguments, the GSD step, the options and closing.
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTime>
#include <cstdlib>

#include "common/ui/elided_label.h"
#include "marlith/generators/bin_image.h"
#include "marlith/model/communication_parameters.h"
#include "marlith/model/frame_lists.h"
#include "marlith/ui/app/boot_dialog.h"
#include "marlith/ui/app/new_project.h"
#include "marlith/ui/app/open_conf.h"
#include "marlith/ui/app/soft_options.h"
#include "marlith/ui/editors/frame_table_window.h"
#include "marlith/workspace/configurations.h"
#include "test_support.h"

using namespace marlith;
using namespace marlith::ui;
using namespace marlith::ui::testing;

// Drives the real main window with simulated clicks and checks what the user would see and what
// reaches the disk and the updater. Before each test, init builds a fresh workspace, a recording
// starter in place of the updater process, and a window whose file dialogs and port list are
// answered from the fields below. A test prepares files or state, sets up a When_Modal callback
// for the dialog it expects, and only then clicks, because the dialog is worked inside that click.
// Afterwards it looks at labels, recorded messages, starter calls and files. The window refers to
// the workspace, so it has to be destroyed first.
class Main_Window_Test : public QObject {
  Q_OBJECT

 private:
  // Holds the state, texts and messages that the window works on. It is declared before window_,
  // so that implicit destruction, which runs in reverse order, also ends the window first.
  std::unique_ptr<Workspace> workspace_;
  // Shared with the window through App_Services. A test can therefore set the outcome before a
  // run, end a run by hand, and read the recorded calls afterwards.
  std::shared_ptr<Recording_Starter> starter_;
  // The port callback reads this member at each call, so a test that changes it affects the next
  // opening of the update dialog without a new window.
  std::vector<common::serial::Port_Choice> ports_;
  QString save_answer_;
  // Each call of the save dialog appends two entries, the suggested path and the filter. One
  // question asked therefore gives size 2, and an empty list proves that no dialog was opened.
  QStringList save_questions_;
  QString open_answer_;
  // Each call of the open dialog appends three entries: caption, folder and filter.
  QStringList open_questions_;
  // Read only in Open_Window. A test that wants another wait has to set it and then open the
  // window again.
  std::chrono::milliseconds services_updater_wait_ = kUpdaterWaitBound;
  std::unique_ptr<TFMarlithFirmWare> window_;

  // Opens a window on the present workspace with all outside services replaced. It may be called
  // again within a test. The new window is then built before the assignment destroys the old one,
  // so a test that imitates a restart resets window_ itself first.
  void Open_Window() {
    App_Services services;
    services.starter = starter_;
    services.list_ports = [this] { return ports_; };
    services.ask_save_file = [this](QWidget*, const QString& folder, const QString& filter) {
      save_questions_ << folder << filter;
      return save_answer_;
    };
    services.ask_open_file = [this](QWidget*, const QString& caption, const QString& folder, const QString& filter) {
      open_questions_ << caption << folder << filter;
      return open_answer_;
    };
    // Nothing listens there; no test here lets the version timer fire.
    services.version_url = QUrl(QStringLiteral("http://127.0.0.1:9/"));
    services.updater_wait = services_updater_wait_;
    window_ = std::make_unique<TFMarlithFirmWare>(workspace_->Context(), services, workspace_->startup);
    window_->show();
  }

  QPushButton* Button(const char* name) { return Child<QPushButton>(*window_, name); }
  // What a label says; for one that cuts a long text, the whole of it.
  QString Label(const char* name) {
    // Elided_Label is tried first because its visible text may be cut to the width of the window.
    // Comparing that would make a test depend on the font and on the length of the temporary
    // folder.
    auto* label = Child<QLabel>(*window_, name);
    if (auto* elided = dynamic_cast<common::ui::Elided_Label*>(label)) return elided->Full_Text();
    return label->text();
  }

  // Creates a configuration without going through the New dialog. The state changes behind the
  // window's back, so Set_Lang is called to make the labels follow. A failed QVERIFY leaves only
  // this helper, and the calling test goes on with the failure recorded.
  void Make_Active(const std::string& name) {
    QVERIFY(!Create_Configuration(workspace_->state, name).has_value());
    window_->Set_Lang();
  }

  // Clicks Update in the update dialog with its present choices.
  void Run_Update() {
    // The dialog stays open after Update has been clicked, so the callback closes it with reject.
    // The click on Btn_CreateBin returns only after that, which is why seen can be checked right
    // behind it.
    When_Modal<TFBoot> update([](TFBoot& dialog) {
      Child<QPushButton>(dialog, "Btn_Update")->click();
      dialog.reject();
    });
    Button("Btn_CreateBin")->click();
    QVERIFY(update.seen);
  }

  // Writes a parameter file with default values except for the station number. The update and GSD
  // steps refuse a configuration without this file. A second call with another station changes the
  // saved parameters under an image that has already been built.
  void Save_Parameters(const std::string& station = "7") {
    Communication_Parameters params;
    params.PROFIBUS_ID_Device = station;
    QVERIFY(Write_Communication_Parameters(workspace_->state.File_ParGen, params).ok());
  }

 private slots:
  // Qt Test runs this before each test function, and before each row of a data-driven one, so rows
  // never see each other's files. The workspace is started first because the window takes its
  // startup result, and the starter has to exist before Open_Window hands it over.
  void init() {
    workspace_ = std::make_unique<Workspace>();
    workspace_->Start();
    starter_ = std::make_shared<Recording_Starter>();
    // In the first and third entries the label differs from the port argument, so a test can tell
    // which of the two reached the updater. Tests pick by position: 0 is ttyUSB0, 1 is ttyS0 and 2
    // is can:can0.
    ports_ = {{"ttyUSB0", "ttyUSB0  (USB-CAN adapter)"}, {"ttyS0", "ttyS0"}, {"can:can0", "can:can0  (gs_usb)"}};
    save_answer_.clear();
    save_questions_.clear();
    open_answer_.clear();
    open_questions_.clear();
    services_updater_wait_ = kUpdaterWaitBound;
    // The firmware image the update sends; a test that wants it missing
    // removes it.
    Write_Text_File(workspace_->state.Dir_Master / "sim52830.sim", "firmware");
    Open_Window();
  }

  // Runs after each test or data row, also after a failed one. The window goes first because it
  // was built on the workspace's context.
  void cleanup() {
    window_.reset();
    workspace_.reset();
  }

  // Clicks the six steps that need an active configuration. The messages are cleared before each
  // click, so each step must report the error exactly once by itself. The watcher takes any
  // QDialog, whatever its class, and at the end it must have seen none.
  void Steps_Without_A_Configuration_Say_The_Project_Is_Not_Valid() {
    QCOMPARE(Label("L_Name_Conf"), workspace_->Text(text::kNoConfiguration));
    QCOMPARE(Label("L_Name_Conf_L2"), workspace_->Text(text::kNoConfigurationHint));
    When_Modal<QDialog> any_window([](QDialog& dialog) { dialog.reject(); });
    for (const char* name :
         {"Btn_Prm_Gen", "Btn_CAN_Rec_Frame", "Btn_CAN_Send_Frame", "Btn_PROFIBUS_GSD", "Btn_DBC", "Btn_CreateBin"}) {
      workspace_->messages.Clear();
      Button(name)->click();
      QCOMPARE(workspace_->messages.errors, QStringList{workspace_->Text(text::kProjectNotValid)});
    }
    QVERIFY(!any_window.seen);
    QVERIFY(starter_->calls.empty());
    QVERIFY(save_questions_.isEmpty());
  }

  void New_Configuration_Becomes_Active() {
    When_Modal<TFNew_Project> fill([](TFNew_Project& dialog) {
      Child<QLineEdit>(dialog, "E_New_Proj")->setText(QStringLiteral("Line A"));
      // Return in the name field confirms the dialog, so the OK button is not needed here.
      QTest::keyClick(Child<QLineEdit>(dialog, "E_New_Proj"), Qt::Key_Return);
    });
    Button("Btn_New")->click();
    QVERIFY(fill.seen);
    QVERIFY(workspace_->messages.errors.isEmpty());
    QCOMPARE(Label("L_Name_Conf"), workspace_->Text(text::kOpenedConfiguration));
    QCOMPARE(Label("L_Name_Conf_L2"), QStringLiteral("Line A"));
    // Creating a configuration also creates its bin folder, where the update step later stores
    // bank1.bin.
    QVERIFY(std::filesystem::is_directory(workspace_->state.Dir_Projects / "Line A" / "bin"));
  }

  // A name is typed before Cancel, so the test would notice if the dialog's text were used
  // although it was cancelled.
  void New_Configuration_Cancelled_Changes_Nothing() {
    When_Modal<TFNew_Project> cancel([](TFNew_Project& dialog) {
      Child<QLineEdit>(dialog, "E_New_Proj")->setText(QStringLiteral("Unwanted"));
      Child<QPushButton>(dialog, "Btn_Cancel")->click();
    });
    Button("Btn_New")->click();
    QVERIFY(cancel.seen);
    QCOMPARE(Label("L_Name_Conf"), workspace_->Text(text::kNoConfiguration));
    QVERIFY(!std::filesystem::exists(workspace_->state.Dir_Projects / "Unwanted"));
    QVERIFY(!Is_Active(workspace_->state));
  }

  // The image of a small configuration, as read from a converter.
  std::filesystem::path Converter_Image() {
    // The source files are kept outside the projects folder, so the only link between them and the
    // new configuration is the image. This helper returns a path, so QVERIFY, which expands to a
    // plain return, cannot be used in it; qFatal stops the run instead.
    const std::filesystem::path source = workspace_->root / "source";
    std::filesystem::create_directories(source);
    Communication_Parameters params;
    params.CAN_BAUDRATE = 6;
    params.PROFIBUS_ID_Device = "12";
    if (!Write_Communication_Parameters(source / "ParGen.xml", params).ok()) qFatal("cannot write ParGen.xml");
    Receive_List receive{};
    // The COB-ID is written in decimal here: 385 is 0x181. The test that decodes the image expects
    // the hexadecimal form, and the name Drive does not come back, so the decoded frame is named
    // after its COB-ID.
    receive[0] = {"385", "2.0A (11 bits)", "8", "0", "500", "Drive"};
    if (!Write_Receive_Frames(source / "CAN_Rec_Frames.xml", receive).ok()) qFatal("cannot write the receive list");
    // No CAN_Send_Frames.xml has been written, so the compiler must accept a path to a send list
    // that does not exist.
    const auto image =
        Compile_Bin(source / "ParGen.xml", source / "CAN_Rec_Frames.xml", source / "CAN_Send_Frames.xml");
    if (!image.ok()) qFatal("cannot compile the image");
    const std::filesystem::path file = workspace_->root / "bank1.bin";
    // The string is built from the two iterators, so zero bytes in the image are kept and do not
    // end the text early.
    Write_Text_File(file, std::string(image->begin(), image->end()));
    return file;
  }

  // A round trip: files are compiled to an image, the image is decoded into a new configuration,
  // and that configuration is compiled again. The last image must equal the first byte for byte,
  // although the decoded frame carries another name and another notation of its values.
  void New_Configuration_From_An_Image_Opens_As_If_Made_By_Hand() {
    const std::filesystem::path image = Converter_Image();
    open_answer_ = Path_Text(image);
    QString shown;
    When_Modal<TFNew_Project> fill([&shown](TFNew_Project& dialog) {
      Child<QLineEdit>(dialog, "E_New_Proj")->setText(QStringLiteral("From the field"));
      Child<QPushButton>(dialog, "Btn_From_Image")->click();
      // The tooltip is read inside the callback, while the dialog exists, and is compared only
      // after the click has returned.
      shown = Child<QLabel>(dialog, "L_Image_File")->toolTip();
      Child<QPushButton>(dialog, "Btn_OK")->click();
    });
    Button("Btn_New")->click();
    QVERIFY(fill.seen);
    QCOMPARE(open_questions_, (QStringList{workspace_->Text(text::kChooseImageFile), QString(),
                                           "Configuration images (*.bin);;All files (*)"}));
    QCOMPARE(shown, Path_Text(image));
    QVERIFY(workspace_->messages.errors.isEmpty());
    QCOMPARE(Label("L_Name_Conf_L2"), QStringLiteral("From the field"));
    QCOMPARE(workspace_->state.Path_Project, workspace_->state.Dir_Projects / "From the field");

    // The receive window opens the decoded frame, named after its COB-ID.
    QStringList cells;
    When_Modal<TFReceiveCAN> look([&cells](TFReceiveCAN& window) {
      for (int column = 1; column <= 6; ++column) cells << QString::fromStdString(window.Table().At(1, column));
      window.reject();
    });
    Button("Btn_CAN_Rec_Frame")->click();
    QVERIFY(look.seen);
    QCOMPARE(cells, (QStringList{"0x181", "2.0A (11 bits)", "8", "0x00", "500", "Receive frame 0x181"}));

    // The update builds the very image the converter holds.
    When_Modal<TFBoot> boot([](TFBoot& dialog) { dialog.reject(); });
    // The click compiles and stores bank1.bin before the update dialog opens. Rejecting the dialog
    // at once is therefore enough to have the file to compare, and no updater is started.
    Button("Btn_CreateBin")->click();
    QVERIFY(boot.seen);
    QVERIFY(Read_Text_File(workspace_->state.Path_Project / "bin" / "bank1.bin") == Read_Text_File(image));
  }

  void New_Configuration_From_A_Refused_Image_Says_Why_And_Stays_Open() {
    const std::filesystem::path image = workspace_->root / "notes.bin";
    // The text is 12 bytes long, which is the number the error message must give against the 4096
    // bytes of an image.
    Write_Text_File(image, "not an image");
    open_answer_ = Path_Text(image);
    bool stayed_open = false;
    When_Modal<TFNew_Project> fill([&stayed_open](TFNew_Project& dialog) {
      Child<QLineEdit>(dialog, "E_New_Proj")->setText(QStringLiteral("Broken"));
      Child<QPushButton>(dialog, "Btn_From_Image")->click();
      Child<QPushButton>(dialog, "Btn_OK")->click();
      // Taken directly after the first OK. The refused image must leave the dialog open, so that
      // the user can choose another one or go on without.
      stayed_open = dialog.isVisible();
      // Back to an empty configuration: the same name now works.
      Child<QPushButton>(dialog, "Btn_No_Image")->click();
      Child<QPushButton>(dialog, "Btn_OK")->click();
    });
    Button("Btn_New")->click();
    QVERIFY(fill.seen);
    QVERIFY(stayed_open);
    // Exactly one error is expected, so the second OK with the same name has to pass without one.
    // That also shows that the refused attempt left no folder behind that would block the name.
    QCOMPARE(workspace_->messages.errors,
             QStringList{"\"" + Path_Text(image) +
                         "\" is not a configuration image: it holds 12 bytes, an image holds 4096"});
    QCOMPARE(workspace_->state.Name_Project, std::string("Broken"));
    QVERIFY(!std::filesystem::exists(workspace_->state.File_ParGen));
  }

  void Open_Preselects_The_Active_Configuration_Case_Folded() {
    // Created in an order other than the sorted one, so the list cannot match merely by keeping
    // the order of creation.
    for (const char* name : {"gamma", "beta", "Alpha"}) {
      std::filesystem::create_directories(workspace_->state.Dir_Projects / name);
    }
    // The remembered name differs from the folder only in letter case.
    workspace_->state.Path_Project = workspace_->state.Dir_Projects / "BETA";
    QStringList listed;
    int preselected = -1;
    When_Modal<TFOpenConf> confirm([&](TFOpenConf& dialog) {
      auto* list = Child<QListWidget>(dialog, "ListBox1");
      for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
      preselected = list->currentRow();
      Child<QPushButton>(dialog, "Btn_OK")->click();
    });
    Button("Btn_Open")->click();
    QVERIFY(confirm.seen);
    QCOMPARE(listed, (QStringList{"Alpha", "beta", "gamma"}));
    // Row 1 is beta. The remembered path ends in BETA, so an exact comparison would have found no
    // match. After OK the state carries the spelling of the folder, not the remembered one.
    QCOMPARE(preselected, 1);
    QCOMPARE(workspace_->state.Name_Project, std::string("beta"));
    QCOMPARE(Label("L_Name_Conf_L2"), QStringLiteral("beta"));
  }

  void Open_Picks_The_Clicked_Entry_Or_The_First() {
    for (const char* name : {"one", "two"}) std::filesystem::create_directories(workspace_->state.Dir_Projects / name);
    When_Modal<TFOpenConf> first([](TFOpenConf& dialog) {
      // No configuration is active yet, so the dialog falls back to row 0. A check that fails in a
      // callback returns from the callback only; the test function goes on with the failure
      // recorded.
      QCOMPARE(Child<QListWidget>(dialog, "ListBox1")->currentRow(), 0);
      QCOMPARE(dialog.Name_Conf(), std::string("one"));
      Child<QListWidget>(dialog, "ListBox1")->setCurrentRow(1);
      Child<QPushButton>(dialog, "Btn_OK")->click();
    });
    Button("Btn_Open")->click();
    QVERIFY(first.seen);
    QCOMPARE(workspace_->state.Name_Project, std::string("two"));
    QVERIFY(Is_Active(workspace_->state));
  }

  // Only the double click confirms the dialog here. The callback clicks no button, so the entry is
  // opened by the list alone.
  void Open_Opens_The_Double_Clicked_Entry() {
    for (const char* name : {"one", "two"}) std::filesystem::create_directories(workspace_->state.Dir_Projects / name);
    When_Modal<TFOpenConf> open([](TFOpenConf& dialog) {
      auto* list = Child<QListWidget>(dialog, "ListBox1");
      // visualItemRect gives coordinates of the list's viewport, so the clicks go to viewport()
      // and not to the list widget, whose frame would shift them.
      const QPoint second = list->visualItemRect(list->item(1)).center();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    });
    Button("Btn_Open")->click();
    QVERIFY(open.seen);
    QCOMPARE(workspace_->state.Name_Project, std::string("two"));
    QCOMPARE(Label("L_Name_Conf_L2"), QStringLiteral("two"));
  }

  // Delete (after a question), rename and copy, with names checked as New
  // checks them; the main window follows what happened to the active one,
  // even when the dialog is then cancelled.
  void Open_Deletes_Renames_And_Copies_Configurations() {
    Make_Active("Plant");
    Save_Parameters();
    std::filesystem::create_directories(workspace_->state.Dir_Projects / "Other");
    // Opens the dialog, lets act work in it and then always rejects it. Whatever act changed must
    // therefore hold without OK, and the main window has to follow it after a cancelled dialog
    // too.
    auto in_dialog = [&](std::function<void(TFOpenConf&)> act) {
      When_Modal<TFOpenConf> open([&](TFOpenConf& dialog) {
        act(dialog);
        dialog.reject();
      });
      Button("Btn_Open")->click();
      QVERIFY(open.seen);
    };
    auto select = [](TFOpenConf& dialog, const char* name) {
      auto* list = Child<QListWidget>(dialog, "ListBox1");
      // value(0) gives a null item when nothing matches, where indexing an empty list would read
      // out of range.
      list->setCurrentItem(list->findItems(QLatin1String(name), Qt::MatchExactly).value(0));
    };
    // Sets up an answer for the next name question. The watcher is returned in a unique_ptr so
    // that it lives as long as the caller's variable, and the name is captured by copy because it
    // is used after this lambda has returned.
    auto answer_name = [](const QString& name) {
      return std::make_unique<When_Modal<QInputDialog>>([name](QInputDialog& ask) {
        ask.setTextValue(name);
        ask.accept();
      });
    };
    QStringList listed;
    auto list_of = [&listed](TFOpenConf& dialog) {
      listed.clear();
      auto* list = Child<QListWidget>(dialog, "ListBox1");
      for (int row = 0; row < list->count(); ++row) listed << list->item(row)->text();
    };

    in_dialog([&](TFOpenConf& dialog) {
      select(dialog, "Other");
      // The two answers go to the two clicks on Delete in order. The first is a no, after which
      // the folder must still be there; the second is a yes.
      workspace_->messages.answers = {false, true};
      Child<QPushButton>(dialog, "Btn_Delete")->click();
      QVERIFY(std::filesystem::exists(workspace_->state.Dir_Projects / "Other"));
      Child<QPushButton>(dialog, "Btn_Delete")->click();
      list_of(dialog);
    });
    QCOMPARE(workspace_->messages.questions.value(0),
             QStringLiteral("Delete the configuration Other with all its files? This cannot be undone."));
    QVERIFY(!std::filesystem::exists(workspace_->state.Dir_Projects / "Other"));
    QCOMPARE(listed, QStringList{"Plant"});

    in_dialog([&](TFOpenConf& dialog) {
      select(dialog, "Plant");
      {
        // Each answer has a block of its own, so its watcher is gone before the next one is set
        // up, and no more than one waits for a name dialog at a time.
        const auto bad = answer_name(QStringLiteral("Line4/B"));
        Child<QPushButton>(dialog, "Btn_Rename")->click();
      }
      {
        // The refused name must leave both the entry and its selection alone, because nothing is
        // selected again here. The same holds for the copy below, which starts from the entry just
        // renamed.
        const auto good = answer_name(QStringLiteral("Plant 2"));
        Child<QPushButton>(dialog, "Btn_Rename")->click();
      }
      {
        const auto copy = answer_name(QStringLiteral("Plant 3"));
        Child<QPushButton>(dialog, "Btn_Copy")->click();
      }
      list_of(dialog);
    });
    // One error for three name questions: only the name with the slash is refused. The message
    // gives the general text first and then the character at fault.
    QCOMPARE(workspace_->messages.errors,
             QStringList{"Error! Name project is not valid\nThe name may not hold the character \"/\"."});
    QCOMPARE(listed, (QStringList{"Plant 2", "Plant 3"}));
    // The rename of the active configuration shows in the main window. The copy does not become
    // active, otherwise the label would say Plant 3.
    QCOMPARE(Label("L_Name_Conf_L2"), QStringLiteral("Plant 2"));
    QVERIFY(std::filesystem::exists(workspace_->state.Dir_Projects / "Plant 3" / "ParGen.xml"));

    // The active configuration deleted: none is active, as the labels say.
    in_dialog([&](TFOpenConf& dialog) {
      select(dialog, "Plant 2");
      workspace_->messages.answers = {true};
      Child<QPushButton>(dialog, "Btn_Delete")->click();
    });
    QVERIFY(!Is_Active(workspace_->state));
    QCOMPARE(Label("L_Name_Conf"), workspace_->Text(text::kNoConfiguration));
    QVERIFY(std::filesystem::exists(workspace_->state.Dir_Projects / "Plant 3"));
  }

  // OK on an empty list has to clear the active configuration. The state still names Old from the
  // first round, so without that the window would go on with a folder that no longer exists.
  void Open_On_An_Empty_List_Leaves_No_Configuration() {
    std::filesystem::create_directories(workspace_->state.Dir_Projects / "Old");
    When_Modal<TFOpenConf> first([](TFOpenConf& dialog) { Child<QPushButton>(dialog, "Btn_OK")->click(); });
    Button("Btn_Open")->click();
    QCOMPARE(workspace_->state.Name_Project, std::string("Old"));
    // The folder goes; the next Open must not hand back the old choice.
    std::filesystem::remove_all(workspace_->state.Dir_Projects / "Old");
    When_Modal<TFOpenConf> second([](TFOpenConf& dialog) {
      QCOMPARE(Child<QListWidget>(dialog, "ListBox1")->count(), 0);
      Child<QPushButton>(dialog, "Btn_OK")->click();
    });
    Button("Btn_Open")->click();
    QVERIFY(second.seen);
    QVERIFY(!Is_Active(workspace_->state));
    QCOMPARE(Label("L_Name_Conf"), workspace_->Text(text::kNoConfiguration));
    QCOMPARE(Label("L_Name_Conf_L2"), workspace_->Text(text::kNoConfigurationHint));
  }

  // The missing parameters must be noticed before anything else happens: no dialog, and no image
  // in the bin folder.
  void Update_Device_Without_Parameters_Asks_For_Them() {
    Make_Active("Plant");
    When_Modal<TFBoot> boot([](TFBoot& dialog) { dialog.reject(); });
    Button("Btn_CreateBin")->click();
    QCOMPARE(workspace_->messages.errors, QStringList{workspace_->Text(text::kImageNeedsParameters)});
    QVERIFY(!boot.seen);
    QVERIFY(!std::filesystem::exists(workspace_->state.Path_Project / "bin" / "bank1.bin"));
  }

  // A damaged file is named, in the language in use, by the steps that
  // read the saved files; nothing is written.
  void Update_Device_With_A_Broken_File_Names_It_And_Opens_Nothing() {
    Make_Active("Plant");
    // The German text is put into the table in use, so the message proves that the text is looked
    // up there. {0} is the file, and the check stops after the opening bracket because the details
    // behind it come from the parser.
    workspace_->texts.Set(text::kFileNotWellFormed, "{0} ist beschädigt ({1}, Byte {2}).");
    // The CAN_BAUDRATE element is never closed, so this is not well-formed XML, as opposed to a
    // readable file with a bad value.
    Write_Text_File(workspace_->state.File_ParGen, "<Par_Gen><CAN_BAUDRATE>9</Par_Gen>");
    When_Modal<TFBoot> boot([](TFBoot& dialog) { dialog.reject(); });
    Button("Btn_CreateBin")->click();
    const QString named = Path_Text(workspace_->state.File_ParGen) + QStringLiteral(" ist beschädigt (");
    QCOMPARE(workspace_->messages.errors.size(), 1);
    QVERIFY2(workspace_->messages.errors[0].startsWith(named), qPrintable(workspace_->messages.errors[0]));
    QVERIFY(!boot.seen);
    QVERIFY(!std::filesystem::exists(workspace_->state.Path_Project / "bin" / "bank1.bin"));
    // The GSD step reads the same file and must fail with the same text before it asks where to
    // save. The errors are not cleared in between, so its message is the second one.
    Button("Btn_PROFIBUS_GSD")->click();
    QCOMPARE(workspace_->messages.errors.size(), 2);
    QVERIFY2(workspace_->messages.errors[1].startsWith(named), qPrintable(workspace_->messages.errors[1]));
    QVERIFY(save_questions_.isEmpty());
  }

  void Update_Device_Whose_Image_Cannot_Be_Saved_Opens_Nothing() {
    Make_Active("Plant");
    Save_Parameters();
    // A folder where the image belongs: the write fails.
    std::filesystem::create_directories(workspace_->state.Path_Project / "bin" / "bank1.bin");
    When_Modal<TFBoot> boot([](TFBoot& dialog) { dialog.reject(); });
    Button("Btn_CreateBin")->click();
    QCOMPARE(workspace_->messages.errors.size(), 1);
    QVERIFY(!boot.seen);
  }

  // option is the position in the update list: 0 is both, 1 firmware and 2 configuration. baud is
  // the position in the bit rate list. In codes, the first two entries belong to the firmware and
  // the last two to the configuration; without read back the second and fourth become NO, and a
  // part that is not chosen has NO twice.
  void Update_Dialog_Builds_The_Eight_Arguments_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("read_back");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("both, read back, search") << 0 << true << 0 << QStringList{"FW", "FR", "PW", "PR"};
    QTest::newRow("both, no read back") << 0 << false << 3 << QStringList{"FW", "NO", "PW", "NO"};
    QTest::newRow("firmware, no read back, 1000000") << 1 << false << 11 << QStringList{"FW", "NO", "NO", "NO"};
    QTest::newRow("configuration, read back") << 2 << true << 7 << QStringList{"NO", "NO", "PW", "PR"};
  }

  void Update_Dialog_Builds_The_Eight_Arguments() {
    QFETCH(int, option);
    QFETCH(bool, read_back);
    QFETCH(int, baud);
    QFETCH(QStringList, codes);
    // The space in the name checks that the image path arrives as one argument and is not split.
    Make_Active("Plant Room");
    Save_Parameters();
    When_Modal<TFBoot> update([&](TFBoot& dialog) {
      Child<QComboBox>(dialog, "CB_Update_Options")->setCurrentIndex(option);
      Child<QCheckBox>(dialog, "CB_Update_Option_Read_Back")->setChecked(read_back);
      Child<QComboBox>(dialog, "CB_CAN_Baudrate")->setCurrentIndex(baud);
      Child<QPushButton>(dialog, "Btn_Update")->click();
      dialog.reject();
    });
    Button("Btn_CreateBin")->click();
    QVERIFY(update.seen);
    QVERIFY(workspace_->messages.errors.isEmpty());
    QCOMPARE(Read_Text_File(workspace_->state.Path_Project / "bin" / "bank1.bin").size(), std::size_t{4096});
    // Exactly one start, of the program busflash in the workspace root.
    QCOMPARE(starter_->programs, std::vector<std::filesystem::path>{workspace_->root / "busflash"});
    QCOMPARE(starter_->calls.size(), std::size_t{1});
    // The order the updater expects: port, bit rate position as text, four codes, firmware file,
    // image file. For the second row this gives ttyUSB0, 3, FW, NO, PW, NO and the two paths. The
    // first item is the port argument, not the label with the adapter's name.
    std::vector<std::string> expected{"ttyUSB0", std::to_string(baud)};
    for (const QString& code : codes) expected.push_back(code.toStdString());
    expected.push_back((workspace_->state.Dir_Master / "sim52830.sim").string());
    expected.push_back((workspace_->state.Path_Project / "bin" / "bank1.bin").string());
    QCOMPARE(starter_->calls[0], expected);
  }

  // The port field: an entry gives its port argument, a port typed by hand
  // goes to the updater exactly as typed.
  void Update_Dialog_Passes_The_Chosen_Or_Typed_Port() {
    QFETCH(int, entry);
    QFETCH(QString, typed);
    QFETCH(QString, argument);
    Make_Active("Plant Room");
    Save_Parameters();
    When_Modal<TFBoot> update([&](TFBoot& dialog) {
      auto* ports = Child<QComboBox>(dialog, "CB_CAN_COM_Port");
      QVERIFY(ports->isEditable());
      // In an editable box this also puts the entry's label into the text field. For entry 2 the
      // field reads "can:can0  (gs_usb)", yet the updater must get "can:can0".
      ports->setCurrentIndex(entry);
      // A null string in the data means that nothing is typed and the picked entry stands. Typed
      // text replaces the field's text after an entry was chosen, and must win over that entry.
      if (!typed.isNull()) ports->setEditText(typed);
      Child<QPushButton>(dialog, "Btn_Update")->click();
      dialog.reject();
    });
    Button("Btn_CreateBin")->click();
    QCOMPARE(starter_->calls.size(), std::size_t{1});
    QCOMPARE(starter_->calls[0].size(), std::size_t{8});
    QCOMPARE(QString::fromStdString(starter_->calls[0][0]), argument);
  }

  // Qt Test finds the data function by its name with _data added, so it may stand after the test
  // that uses it.
  void Update_Dialog_Passes_The_Chosen_Or_Typed_Port_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("argument");
    QTest::newRow("SocketCAN entry") << 2 << QString() << QStringLiteral("can:can0");
    QTest::newRow("udev link") << 0 << QStringLiteral("/dev/serial/by-id/usb-FTDI_USB-CAN-if00-port0")
                               << QStringLiteral("/dev/serial/by-id/usb-FTDI_USB-CAN-if00-port0");
    QTest::newRow("simulator over slcan") << 0 << QStringLiteral("slcan:/dev/pts/7")
                                          << QStringLiteral("slcan:/dev/pts/7");
  }

  void Update_Passes_A_Folder_Name_That_Is_Not_Utf8_Byte_For_Byte() {
    // A single 0xE4 byte is not valid UTF-8. A path that went through QString on its way to the
    // updater would come out with other bytes and name a folder that does not exist.
    const std::string name = "Anlage \xE4";  // "Anlage ä" in Latin-1
    Make_Active(name);
    Save_Parameters();
    When_Modal<TFBoot> update([](TFBoot& dialog) {
      Child<QPushButton>(dialog, "Btn_Update")->click();
      dialog.reject();
    });
    Button("Btn_CreateBin")->click();
    QVERIFY(workspace_->messages.errors.isEmpty());
    QCOMPARE(starter_->calls.size(), std::size_t{1});
    // The expected path is put together from the raw name, not taken from the state, so a
    // conversion done earlier would be noticed too. back() is the eighth argument, the image.
    QCOMPARE(starter_->calls[0].back(), (workspace_->root / "PROJECTS" / name / "bin" / "bank1.bin").string());
  }

  // A missing firmware file is never started anyway (it can only fail): the
  // dialog says so and offers to choose a firmware file, and for firmware
  // and configuration also the configuration alone.
  void Update_Dialog_Offers_A_Choice_When_The_Firmware_Is_Missing_data() {
    // pick is the position in the offered choices, and -1 means that no question is expected. Its
    // meaning depends on the list: Cancel is 2 when the configuration alone is offered, and 1 for
    // firmware only. Empty codes mean that the updater must not be started.
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("pick");
    QTest::addColumn<bool>("file_chosen");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("codes");
    const QStringList both{"Choose a firmware file...", "Update only the configuration", "Cancel"};
    const QStringList firmware_only{"Choose a firmware file...", "Cancel"};
    QTest::newRow("both, the configuration alone") << 0 << 1 << false << both << QStringList{"NO", "NO", "PW", "PR"};
    QTest::newRow("both, another file") << 0 << 0 << true << both << QStringList{"FW", "FR", "PW", "PR"};
    QTest::newRow("both, file dialog cancelled") << 0 << 0 << false << both << QStringList{};
    QTest::newRow("both, Cancel") << 0 << 2 << false << both << QStringList{};
    QTest::newRow("firmware, another file") << 1 << 0 << true << firmware_only << QStringList{"FW", "FR", "NO", "NO"};
    QTest::newRow("firmware, Cancel") << 1 << 1 << false << firmware_only << QStringList{};
    QTest::newRow("configuration only needs no firmware")
        << 2 << -1 << false << QStringList{} << QStringList{"NO", "NO", "PW", "PR"};
  }

  void Update_Dialog_Offers_A_Choice_When_The_Firmware_Is_Missing() {
    QFETCH(int, option);
    QFETCH(int, pick);
    QFETCH(bool, file_chosen);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, codes);
    Make_Active("Plant");
    Save_Parameters();
    const std::filesystem::path firmware = workspace_->state.Dir_Master / "sim52830.sim";
    // Takes away the file that init wrote, so the update meets a missing firmware file.
    std::filesystem::remove(firmware);
    const std::filesystem::path other = workspace_->root / "firmware 2.1.sim";
    Write_Text_File(other, "other firmware");
    // Without a chosen file open_answer_ stays empty, as init left it, and the file dialog counts
    // as cancelled. That row must end without a start, just like Cancel.
    if (file_chosen) open_answer_ = Path_Text(other);
    if (pick >= 0) workspace_->messages.picks = {pick};
    bool open_after_answer = false;
    When_Modal<TFBoot> update([&](TFBoot& dialog) {
      Child<QComboBox>(dialog, "CB_Update_Options")->setCurrentIndex(option);
      Child<QPushButton>(dialog, "Btn_Update")->click();
      // The update dialog must still be open in all rows, whether the updater was started, the
      // question was cancelled, or none was asked.
      open_after_answer = dialog.isVisible();
      dialog.reject();
    });
    Button("Btn_CreateBin")->click();
    QVERIFY(update.seen);
    QVERIFY(open_after_answer);
    if (offered.isEmpty()) {
      QVERIFY(workspace_->messages.questions.isEmpty());
    } else {
      QCOMPARE(workspace_->messages.questions, QStringList{QStringLiteral("The firmware file ") + Path_Text(firmware) +
                                                           QStringLiteral(" is missing.")});
      QCOMPARE(workspace_->messages.choices_offered, std::vector<QStringList>{offered});
    }
    QCOMPARE(starter_->calls.size(), std::size_t{codes.isEmpty() ? 0u : 1u});
    // Nothing was started, so there is no calls[0] to look into.
    if (codes.isEmpty()) return;
    QStringList sent;
    // Arguments 2 to 5 are the four codes. For the configuration alone they change from FW, FR,
    // PW, PR to NO, NO, PW, PR, although the option in the dialog was both.
    for (std::size_t i = 2; i < 6; ++i) sent << QString::fromStdString(starter_->calls[0][i]);
    QCOMPARE(sent, codes);
    QCOMPARE(starter_->calls[0].size(), std::size_t{8});
    // Argument 6 is the firmware path, which must be the file just chosen and not the missing one.
    if (file_chosen) QCOMPARE(starter_->calls[0][6], other.string());
  }

  // The dialog shows which firmware file an update writes and lets the user
  // pick another; each opening starts from the MASTER folder's file.
  void Update_Dialog_Shows_And_Changes_The_Firmware_File() {
    Make_Active("Plant");
    Save_Parameters();
    const std::filesystem::path other = workspace_->root / "firmware 2.1.sim";
    Write_Text_File(other, "other firmware");
    open_answer_ = Path_Text(other);
    QString shown_first;
    QString shown_after;
    When_Modal<TFBoot> first([&](TFBoot& dialog) {
      shown_first = Child<common::ui::Elided_Label>(dialog, "L_Firmware_Path")->Full_Text();
      Child<QPushButton>(dialog, "Btn_Firmware_File")->click();
      shown_after = Child<common::ui::Elided_Label>(dialog, "L_Firmware_Path")->Full_Text();
      Child<QPushButton>(dialog, "Btn_Update")->click();
      dialog.reject();
    });
    Button("Btn_CreateBin")->click();
    QCOMPARE(shown_first, Path_Text(workspace_->state.Dir_Master / "sim52830.sim"));
    QCOMPARE(shown_after, Path_Text(other));
    QCOMPARE(open_questions_, (QStringList{"Choose the firmware file", Path_Text(workspace_->state.Dir_Master),
                                           "Firmware images (*.sim);;All files (*)"}));
    QCOMPARE(starter_->calls.size(), std::size_t{1});
    QCOMPARE(starter_->calls[0][6], other.string());
    // The starter lets go of last_run when the run is over. Without this wait the next click could
    // meet an updater that still counts as running, and the dialog would not open.
    QTRY_VERIFY(!starter_->last_run);

    QString shown_again;
    // Starts as true, so the check at the end fails if the callback never ran.
    bool strip_enabled_for_configuration = true;
    When_Modal<TFBoot> second([&](TFBoot& dialog) {
      shown_again = Child<common::ui::Elided_Label>(dialog, "L_Firmware_Path")->Full_Text();
      // A configuration-only update writes no firmware, so the firmware strip must be disabled as
      // soon as this option is chosen.
      Child<QComboBox>(dialog, "CB_Update_Options")->setCurrentIndex(2);
      strip_enabled_for_configuration = Child<QWidget>(dialog, "P_Firmware")->isEnabled();
    });
    Button("Btn_CreateBin")->click();
    QCOMPARE(shown_again, Path_Text(workspace_->state.Dir_Master / "sim52830.sim"));
    QVERIFY(!strip_enabled_for_configuration);
  }

  // The updater's search tries the configuration's own bit rate early: the
  // rate of the image just written, in the updater's environment.
  void Update_Passes_The_Configured_Bit_Rate() {
    Make_Active("Plant");
    Communication_Parameters params;
    // Setting 6 must reach the updater as 250000: the variable carries the rate itself, not the
    // position in the list. The dialog's own bit rate box is left as it opens.
    params.CAN_BAUDRATE = 6;
    QVERIFY(Write_Communication_Parameters(workspace_->state.File_ParGen, params).ok());
    When_Modal<TFBoot> update([](TFBoot& dialog) {
      Child<QPushButton>(dialog, "Btn_Update")->click();
      dialog.reject();
    });
    Button("Btn_CreateBin")->click();
    QCOMPARE(starter_->environments, std::vector<std::vector<std::string>>{{"BUSFLASH_CONFIGURED_BIT_RATE=250000"}});
  }

  // One line of the main window tells how the last update went, from the
  // updater's exit status, in the language in use.
  void Main_Window_Shows_The_Outcome_Of_The_Last_Update_data() {
    // The outcome kind travels as an int and is cast back in the test. In line, %1 is the place of
    // the time of day. Exit status 4 and 130 have reasons of their own, and 130 also tells the
    // user what to do next.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("line");
    QTest::newRow("ok") << int(Updater_Outcome::Kind::Exited) << 0 << QStringLiteral("Last update: OK, %1");
    QTest::newRow("converter not found") << int(Updater_Outcome::Kind::Exited) << 4
                                         << QStringLiteral("Last update failed: converter not found, %1");
    QTest::newRow("window closed during the run")
        << int(Updater_Outcome::Kind::Exited) << 130
        << QStringLiteral(
               "Last update failed: the updater was closed during the update; the converter may be left in its "
               "boot-loader with its firmware or configuration incomplete: run the update again, %1");
  }

  void Main_Window_Shows_The_Outcome_Of_The_Last_Update() {
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QString, line);
    Make_Active("Plant");
    Save_Parameters();
    auto* shown = Child<QLabel>(*window_, "L_Last_Update");
    QVERIFY(!shown->isVisible());
    // Set before the run, because the starter hands this outcome out when the run ends.
    starter_->outcome = {static_cast<Updater_Outcome::Kind>(kind), code, {}};
    // The line shows hours and minutes. The time is taken before and after the run, so a minute
    // that turns in between, such as 10:59 to 11:00, does not fail the test.
    const QString before = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    Run_Update();
    QTRY_VERIFY(shown->isVisible());
    const QString after = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    QCOMPARE(shown->textFormat(), Qt::PlainText);
    QVERIFY2(Label("L_Last_Update") == line.arg(before) || Label("L_Last_Update") == line.arg(after),
             qPrintable(Label("L_Last_Update")));

    // A small language file with only the texts needed here. For exit status 4 the failure text
    // gets the translated reason as {0} and the time as {1}.
    Write_Text_File(workspace_->state.Dir_Language / "Deutsch.lng",
                    "STR1645 = Letztes Update: OK, {0}\r\nSTR1646 = Letztes Update fehlgeschlagen: {0}, {1}\r\n"
                    "STR1651 = Umsetzer nicht gefunden\r\n");
    workspace_->state.Selected_Language = "Deutsch";
    // The text table has to be loaded first; Change_Language then makes the window use it. The
    // line already shown must change too, so it has to be put together again from the stored
    // outcome.
    Load_Language(workspace_->texts, workspace_->state.Dir_Language, workspace_->state.Selected_Language);
    window_->Change_Language();
    if (code == 0 && kind == int(Updater_Outcome::Kind::Exited)) {
      QVERIFY(shown->text().startsWith(QStringLiteral("Letztes Update: OK, ")));
    } else if (code == 4) {
      QVERIFY(shown->text().startsWith(QStringLiteral("Letztes Update fehlgeschlagen: Umsetzer nicht gefunden, ")));
    }
  }

  // An update longer than the wait (any firmware above about 40 KB): input
  // returns when the wait ends, the line says the updater still runs, and
  // it tells the real outcome once the updater has ended.
  void An_Updater_Outlasting_The_Wait_Is_Watched_To_Its_End() {
    // One millisecond makes the wait end long before the run does. The window from init was built
    // with the usual wait, so it is opened again to take over the new one.
    services_updater_wait_ = std::chrono::milliseconds(1);
    Open_Window();
    Make_Active("Plant");
    Save_Parameters();
    // The starter now keeps the run open until End is called.
    starter_->end_at_once = false;
    Run_Update();
    auto* shown = Child<QLabel>(*window_, "L_Last_Update");
    QTRY_VERIFY(shown->isVisible());
    QVERIFY2(shown->text().startsWith(QStringLiteral("Last update: the updater is still running, started ")),
             qPrintable(shown->text()));
    // The window that blocks input disappears when the wait is over, not when the updater ends.
    // Here the run is still open.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(!Child<QLabel>(*window_, "L_Update_Running")->isVisible());

    // No second updater while the first one runs, nor a new image for it.
    const std::string image = Read_Text_File(workspace_->root / "PROJECTS" / "Plant" / "bin" / "bank1.bin");
    // The station changes from 7 to 9 in the saved parameters. The stored image must stay as it
    // was, because the running updater may still be reading it.
    Save_Parameters("9");
    {
      When_Modal<TFBoot> no_dialog([](TFBoot&) {});
      Button("Btn_CreateBin")->click();
      QVERIFY(!no_dialog.seen);
    }
    QCOMPARE(Read_Text_File(workspace_->root / "PROJECTS" / "Plant" / "bin" / "bank1.bin"), image);
    QCOMPARE(starter_->calls.size(), std::size_t{1});
    QCOMPARE(workspace_->messages.errors.size(), 1);
    QVERIFY(workspace_->messages.errors[0].contains(QStringLiteral("is still running")));

    // Nor is the configuration it writes deleted meanwhile.
    When_Modal<TFOpenConf> open([&](TFOpenConf& dialog) {
      // The question is answered with yes, so it is the running updater that keeps the folder, not
      // the user.
      workspace_->messages.answers = {true};
      Child<QPushButton>(dialog, "Btn_Delete")->click();
      dialog.reject();
    });
    Button("Btn_Open")->click();
    QVERIFY(open.seen);
    QVERIFY(std::filesystem::exists(workspace_->state.Dir_Projects / "Plant"));
    QCOMPARE(workspace_->messages.errors.size(), 2);
    QVERIFY(workspace_->messages.errors[1].contains(QStringLiteral("is still running")));

    // The outcome shows at once, without waiting for events. After this the configuration is free
    // again, and the next update goes through as the second call.
    starter_->End({Updater_Outcome::Kind::Exited, 0, {}});
    QVERIFY2(shown->text().startsWith(QStringLiteral("Last update: OK, ")), qPrintable(shown->text()));
    Run_Update();
    QCOMPARE(starter_->calls.size(), std::size_t{2});
  }

  // The line belongs to the configuration it updated: kept in its folder,
  // shown again after a restart, not shown for another configuration.
  void The_Last_Update_Belongs_To_Its_Configuration() {
    Make_Active("Plant");
    Save_Parameters();
    starter_->outcome = {Updater_Outcome::Kind::Exited, 0, {}};
    Run_Update();
    auto* shown = Child<QLabel>(*window_, "L_Last_Update");
    QTRY_VERIFY(shown->isVisible());
    const QString line = shown->text();
    QVERIFY(std::filesystem::exists(workspace_->root / "PROJECTS" / "Plant" / "Last_Update.xml"));

    Make_Active("Other");
    // Only the active configuration changed. The line of the first one must disappear, although no
    // other update has taken place.
    QVERIFY(!shown->isVisible());

    // A restart with the first configuration active shows its line again.
    window_.reset();
    Apply_Open_Choice(workspace_->state, "Plant");
    Open_Window();
    // The label has to be looked up again, because the earlier pointer belonged to the destroyed
    // window.
    shown = Child<QLabel>(*window_, "L_Last_Update");
    QVERIFY(shown->isVisible());
    // The whole line is compared, including its time, so the moment of the update must be stored
    // and not taken anew.
    QCOMPARE(shown->text(), line);
  }

  // A configuration-only run says so when it went well.
  void A_Configuration_Only_Update_Says_So() {
    Make_Active("Plant");
    Save_Parameters();
    When_Modal<TFBoot> update([](TFBoot& dialog) {
      Child<QComboBox>(dialog, "CB_Update_Options")->setCurrentIndex(2);
      Child<QPushButton>(dialog, "Btn_Update")->click();
      dialog.reject();
    });
    Button("Btn_CreateBin")->click();
    auto* shown = Child<QLabel>(*window_, "L_Last_Update");
    QTRY_VERIFY(shown->isVisible());
    QVERIFY2(shown->text().startsWith(QStringLiteral("Last update: OK, configuration only, ")),
             qPrintable(shown->text()));
  }

  // The port field starts with the port last used, picked or typed, at the
  // next opening and after a restart; a picked port that has gone is not
  // forced on the user.
  void Update_Dialog_Keeps_The_Last_Port() {
    Make_Active("Plant");
    Save_Parameters();
    // Runs one update with the port that choose sets, picked or typed, and returns only when the
    // starter has finished.
    auto run_update = [&](std::function<void(QComboBox&)> choose) {
      When_Modal<TFBoot> update([&](TFBoot& dialog) {
        choose(*Child<QComboBox>(dialog, "CB_CAN_COM_Port"));
        Child<QPushButton>(dialog, "Btn_Update")->click();
        dialog.reject();
      });
      Button("Btn_CreateBin")->click();
      QVERIFY(update.seen);
      // The port is remembered once the updater has ended.
      QTRY_VERIFY(!starter_->last_run);
    };
    // Opens the dialog only to read the port field and starts nothing, so the starter's last call
    // stays that of the run before. It returns a string, which rules out QVERIFY inside it; a
    // dialog that never opened gives an empty text.
    auto shown_port = [&] {
      QString text;
      When_Modal<TFBoot> look(
          [&](TFBoot& dialog) { text = Child<QComboBox>(dialog, "CB_CAN_COM_Port")->currentText(); });
      Button("Btn_CreateBin")->click();
      return text;
    };

    // A picked port comes back as its entry, with the full label, while the typed one below comes
    // back exactly as typed.
    run_update([](QComboBox& ports) { ports.setCurrentIndex(2); });
    QCOMPARE(shown_port(), QStringLiteral("can:can0  (gs_usb)"));
    run_update([](QComboBox& ports) { ports.setEditText(QStringLiteral("slcan:/dev/pts/7")); });
    QCOMPARE(shown_port(), QStringLiteral("slcan:/dev/pts/7"));
    QCOMPARE(starter_->calls.back()[0], std::string("slcan:/dev/pts/7"));

    // A restart reads it back from the settings file.
    window_->close();
    // A second state is filled from the same folder, so the values checked below can only come
    // from the settings file that closing has written.
    Workspace_State again;
    Text_Table texts;
    Run_Startup_In(again, texts, workspace_->root, workspace_->root, {});
    QCOMPARE(again.Last_Port, std::string("slcan:/dev/pts/7"));
    QVERIFY(again.Last_Port_Typed);
    // Closing only hides the window; the object lives on and can be shown for the rest of the
    // test.
    window_->show();

    run_update([](QComboBox& ports) { ports.setCurrentIndex(1); });
    QCOMPARE(shown_port(), QStringLiteral("ttyS0"));
    // The remembered ttyS0 is no longer in the list, and it was picked, not typed. The dialog
    // therefore shows the first port that is there.
    ports_ = {{"ttyUSB1", "ttyUSB1  (USB-CAN adapter)"}};
    QCOMPARE(shown_port(), QStringLiteral("ttyUSB1  (USB-CAN adapter)"));
  }

  // A port the updater could not open ("/dev/ttyUSB7: no such device") is
  // not offered again; one it opened is, even when no converter answered.
  void A_Port_Is_Remembered_Only_Once_The_Updater_Opened_It() {
    Make_Active("Plant");
    Save_Parameters();
    // Runs one update with a typed port and a given exit status of the updater.
    auto run_with = [&](const QString& typed, int exit_code) {
      starter_->outcome = {Updater_Outcome::Kind::Exited, exit_code, {}};
      When_Modal<TFBoot> update([&](TFBoot& dialog) {
        Child<QComboBox>(dialog, "CB_CAN_COM_Port")->setEditText(typed);
        Child<QPushButton>(dialog, "Btn_Update")->click();
        dialog.reject();
      });
      Button("Btn_CreateBin")->click();
      QTRY_VERIFY(!starter_->last_run);
    };
    run_with(QStringLiteral("/dev/ttyUSB3"), 0);
    // Status 3 stands for a port that could not be opened, so /dev/ttyUSB3 stays remembered. With
    // status 4 the port did open but no converter answered, and the same /dev/ttyUSB7 now takes
    // its place.
    run_with(QStringLiteral("/dev/ttyUSB7"), 3);
    QCOMPARE(workspace_->state.Last_Port, std::string("/dev/ttyUSB3"));
    run_with(QStringLiteral("/dev/ttyUSB7"), 4);
    QCOMPARE(workspace_->state.Last_Port, std::string("/dev/ttyUSB7"));
    QVERIFY(workspace_->state.Last_Port_Typed);
  }

  void Update_Dialog_Opens_In_Verdana_8_In_The_Middle_Of_The_Screen() {
    Make_Active("Plant");
    Save_Parameters();
    // The main window off to one side, so placing over it would show.
    window_->move(0, 0);
    QRect frame;
    QFont font;
    When_Modal<TFBoot> update([&](TFBoot& dialog) {
      // Frame and font are copied while the dialog is open and compared after it has gone.
      frame = dialog.frameGeometry();
      font = dialog.font();
    });
    Button("Btn_CreateBin")->click();
    QVERIFY(update.seen);
    const QRect screen = window_->screen()->availableGeometry();
    // One pixel of tolerance is needed because QRect::center rounds. A screen 200 wide has its
    // centre at 99, and a dialog 101 wide placed at 50 has its own at 100.
    QVERIFY2(std::abs(frame.center().x() - screen.center().x()) <= 1 &&
                 std::abs(frame.center().y() - screen.center().y()) <= 1,
             qPrintable(QStringLiteral("dialog centred at %1,%2").arg(frame.center().x()).arg(frame.center().y())));
    // These are the requested font properties, so the test also holds on a machine where Verdana
    // is not installed.
    QCOMPARE(font.pointSize(), 8);
    QCOMPARE(font.families().value(0), QStringLiteral("Verdana"));
  }

  // The first dialog is cancelled after all three choices were changed. At the next opening the
  // update option and the read back box are at their defaults again, while the bit rate is kept
  // even though no update was started.
  void Update_Dialog_Resets_Options_But_Keeps_The_Bit_Rate() {
    Make_Active("Plant");
    Save_Parameters();
    When_Modal<TFBoot> first([](TFBoot& dialog) {
      Child<QComboBox>(dialog, "CB_Update_Options")->setCurrentIndex(2);
      Child<QCheckBox>(dialog, "CB_Update_Option_Read_Back")->setChecked(false);
      Child<QComboBox>(dialog, "CB_CAN_Baudrate")->setCurrentIndex(9);
      dialog.reject();
    });
    Button("Btn_CreateBin")->click();
    ports_.clear();
    When_Modal<TFBoot> second([](TFBoot& dialog) {
      QCOMPARE(Child<QComboBox>(dialog, "CB_Update_Options")->currentIndex(), 0);
      QVERIFY(Child<QCheckBox>(dialog, "CB_Update_Option_Read_Back")->isChecked());
      QCOMPARE(Child<QComboBox>(dialog, "CB_CAN_Baudrate")->currentIndex(), 9);
      // The port list is read afresh: no port now, and still eight arguments.
      QCOMPARE(Child<QComboBox>(dialog, "CB_CAN_COM_Port")->count(), 0);
      Child<QPushButton>(dialog, "Btn_Update")->click();
      dialog.reject();
    });
    Button("Btn_CreateBin")->click();
    QVERIFY(second.seen);
    QCOMPARE(starter_->calls.size(), std::size_t{1});
    QCOMPARE(starter_->calls[0].size(), std::size_t{8});
    // With no port the first argument is still passed, only empty. Leaving it out would move the
    // others forward, and the bit rate would land in the port's place.
    QCOMPARE(starter_->calls[0][0], std::string());
    QCOMPARE(starter_->calls[0][1], std::string("9"));
  }

  void Input_Is_Blocked_While_The_Updater_Runs() {
    Make_Active("Plant");
    Save_Parameters();
    // The run stays open until End is called below, so the blocked state can be looked at without
    // a race.
    starter_->end_at_once = false;
    bool notice_shown = false;
    bool blocked_by_own_window = false;
    When_Modal<TFBoot> update([&](TFBoot& dialog) {
      Child<QPushButton>(dialog, "Btn_Update")->click();
      notice_shown = Child<QLabel>(*window_, "L_Update_Running")->isVisible();
      // An application-modal window of its own, above the update dialog.
      const QWidget* blocker = QApplication::activeModalWidget();
      // The update dialog is modal itself, so finding any modal window is not enough. The blocker
      // must be another window, and application modal, to keep input from the main window and the
      // dialog alike.
      blocked_by_own_window =
          blocker && !qobject_cast<const TFBoot*>(blocker) && blocker->windowModality() == Qt::ApplicationModal;
      dialog.reject();
    });
    Button("Btn_CreateBin")->click();
    QVERIFY(notice_shown);
    QVERIFY(blocked_by_own_window);
    // The click handler has returned while the updater runs: nothing waits
    // inside it.
    QVERIFY(QApplication::activeModalWidget() != nullptr);
    starter_->End({Updater_Outcome::Kind::Exited, 0, {}});
    // The blocking window may go only once events have been processed, so the check waits for it.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(!Child<QLabel>(*window_, "L_Update_Running")->isVisible());
  }

  void Updater_That_Cannot_Start_Is_Reported_With_The_Reason() {
    Make_Active("Plant");
    Save_Parameters();
    // The run never began, so the status 0 means nothing here and must not be read as success. The
    // message has to name the program and carry the reason given.
    starter_->outcome = {Updater_Outcome::Kind::Not_Started, 0, "execve: No such file or directory"};
    When_Modal<TFBoot> update([](TFBoot& dialog) {
      Child<QPushButton>(dialog, "Btn_Update")->click();
      dialog.reject();
    });
    Button("Btn_CreateBin")->click();
    QCOMPARE(workspace_->messages.errors.size(), 1);
    QVERIFY(workspace_->messages.errors[0].contains(QStringLiteral("busflash")));
    QVERIFY(workspace_->messages.errors[0].contains(QStringLiteral("No such file or directory")));
  }

  // The parameters are asked for before the save dialog is opened, so no file name is chosen in
  // vain.
  void Gsd_Without_Parameters_Asks_For_Them() {
    Make_Active("Plant");
    Button("Btn_PROFIBUS_GSD")->click();
    QCOMPARE(workspace_->messages.errors, QStringList{workspace_->Text(text::kGsdNeedsParameters)});
    QVERIFY(save_questions_.isEmpty());
  }

  // The save dialog offers the configuration's name in its folder; the
  // main window then says where the file went.
  void Gsd_Name_Rule_data() {
    // The extension is added unless the name already ends in it, in capitals or not: plant becomes
    // plant.gsd, Plant.GSD stays, and plant.gsd.txt becomes plant.gsd.txt.gsd. An empty written
    // marks the name that must be refused.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "plant" << "plant.gsd";
    QTest::newRow("capital extension kept") << "Plant.GSD" << "Plant.GSD";
    QTest::newRow(".gsd not at the end") << "plant.gsd.txt" << "plant.gsd.txt.gsd";
    QTest::newRow(".gsd alone is refused") << ".gsd"
                                           << "";
  }

  void Gsd_Name_Rule() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    Make_Active("Plant");
    Save_Parameters();
    const QString folder = QString::fromStdString(workspace_->state.Path_Project.string());
    save_answer_ = folder + QLatin1Char('/') + chosen;
    Button("Btn_PROFIBUS_GSD")->click();
    QCOMPARE(save_questions_, (QStringList{folder + QStringLiteral("/Plant.gsd"),
                                           QStringLiteral("Generic Station Description (*.gsd)")}));
    // The target does not exist yet, so there must be no question about overwriting.
    QVERIFY(workspace_->messages.questions.isEmpty());
    if (written.isEmpty()) {
      QCOMPARE(workspace_->messages.errors,
               QStringList{"\".gsd\" alone is no file name. Type a name before \".gsd\"."});
      QVERIFY(!std::filesystem::exists(workspace_->state.Path_Project / chosen.toStdString()));
      QVERIFY(!Child<QLabel>(*window_, "L_Gsd_Written")->isVisible());
      return;
    }
    QVERIFY(workspace_->messages.errors.isEmpty());
    const std::string text = Read_Text_File(workspace_->state.Path_Project / written.toStdString());
    QVERIFY(text.find("#Profibus_DP") != std::string::npos);
    QVERIFY(Child<QLabel>(*window_, "L_Gsd_Written")->isVisible());
    QCOMPARE(Label("L_Gsd_Written"), QStringLiteral("GSD file written: ") + folder + QLatin1Char('/') + written);
    // Said for that configuration only.
    Make_Active("Other");
    QVERIFY(!Child<QLabel>(*window_, "L_Gsd_Written")->isVisible());
  }

  // A long status line or configuration name never widens the main window.
  void Long_Lines_Do_Not_Widen_The_Main_Window() {
    Make_Active("Plant");
    Save_Parameters();
    // Waits until the window is on the screen, so that its width has settled before it is
    // measured.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    const int width = window_->width();
    // The name of the added folder alone has 120 characters, far more than the line can show. The
    // folder is created first, because the GSD step has to be able to write into it.
    const QString deep = QString::fromStdString(workspace_->state.Path_Project.string()) + QLatin1Char('/') +
                         QString(120, QLatin1Char('d')) + QStringLiteral("/plant.gsd");
    std::filesystem::create_directories(std::filesystem::path(deep.toStdString()).parent_path());
    save_answer_ = deep;
    Button("Btn_PROFIBUS_GSD")->click();
    // Lets pending layout requests run. Without this the width could be read before the long text
    // had its effect.
    QCoreApplication::processEvents();
    QCOMPARE(window_->width(), width);
    QCOMPARE(Label("L_Gsd_Written"), QStringLiteral("GSD file written: ") + deep);
    QVERIFY(Child<QLabel>(*window_, "L_Gsd_Written")->toolTip().contains(QStringLiteral("plant.gsd")));
    // The same check for the configuration's name, with 150 wide letters. Label returns the full
    // text, although the window shows it cut.
    Make_Active(std::string(150, 'L'));
    QCoreApplication::processEvents();
    QCOMPARE(window_->width(), width);
    QCOMPARE(Label("L_Name_Conf_L2"), QString(150, QLatin1Char('L')));
  }

  void Gsd_Asks_Before_Overwriting_The_Final_Name() {
    Make_Active("Plant");
    Save_Parameters();
    const std::filesystem::path target = workspace_->state.Path_Project / "plant.gsd";
    Write_Text_File(target, "old");
    // Chosen without the extension: the question is about the name with it.
    save_answer_ = QString::fromStdString((workspace_->state.Path_Project / "plant").string());
    workspace_->messages.answers = {false};
    Button("Btn_PROFIBUS_GSD")->click();
    QCOMPARE(workspace_->messages.questions, QStringList{workspace_->Text(text::kGsdOverwrite)});
    QCOMPARE(Read_Text_File(target), std::string("old"));
    // Clearing removes the first question, so the second comparison again expects exactly one.
    workspace_->messages.Clear();
    workspace_->messages.answers = {true};
    Button("Btn_PROFIBUS_GSD")->click();
    QCOMPARE(workspace_->messages.questions, QStringList{workspace_->Text(text::kGsdOverwrite)});
    QVERIFY(Read_Text_File(target).find("#Profibus_DP") != std::string::npos);
  }

  // The save dialog suggests the configuration's name; the file is what
  // the frame lists say, and a list the check refuses writes nothing.
  void Dbc_Is_Written_Beside_The_Gsd_File() {
    Make_Active("Plant");
    const std::filesystem::path folder = workspace_->state.Path_Project;
    // No parameters are saved: the DBC step works from the frame lists alone. COB-ID 0x201 is 513
    // in decimal, as the file must show it, followed by the name, the length of 2 bytes and the
    // cycle time of 50.
    Write_Text_File(workspace_->state.File_CAN_Send_Frames,
                    "<Transmit_Frames><row COBID=\"0x201\" CAN_Type=\"2.0A (11 bits)\" Dim=\"2\" SWAP=\"0\" "
                    "OnChange=\"N\" OnTimer=\"Y\" Time=\"50\" Mnemonic=\"Valves\"/></Transmit_Frames>");
    save_answer_ = QString::fromStdString((folder / "line").string());
    Button("Btn_DBC")->click();
    QCOMPARE(save_questions_, (QStringList{QString::fromStdString((folder / "Plant.dbc").string()),
                                           workspace_->Text(text::kDbcFilter)}));
    QVERIFY(workspace_->messages.errors.isEmpty());
    const std::string text = Read_Text_File(folder / "line.dbc");
    QVERIFY(text.find("BO_ 513 Valves: 2 Converter\n") != std::string::npos);
    QVERIFY(text.find("BA_ \"GenMsgCycleTime\" BO_ 513 50;") != std::string::npos);

    // A length of 9 lies outside the allowed 1 to 8. The check has to refuse the list before the
    // output is created, so not even an empty file may be left.
    Write_Text_File(workspace_->state.File_CAN_Send_Frames,
                    "<Transmit_Frames><row COBID=\"0x201\" CAN_Type=\"2.0A (11 bits)\" Dim=\"9\" SWAP=\"0\" "
                    "OnChange=\"Y\" OnTimer=\"N\" Time=\"\" Mnemonic=\"\"/></Transmit_Frames>");
    save_answer_ = QString::fromStdString((folder / "other.dbc").string());
    Button("Btn_DBC")->click();
    QCOMPARE(workspace_->messages.errors.size(), 1);
    QVERIFY(workspace_->messages.errors[0].endsWith(QStringLiteral("Error row 1!! Dimension must be between 1 and 8")));
    QVERIFY(!std::filesystem::exists(folder / "other.dbc"));
  }

  void Gsd_Save_Dialog_Cancelled_Writes_Nothing() {
    Make_Active("Plant");
    Save_Parameters();
    save_answer_.clear();
    Button("Btn_PROFIBUS_GSD")->click();
    // Two entries are one question. The dialog was opened once, and the cancelled answer did not
    // make it ask again.
    QCOMPARE(save_questions_.size(), 2);
    QVERIFY(workspace_->messages.errors.isEmpty());
    // The whole folder is searched and not just the suggested name, so a file written under any
    // other .gsd name would be found as well.
    for (const auto& entry : std::filesystem::directory_iterator(workspace_->state.Path_Project)) {
      QVERIFY(entry.path().extension() != ".gsd");
    }
  }

  void Options_Ok_Saves_The_Settings_And_Starts_The_Timer() {
    QVERIFY(!window_->Timer_Update().isActive());
    When_Modal<TFSoftOptions> options([](TFSoftOptions& dialog) {
      // The connection is ticked first because the update box is disabled without it, as the
      // second half of the test shows.
      Child<QCheckBox>(dialog, "CB_En_Con")->setChecked(true);
      Child<QCheckBox>(dialog, "CB_Update")->setChecked(true);
      Child<QPushButton>(dialog, "Btn_OK")->click();
    });
    Button("Btn_Opz")->click();
    QVERIFY(options.seen);
    const std::string settings = Read_Text_File(workspace_->root / "Marlith.xml");
    QVERIFY(settings.find("<enable_internet>1</enable_internet>") != std::string::npos);
    QVERIFY(settings.find("<enable_update>1</enable_update>") != std::string::npos);
    QVERIFY(window_->Timer_Update().isActive());
    // The interval is in milliseconds, so the version check is due a minute after OK, long after
    // this test has ended.
    QCOMPARE(window_->Timer_Update().interval(), 60000);

    // Going offline stops the timer and keeps the update tick.
    When_Modal<TFSoftOptions> offline([](TFSoftOptions& dialog) {
      Child<QCheckBox>(dialog, "CB_En_Con")->setChecked(false);
      QVERIFY(!Child<QCheckBox>(dialog, "CB_Update")->isEnabled());
      Child<QPushButton>(dialog, "Btn_OK")->click();
    });
    Button("Btn_Opz")->click();
    QVERIFY(!window_->Timer_Update().isActive());
    QVERIFY(workspace_->state.Enable_Update);
    QVERIFY(!workspace_->state.Enable_Internet);
  }

  // The settings file does not exist at the start, so its absence afterwards shows that Cancel
  // saved nothing. The state in memory must be unchanged too.
  void Options_Cancel_Writes_Nothing() {
    When_Modal<TFSoftOptions> options([](TFSoftOptions& dialog) {
      Child<QCheckBox>(dialog, "CB_En_Con")->setChecked(true);
      Child<QPushButton>(dialog, "Btn_Cancel")->click();
    });
    Button("Btn_Opz")->click();
    QVERIFY(options.seen);
    QVERIFY(!std::filesystem::exists(workspace_->root / "Marlith.xml"));
    QVERIFY(!workspace_->state.Enable_Internet);
  }

  void Closing_Writes_The_Settings() {
    Make_Active("Plant");
    // close hides the window but does not delete it, so isVisible can still be asked and cleanup
    // destroys it later.
    window_->close();
    QVERIFY(!window_->isVisible());
    const std::string settings = Read_Text_File(workspace_->root / "Marlith.xml");
    QVERIFY(settings.find("<projectname>Plant</projectname>") != std::string::npos);
    QVERIFY(workspace_->messages.errors.isEmpty());
  }

  void Closing_Shows_A_Failed_Write_And_Still_Closes() {
    // A folder with the name of the settings file makes the write fail. The error must be shown
    // once, and the window must close all the same, or the user could not leave the program.
    std::filesystem::create_directories(workspace_->root / "Marlith.xml");
    window_->close();
    QVERIFY(!window_->isVisible());
    QCOMPARE(workspace_->messages.errors.size(), 1);
  }
};

// Supplies main with the application object the widgets need and runs the private slots in the
// order of their declaration. The class with Q_OBJECT stands in this .cpp, so its generated moc
// code has to be included after it, or the link would fail.
QTEST_MAIN(Main_Window_Test)
#include "main_window_test.moc"
