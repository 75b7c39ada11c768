#pragma once
// Qt's own texts (the Yes, No, OK and Cancel of message boxes, the file
// dialog) in the language of the language file in use.
#include <filesystem>
#include <string>

#include "marlith/texts/text_table.h"

namespace marlith::ui {

// Installs Qt's translation for `language_name` (a language file's name),
// replacing the one installed before; English, Qt's own, when the language
// is not known or Qt has no translation for it. True when one is installed.
bool Use_Qt_Language(const std::string& language_name);

// Load_Language, then Qt's own texts in the language actually loaded
// (English when the file has gone meanwhile), so that message box buttons
// and dialogs speak the language of the texts around them.
void Use_Language(Text_Table& texts, const std::filesystem::path& dir_language, std::string& selected_language);

}  // namespace marlith::ui
