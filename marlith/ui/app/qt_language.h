#pragma once
// Qt's own texts (the Yes, No, OK and Cancel of message boxes, the file
// dialog) in the language of the language file in use.
#include <string>

namespace marlith::ui {

// Installs Qt's translation for `language_name` (a language file's name),
// replacing the one installed before; English, Qt's own, when the language
// is not known or Qt has no translation for it. True when one is installed.
bool Use_Qt_Language(const std::string& language_name);

}  // namespace marlith::ui
