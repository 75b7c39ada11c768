#pragma once
// What every configurator window works on: the one workspace record, the
// text table, the row clipboard of the frame tables and the message service.
// All of them live for the whole run and are owned by main().
#include <QString>
#include <functional>

#include "common/ui/message_service.h"
#include "marlith/model/table_helpers.h"
#include "marlith/texts/text_table.h"
#include "marlith/workspace/workspace_state.h"

namespace marlith::ui {

struct App_Context {
  Workspace_State& state;
  Text_Table& texts;
  Row_Clipboard& clipboard;
  common::ui::Message_Service& messages;
};

// Asks for the name of an existing file: parent, caption, the folder to
// start in (empty: the dialog's own choice), filter; empty when the user
// cancels.
using Open_File_Asker = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

}  // namespace marlith::ui
