// The configurator: prepares the workspace beside the program (or in the
// user's data folder when installed), then runs the main window.
#include <QApplication>
#include <QIcon>

#include "common/ui/message_service.h"
#include "common/workspace_location.h"
#include "marlith/languages/carried_language_files.h"
#include "marlith/model/table_helpers.h"
#include "marlith/texts/text_table.h"
#include "marlith/ui/app/about_window.h"
#include "marlith/ui/app/main_window.h"
#include "marlith/ui/app/qt_language.h"
#include "marlith/workspace/startup.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("marlith"));
  // No display name: the desktop would add it to every window caption.
  // The installed icon when the desktop has it, else our own drawing.
  QApplication::setWindowIcon(
      QIcon::fromTheme(QStringLiteral("marlith"), QIcon(marlith::ui::Draw_Converter_Picture(64))));

  marlith::Workspace_State state;
  marlith::Text_Table texts;
  const marlith::Startup_Result startup = marlith::Run_Startup(state, texts, common::Executable_Folder(), marlith::Carried_Language_Files());
  marlith::ui::Use_Qt_Language(state.Selected_Language);
  marlith::Row_Clipboard clipboard;
  common::ui::Dialog_Message_Service messages;

  marlith::ui::TFMarlithFirmWare window({state, texts, clipboard, messages}, marlith::ui::Default_Services(state),
                                        startup);
  window.show();
  return QApplication::exec();
}
