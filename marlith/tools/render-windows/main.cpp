// Builds every configurator window in a temporary workspace filled with a
// sample configuration and the shipped language files, and saves each window
// as a PNG into the folder given as the last argument.
// Usage: marlith-render-windows [--language NAME] OUTPUT_FOLDER
// NAME is a shipped language ("Deutsch"); without it the windows are English.
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/ui/message_service.h"
#include "common/ui/window_renderer.h"
#include "common/updater_contract.h"
#include "marlith/dbc/dbc_export.h"
#include "marlith/languages/carried_language_files.h"
#include "marlith/model/communication_parameters.h"
#include "marlith/model/frame_lists.h"
#include "marlith/ui/app/about_window.h"
#include "marlith/ui/app/boot_dialog.h"
#include "marlith/ui/app/io_map_window.h"
#include "marlith/ui/app/main_window.h"
#include "marlith/ui/app/new_project.h"
#include "marlith/ui/app/open_conf.h"
#include "marlith/ui/app/qt_language.h"
#include "marlith/ui/app/soft_options.h"
#include "marlith/ui/editors/bytes_swap_window.h"
#include "marlith/ui/editors/dbc_import_dialog.h"
#include "marlith/ui/editors/frame_table_window.h"
#include "marlith/ui/editors/par_gen_window.h"
#include "marlith/workspace/configurations.h"
#include "marlith/workspace/startup.h"
#include "marlith/workspace/workspace_state.h"

namespace {

using marlith::ui::TFMarlithFirmWare;

// The updater is not run while rendering; the wait is pictured instead, and
// the run ends when the pictures are taken.
class Picture_Wait final : public marlith::ui::Program_Starter {
 public:
  // Starts no process and ignores its arguments. The caller gets a live run object that stays
  // unfinished until End is called, which keeps the waiting state on screen for as long as the
  // pictures need it.
  common::Result<marlith::ui::Updater_Run*> Start(const std::filesystem::path&, const std::vector<std::string>&,
                                                  const std::vector<std::string>&) override {
    // The object has no parent, so End is what disposes of it. There is room for one run at a
    // time: call End before another Start.
    run = new marlith::ui::Updater_Run;
    return run;
  }
  // Finishes the run with the outcome the caller wants pictured. It does nothing when no run is
  // open, so a call without a Start, or a second call, has no effect.
  void End(const marlith::Updater_Outcome& outcome) {
    if (!run) return;
    // The signal goes out while the object still exists. deleteLater then leaves the deletion to
    // the event loop, because a receiver may still be working with the sender.
    emit run->Ended(outcome);
    run->deleteLater();
    run = nullptr;
  }
  marlith::ui::Updater_Run* run = nullptr;
};

// Paints three bands, each 8 of the 24 rows high. Passing one colour twice merges two bands:
// white, white, red gives 16 white rows over 8 red ones.
void Write_Flag(const QString& file, QColor top, QColor middle, QColor bottom) {
  QImage flag(36, 24, QImage::Format_RGB32);
  QPainter painter(&flag);
  painter.fillRect(0, 0, 36, 8, top);
  painter.fillRect(0, 8, 36, 8, middle);
  painter.fillRect(0, 16, 36, 8, bottom);
  // The painter has to let go of the image before it is saved.
  painter.end();
  flag.save(file, "BMP");
}

// Creates NAME.lng with a single entry, or nothing at all when the file cannot be opened.
void Write_Language(const QDir& folder, const QString& name) {
  QFile file(folder.filePath(name + QStringLiteral(".lng")));
  if (!file.open(QIODevice::WriteOnly)) return;
  QTextStream out(&file);
  out << "\xEF\xBB\xBF";
  // The file is not opened in text mode, so the line end is written as given on every platform.
  out << "STR0015 = New Configuration\r\n";
}

// Needs the folders in the state to be set, so main calls it after Run_Startup_In.
void Fill_Workspace(const marlith::Workspace_State& state) {
  const QDir language(QString::fromStdString(state.Dir_Language.string()));
  const struct {
    const char* name;
    QColor top, middle, bottom;
  } languages[] = {
      // Beside the shipped languages, two more fill the list's second page.
      {"Nederlands", QColor(0xae, 0x1c, 0x28), Qt::white, QColor(0x21, 0x46, 0x8b)},
      {"Polski", Qt::white, Qt::white, QColor(0xdc, 0x14, 0x3c)},
  };
  for (const auto& entry : languages) {
    Write_Language(language, QLatin1String(entry.name));
    // The flag takes the same base name as the language file: Polski.lng goes with Polski.bmp.
    Write_Flag(language.filePath(QLatin1String(entry.name) + QStringLiteral(".bmp")), entry.top, entry.middle,
               entry.bottom);
  }
  // A firmware image in place, so that the update runs as far as the wait.
  QFile firmware(QString::fromStdString((state.Dir_Master / common::updater::kFirmwareImageName).string()));
  // The file is closed when the function returns, so the content is on disk before any window
  // looks for it.
  if (firmware.open(QIODevice::WriteOnly)) firmware.write("picture");
  for (const char* name : {"Line_1_Conveyor", "Line_2_Palletiser", "Test_Bench"}) {
    // create_directories makes the missing parent folders too, so no separate step is needed for
    // the project folder.
    std::filesystem::create_directories(marlith::Image_Folder_In(state.Dir_Projects / name));
  }
}

// Writes to the files named in the state, so main creates the configuration first. Write results
// are dropped: a failure stops nothing here and could only be noticed in the pictures.
void Fill_Configuration(const marlith::Workspace_State& state) {
  marlith::Communication_Parameters params;
  params.CAN_BAUDRATE = 6;
  params.PROFIBUS_ID_Device = "12";
  params.PROFIBUS_GDS_CAN_Mapping = true;
  static_cast<void>(marlith::Write_Communication_Parameters(state.File_ParGen, params));

  // The braces give every row its default value, so the rows after the four samples hold no stray
  // data.
  marlith::Receive_List receive{};
  const marlith::Receive_Frame receive_rows[] = {
      {"0x181", "2.0A (11 bits)", "8", "0x80", "500", "Drive 1 status"},
      {"0x182", "2.0A (11 bits)", "8", "0xA8", "500", "Drive 2 status"},
      {"0x18FF0001", "2.0B (29 bits)", "4", "3", "1000", "Temperature sensors"},
      {"0x281", "2.0A (11 bits)", "2", "1", "0", "Limit switches"},
  };
  for (std::size_t i = 0; i < std::size(receive_rows); ++i) receive[i] = receive_rows[i];
  static_cast<void>(marlith::Write_Receive_Frames(state.File_CAN_Rec_Frames, receive));

  marlith::Transmit_List transmit{};
  // The samples mix 11-bit and 29-bit frames, different lengths and three of the Y/N pairings, so
  // the table picture shows varied rows.
  const marlith::Transmit_Frame transmit_rows[] = {
      {"0x201", "2.0A (11 bits)", "8", "0xE0", "Y", "N", "0", "Drive 1 set-point"},
      {"0x202", "2.0A (11 bits)", "8", "0", "N", "Y", "100", "Drive 2 set-point"},
      {"0x18EF0010", "2.0B (29 bits)", "2", "1", "Y", "Y", "250", "Valve outputs"},
  };
  for (std::size_t i = 0; i < std::size(transmit_rows); ++i) transmit[i] = transmit_rows[i];
  static_cast<void>(marlith::Write_Transmit_Frames(state.File_CAN_Send_Frames, transmit));
}


}  // namespace

