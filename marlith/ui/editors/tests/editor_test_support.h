/*
 * Gives an editor test its own temporary workspace with the configuration Line_4 active, and
 * helpers that move file contents to and from strings unchanged.
 */
#pragma once
// A temporary workspace with one active configuration, the built-in texts and
// a message service that records what the windows said.
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/ui/message_service.h"
#include "marlith/texts/text_table.h"
#include "marlith/workspace/workspace_state.h"

namespace marlith::ui::testing {

struct Editor_Setup {
  // Declared first and so destroyed last: the folder is removed only after the other members are
  // gone.
  QTemporaryDir folder;
  Workspace_State state;
  Text_Table texts;
  common::ui::Recording_Message_Service messages;

  Editor_Setup() {
    Set_Workspace_Folders(state, std::filesystem::path(folder.path().toStdString()));
    // Dir_Projects is filled by the call above, so the order matters.
    std::filesystem::create_directories(state.Dir_Projects / "Line_4");
    Make_Active(state, "Line_4");
    texts.Load_Default_Texts();
  }
};

inline void Write_Text_File(const std::filesystem::path& path, const std::string& content) {
  // Binary mode keeps line ends as given, so contents can be compared exactly.
  std::ofstream out(path, std::ios::binary);
  out << content;
}

inline std::string Read_Text_File(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace marlith::ui::testing
