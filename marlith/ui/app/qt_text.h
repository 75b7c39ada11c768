#pragma once
// Paths between the core and Qt; the texts themselves go through the
// editors' helpers (To_Q, From_Q, Text_Of).
#include <QString>
#include <filesystem>

#include "marlith/ui/editors/editor_texts.h"

namespace marlith::ui {

inline QString Path_Text(const std::filesystem::path& path) { return To_Q(path.string()); }

inline std::filesystem::path To_Path(const QString& text) { return std::filesystem::path(From_Q(text)); }

}  // namespace marlith::ui