// Returns 1 when there is no temporary workspace, 2 for an unknown language, and otherwise the
// renderer's own exit code. The windows are pictured one after another on a shared state, so the
// order of the steps below matters.
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // "--language NAME" is ours; the renderer takes the rest.
  std::string language;
  std::vector<char*> rest(argv, argv + argc);
  // The option counts only in first place and with exactly four entries: program, option, name and
  // folder. Anything else goes to the renderer unchanged.
  if (rest.size() == 4 && std::string_view(rest[1]) == "--language") {
    language = rest[2];
    // The end of the range is exclusive, so entries 1 and 2 go: {program, --language, Deutsch,
    // out} becomes {program, out}.
    rest.erase(rest.begin() + 1, rest.begin() + 3);
  }
  common::ui::Window_Renderer renderer;
  if (!renderer.Open(static_cast<int>(rest.size()), rest.data(), "marlith-render-windows")) return renderer.Exit_Code();
  // Deletes the folder in its destructor, on the early returns as well. It is declared before the
  // window, so it outlives it.
  QTemporaryDir workspace;
  if (!workspace.isValid()) {
    std::fprintf(stderr, "cannot create a temporary workspace\n");
    return 1;
  }
  const std::filesystem::path root = workspace.path().toStdString();

  marlith::Workspace_State state;
  marlith::Text_Table texts;
  const marlith::Startup_Result startup =
      marlith::Run_Startup_In(state, texts, root, root, {}, marlith::Carried_Language_Files());
  // Comes before the language check, so the two sample languages written here can be chosen with
  // --language as well.
  Fill_Workspace(state);
  if (!language.empty()) {
    if (!std::filesystem::exists(state.Dir_Language / (language + ".lng"))) {
      std::fprintf(stderr, "no language file %s.lng\n", language.c_str());
      return 2;
    }
    state.Selected_Language = language;
    // The texts are switched before the window is built, so it starts in the chosen language.
    marlith::ui::Use_Language(texts, state.Dir_Language, state.Selected_Language);
  }
  marlith::Row_Clipboard clipboard;
  common::ui::Recording_Message_Service messages;

  marlith::ui::App_Services services;
  // Kept under its own type as well, because main calls End on it later.
  auto starter = std::make_shared<Picture_Wait>();
  services.starter = starter;
  // A fixed list makes the pictures independent of the ports of the machine they are taken on.
  services.list_ports = [] {
    return std::vector<common::serial::Port_Choice>{{"ttyUSB0", "ttyUSB0  (USB-CAN adapter)"},
                                                  {"ttyS0", "ttyS0"}};
  };
  // Answers at once in place of a file dialog, which would wait for a user.
  services.ask_open_file = [](QWidget*, const QString&, const QString&, const QString&) {
    return QStringLiteral("/home/user/backup/Line_2_Palletiser/bank1.bin");
  };
  // The context holds references to these four objects, so they are declared earlier and destroyed
  // later than the window.
  TFMarlithFirmWare window({state, texts, clipboard, messages}, services, startup);

  // Taken before Create_Configuration, so this picture shows the window with no configuration
  // made.
  renderer.Save(window, "main_window_none.png");
  static_cast<void>(marlith::Create_Configuration(state, "Line_1_Conveyor_Demo"));
  Fill_Configuration(state);
  window.Set_Lang();
  renderer.Save(window, "main_window.png");

  renderer.Save(window.About(), "about.png");
  window.About().hide();

  renderer.Save(window.New_Project(), "new_configuration.png");
  // The field is found by its object name, which must match the one set in the window, since the
  // result is used without a null test.
  window.New_Project().findChild<QLineEdit*>(QStringLiteral("E_New_Proj"))->setText(QStringLiteral("Line_3_Filler"));
  window.New_Project().Btn_From_ImageClick();
  renderer.Save(window.New_Project(), "new_configuration_from_image.png");
  window.New_Project().hide();

  renderer.Save(window.Open_Conf(), "open_configuration.png");
  window.Open_Conf().hide();

  marlith::ui::TFSoftOptions& options = window.Soft_Options();
  renderer.Save(options, "options_language.png");
  options.Btn_NextClick(true);
  renderer.Save(options, "options_language_page2.png");
  auto* tabs = options.findChild<QTabWidget*>(QStringLiteral("PageControl"));
  options.findChild<QCheckBox*>(QStringLiteral("CB_En_Con"))->setChecked(true);
  tabs->setCurrentIndex(1);
  renderer.Save(options, "options_connection.png");
  tabs->setCurrentIndex(2);
  renderer.Save(options, "options_software.png");
  options.hide();

  renderer.Save(window.Par_Gen(), "communication_parameters.png");
  window.Par_Gen().hide();
  renderer.Save(window.Receive_CAN(), "receive_frames.png");
  window.Receive_CAN().hide();
  renderer.Save(window.Transmit_CAN(), "transmit_frames.png");
  window.Transmit_CAN().hide();
  window.Map_Window().Show_Beside(&window);
  renderer.Save(window.Map_Window(), "io_map.png");
  window.Map_Window().hide();
  // The import dialog on the demo configuration's own frames, as a CAN
  // database would hold them.
  const std::filesystem::path database = state.Path_Project / "Line_1.dbc";
  // Reads the two frame files that Fill_Configuration wrote. If the database cannot be written,
  // this picture is left out and the run goes on.
  if (marlith::Write_Dbc(database, state.File_CAN_Rec_Frames, state.File_CAN_Send_Frames, "Converter", texts)) {
    marlith::ui::Dbc_Import_Dialog import(texts, true, {}, &window.Transmit_CAN());
    import.Load(QString::fromStdString(database.string()));
    renderer.Save(import, "import_from_dbc.png");
  }
  // 0x05 is binary 0000 0101, so bits 0 and 2 are set.
  window.Bytes_SWAP().Set_Value(0x05);
  renderer.Save(window.Bytes_SWAP(), "byte_swap.png");
  window.Bytes_SWAP().hide();
  renderer.Save(window.Boot(), "update_dialog.png");
  // Uses the firmware path that the dialog stores in FormShow, so the dialog must have been shown
  // before this call.
  window.Boot().Btn_UpdateClick();
  // Without an open modal window the pointer is null and no picture is saved.
  if (QWidget* indicator = QApplication::activeModalWidget()) renderer.Save(*indicator, "update_running.png");
  renderer.Save(window, "main_window_update_running.png");
  window.Boot().hide();
  // The line that tells how the last update went.
  starter->End({marlith::Updater_Outcome::Kind::Exited, common::updater::exit_code::kNotFound, {}});
  // Handles the events still pending after the signal before the last picture is taken.
  QApplication::processEvents();
  renderer.Save(window, "main_window_last_update.png");

  // The main window's settings are not written for a rendering run.
  window.hide();
  return renderer.Exit_Code();
}
