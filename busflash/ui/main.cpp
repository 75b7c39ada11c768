// The CAN updater: without arguments the manual tool, with the
// configurator's eight arguments the automatic update. The window stays open
// until the user closes it.
#include <QApplication>
#include <QIcon>
#include <string>
#include <vector>

#include "busflash/ui/main_window.h"
#include "common/ui/message_service.h"
#include "common/workspace_location.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("busflash"));
  QApplication::setApplicationDisplayName(QStringLiteral("Busflash"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("busflash")));

  // Qt has taken its own options out; the rest are the updater's.
  std::vector<std::string> arguments;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toLocal8Bit().toStdString());

  common::ui::Dialog_Message_Service messages;
  busflash::ui::Window_Services services;
  services.messages = &messages;
  // The configurator's workspace, found the same way it finds it.
  services.master_folder = common::Locate_Workspace(common::Executable_Folder()).root / "MASTER";

  busflash::ui::TFMain window(std::move(arguments), std::move(services));
  window.show();
  return QApplication::exec();
}
