#pragma once
// Which language a language file is written in, for the texts the program
// does not carry itself (the toolkit's buttons and file dialog).
#include <string>
#include <string_view>

namespace marlith {

// The language code (as Qt names its translations: "de", "pt_BR") of a
// language file's name: the language's own name or its English one, letter
// case aside, with or without its accents ("Deutsch", "German", "Français",
// "Francais"). Empty for a name not known.
std::string Language_Code(std::string_view language_name);

}  // namespace marlith
