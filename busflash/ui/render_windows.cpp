// Saves the updater's window as PNG files into the folder given as the only
// argument: the manual tool, the automatic panel in several states, and the
// window started with arguments that request nothing. Nothing is sent to any
// port.
#include <QApplication>
#include <QDir>
#include <QProgressBar>
#include <cstdio>
#include <string>
#include <vector>

#include "busflash/ui/main_window.h"
#include "common/ui/message_service.h"

namespace {

using busflash::ui::TFMain;

const std::vector<std::string> kUpdateArguments = {
    "ttyUSB0", "0", "FW", "FR", "PW", "PR", "/home/user/.local/share/marlith/MASTER/firmware.sim",
    "/home/user/.local/share/marlith/PROJECTS/Line_1/bin/bank1.bin"};

class Renderer {
 public:
  explicit Renderer(QDir out) : out_(std::move(out)) {}

  void Save(TFMain& window, const char* file_name) {
    // The sequence is not run while rendering.
    window.T_Avvio_Auto.stop();
    window.show();
    QApplication::processEvents();
    QApplication::processEvents();
    const QString path = out_.filePath(QLatin1String(file_name));
    if (!window.grab().save(path)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      failed_ = true;
    } else {
      std::printf("%s\n", qPrintable(path));
    }
  }

  bool failed() const { return failed_; }

 private:
  QDir out_;
  bool failed_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: busflash-render-windows OUTPUT_FOLDER\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  common::ui::Recording_Message_Service messages;
  busflash::ui::Window_Services services;
  services.messages = &messages;
  services.list_ports = [] {
    return std::vector<common::serial::Port_Info>{{"/dev/ttyUSB0", "ttyUSB0", "USB-CAN adapter"},
                                                  {"/dev/ttyS0", "ttyS0", ""}};
  };
  Renderer renderer(out);

  {
    TFMain manual({}, services);
    renderer.Save(manual, "busflash_manual.png");
  }
  {
    TFMain automatic(kUpdateArguments, services);
    renderer.Save(automatic, "busflash_auto_start.png");
    automatic.Show_Auto_Status(busflash::kInitOk, busflash::kRowReading, busflash::kRowWaiting);
    automatic.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->setValue(40);
    renderer.Save(automatic, "busflash_auto_reading.png");
    automatic.Show_Auto_Status(busflash::kInitOk, busflash::kRowOk, busflash::kRowOk);
    automatic.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->setValue(100);
    renderer.Save(automatic, "busflash_auto_done.png");
    automatic.Show_Auto_Status(busflash::kInitNotFound, busflash::kRowFirmwareProtection,
                               busflash::kRowProjectProtection);
    automatic.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->setValue(0);
    renderer.Save(automatic, "busflash_auto_not_found.png");
    automatic.Show_Auto_Status(busflash::kInitOk, busflash::kRowFileMissing, busflash::kRowWaiting);
    renderer.Save(automatic, "busflash_auto_file_missing.png");
  }
  {
    TFMain nothing({"ttyUSB0", "0", "NO", "NO", "NO", "NO", "", ""}, services);
    renderer.Save(nothing, "busflash_nothing_requested.png");
  }
  return renderer.failed() ? 1 : 0;
}
