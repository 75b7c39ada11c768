/*
 * Finds the language code for a language file's name by a linear search of a constant table.
 * Language_Code compares the name with the rows in order through Same_Name, which applies Lower to
 * both sides, and the first match wins. In the table a literal is split after a hex escape when
 * the next letter is a hex digit, since "\xA7ais" would take the "a" into the escape.
 */
#include "marlith/texts/language_code.h"

#include <utility>

namespace marlith {

namespace {

// Names as users name their language files, each with the code of Qt's own
// translation.
constexpr std::pair<std::string_view, std::string_view> kLanguages[] = {
    {"English", "en"},
    {"Deutsch", "de"},
    {"German", "de"},
    {"Italiano", "it"},
    {"Italian", "it"},
    {"Fran\xC3\xA7"
     "ais",
     "fr"},
    {"Francais", "fr"},
    {"French", "fr"},
    {"Espa\xC3\xB1ol", "es"},
    {"Espanol", "es"},
    {"Spanish", "es"},
    {"Nederlands", "nl"},
    {"Dutch", "nl"},
    {"Polski", "pl"},
    {"Polish", "pl"},
    {"Portugu\xC3\xAAs", "pt_BR"},
    {"Portugues", "pt_BR"},
    {"Portuguese", "pt_BR"},
    {"\xC4\x8C"
     "e\xC5\xA1tina",
     "cs"},
    {"Cestina", "cs"},
    {"Czech", "cs"},
    {"Dansk", "da"},
    {"Danish", "da"},
    {"Suomi", "fi"},
    {"Finnish", "fi"},
    {"Magyar", "hu"},
    {"Hungarian", "hu"},
    {"Sloven\xC4\x8Dina", "sk"},
    {"Slovencina", "sk"},
    {"Slovak", "sk"},
    {"Hrvatski", "hr"},
    {"Croatian", "hr"},
    {"Catal\xC3\xA0", "ca"},
    {"Catalan", "ca"},
    {"Latvie\xC5\xA1u", "lv"},
    {"Latvian", "lv"},
    {"T\xC3\xBCrk\xC3\xA7"
     "e",
     "tr"},
    {"Turkish", "tr"},
    {"\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9", "ru"},  // Russian, in Cyrillic
    {"Russian", "ru"},
    {"\xD0\xA3\xD0\xBA\xD1\x80\xD0\xB0\xD1\x97\xD0\xBD\xD1\x81\xD1\x8C\xD0\xBA\xD0\xB0", "uk"},  // Ukrainian
    {"Ukrainian", "uk"},
    {"\xD0\x91\xD1\x8A\xD0\xBB\xD0\xB3\xD0\xB0\xD1\x80\xD1\x81\xD0\xBA\xD0\xB8", "bg"},  // Bulgarian
    {"Bulgarian", "bg"},
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "ja"},  // Japanese
    {"Japanese", "ja"},
    {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", "ko"},  // Korean
    {"Korean", "ko"},
    {"\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87", "zh_CN"},  // simplified Chinese
    {"Chinese", "zh_CN"},
    {"\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87", "zh_TW"},  // traditional Chinese
    {"Svenska", "sv"},
    {"Swedish", "sv"},
};

// Only A to Z are folded, whatever the locale. The bytes of a multi-byte UTF-8 character lie
// outside that range, so they pass unchanged and must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Sizes are in bytes and must be equal, which keeps b[i] in range and stops a prefix from
// matching: "Deutsch2" is not "Deutsch".
bool Same_Name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string Language_Code(std::string_view language_name) {
  for (const auto& [name, code] : kLanguages) {
    if (Same_Name(name, language_name)) return std::string(code);
  }
  // An empty name ends here too, as no row has one.
  return {};
}

}  // namespace marlith
