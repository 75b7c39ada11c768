// Saves the updater's window as PNG files into the folder given as the only
// argument: the manual tool, the automatic panel in several states, and the
// window started with arguments that request nothing. Nothing is sent to any
// port.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "busflash/ui/main_window.h"
#include "common/ui/message_service.h"
#include "common/ui/window_renderer.h"

namespace {

using busflash::ui::TFMain;

// One value for each position the window reads: port, bit rate index, the four request codes,
// firmware file, project file. Both writes and both read-backs are requested here, so the window
// takes its automatic form.
const std::vector<std::string> kUpdateArguments = {
    "ttyUSB0", "0", "FW", "FR", "PW", "PR", "/home/user/.local/share/marlith/MASTER/firmware.sim",
    "/home/user/.local/share/marlith/PROJECTS/Line_1/bin/bank1.bin"};

// The sequence is not started while a window is pictured.
void Save(common::ui::Window_Renderer& renderer, TFMain& window, const char* file_name) {
  // A window whose arguments request a write comes out of its constructor with this timer running.
  // For the manual window it is idle, and stopping it again changes nothing.
  window.T_Avvio_Auto.stop();
  renderer.Save(window, file_name);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  common::ui::Window_Renderer renderer;
  // Without a renderer there is nothing to save, so the program ends before a window is built.
  if (!renderer.Open(argc, argv, "busflash-render-windows")) return renderer.Exit_Code();
  common::ui::Recording_Message_Service messages;
  busflash::ui::Window_Services services;
  // The services hold a plain pointer to this recorder, which is why it is declared ahead of the
  // windows and outlives them.
  services.messages = &messages;
  // A fixed list keeps the pictures the same on any machine, whatever ports it has.
  services.list_ports = [] {
    return std::vector<common::serial::Port_Choice>{{"ttyUSB0", "ttyUSB0  (USB-CAN adapter)"},
                                                  {"ttyS0", "ttyS0"}};
  };

  {
    // An empty argument list selects the manual tool. The block destroys this window before the
    // next one is built.
    TFMain manual({}, services);
    Save(renderer, manual, "busflash_manual.png");
    // What a user sees after a search, a project header write and a
    // firmware write.
    const std::pair<const char*, const char*> results[] = {
        {"LStatusCOMPort", "COM Port Connected"},
        {"Label7", "Device Found (@ 250 Kbit/s)"},
        {"LProtectionWord", "0x00000048 (accepted)"},
        {"Label9", "Project header written"},
        {"Label11", "Update Done"},
    };
    // The texts are put on the labels directly, with no operation behind them. The lookup goes by
    // object name and its result is used unchecked, so renaming a label in the window means
    // renaming it here too.
    for (const auto& [name, text] : results) manual.findChild<QLabel*>(QLatin1String(name))->setText(text);
    manual.findChild<QProgressBar*>(QStringLiteral("GPB"))->setValue(100);
    Save(renderer, manual, "busflash_manual_results.png");
    // A failure says why, in as many lines as it takes.
    manual.findChild<QLabel*>(QStringLiteral("Label11"))
        ->setText("Error in Write Firmware: the firmware write stopped, the port failed: Read error (Error: 5) ");
    Save(renderer, manual, "busflash_manual_failure.png");
  }
  {
    TFMain automatic(kUpdateArguments, services);
    Save(renderer, automatic, "busflash_auto_start.png");
    // The three values fill the rows in the order connection, firmware, project. The progress bar
    // is set separately.
    automatic.Automatic().Show_Auto_Status(busflash::kInitOk, busflash::kRowReading, busflash::kRowWaiting);
    automatic.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->setValue(40);
    Save(renderer, automatic, "busflash_auto_reading.png");
    automatic.Automatic().Show_Auto_Status(busflash::kInitOk, busflash::kRowOk, busflash::kRowOk);
    automatic.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->setValue(100);
    Save(renderer, automatic, "busflash_auto_done.png");
    automatic.Automatic().Show_Auto_Status(busflash::kInitNotFound, busflash::kRowFirmwareProtection,
                                           busflash::kRowProjectProtection);
    automatic.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->setValue(0);
    QLabel* cause = automatic.findChild<QLabel*>(QStringLiteral("L_Cause"));
    cause->setText(
        QStringLiteral("no converter answered at any bit rate: either nothing answers on /dev/ttyUSB0 (a "
                       "wrong port, or no USB-CAN adapter on it), or the converter is off, not on the "
                       "bus, or at another bit rate"));
    QProgressBar* bar = automatic.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    // The cause takes the place of the bar, so one is hidden while the other shows. The swap is
    // undone after the picture because the next one reuses this window.
    bar->hide();
    cause->show();
    Save(renderer, automatic, "busflash_auto_not_found.png");
    cause->hide();
    bar->show();
    // With the firmware file missing, the sequence ends before the project, whose row therefore
    // still waits.
    automatic.Automatic().Show_Auto_Status(busflash::kInitOk, busflash::kRowFileMissing, busflash::kRowWaiting);
    Save(renderer, automatic, "busflash_auto_file_missing.png");
  }
  {
    // Four times NO leaves nothing to do: the window keeps its full layout, with the automatic
    // panel over the top part.
    TFMain nothing({"ttyUSB0", "0", "NO", "NO", "NO", "NO", "", ""}, services);
    Save(renderer, nothing, "busflash_nothing_requested.png");
  }
  return renderer.Exit_Code();
}
