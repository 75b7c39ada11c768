#pragma once
// Texts and paths between the core (UTF-8 std::string, std::filesystem) and
// Qt, for both programs' windows.
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace common::ui {

QString To_Q(std::string_view text);
std::string From_Q(const QString& text);

QString Path_Text(const std::filesystem::path& path);

// A tool tip that shows its text as it stands: Qt renders a tip as rich text
// when it merely looks like markup, and tips may hold language-file or port
// texts.
QString Plain_Tool_Tip(const QString& text);

}  // namespace common::ui
