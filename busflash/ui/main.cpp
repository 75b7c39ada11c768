// The CAN updater: without arguments the manual tool, with the
// configurator's eight arguments the automatic update. The window stays open
// until the user closes it; the automatic update then ends the program with
// busflash-cli's exit code for its outcome, which the configurator reads.
#include <QApplication>
#include <QIcon>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "busflash/auto/bit_rate_memory.h"
#include "busflash/auto/help_text.h"
#include "busflash/ui/main_window.h"
#include "common/ui/message_service.h"
#include "common/updater_contract.h"
#include "common/workspace_location.h"

namespace {

constexpr const char* kUsage =
    "Usage: busflash                 the manual tool\n"
    "       busflash PORT BAUD_INDEX C1 C2 C3 C4 FIRMWARE_FILE PROJECT_FILE\n"
    "                                the automatic update, as the configurator\n"
    "                                starts it\n"
    "\n"
    "Arguments:\n";

bool Asks_For_Help(int argc, char** argv) {
  return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Answered before Qt starts: no display needed, no window opened.
  if (Asks_For_Help(argc, argv)) {
    std::cout << kUsage << busflash::Arguments_Help()
              << "\nWith the eight arguments the program ends, once its window is closed, with\n"
                 "busflash-cli's exit code for the update's outcome (130: closed before its end).\n"
                 "Without a display, busflash-cli runs the same automatic update.\n";
    return 0;
  }

  QApplication application(argc, argv);
  // No display name: the window's caption stays exactly its own.
  QApplication::setApplicationName(QStringLiteral("busflash"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("busflash")));

  // Qt has taken its own options out of argv; the rest are the updater's,
  // kept byte for byte (a path need not be valid in any encoding).
  std::vector<std::string> arguments(argv + 1, argv + argc);

  common::ui::Dialog_Message_Service messages;
  busflash::ui::Window_Services services;
  services.messages = &messages;
  // The configurator's workspace, found the same way it finds it.
  services.master_folder = common::Locate_Workspace(common::Executable_Folder()).root / common::updater::kMasterFolder;
  services.memory = busflash::Default_Bit_Rate_Memory();
  services.configured_bit_rate = busflash::Configured_Bit_Rate();

  busflash::ui::TFMain window(std::move(arguments), std::move(services));
  window.show();
  const int status = QApplication::exec();
  return window.Auto_Mode ? window.Exit_Code() : status;
}
