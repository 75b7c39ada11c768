// Language files: decoding and the line rule. (Being written.)
#include "marlith/texts/text_table.h"

namespace marlith {

bool Text_Table::Load_Language_File(const std::filesystem::path&) { return false; }

void Load_Language(Text_Table& table, const std::filesystem::path&, std::string& selected_language) {
  table.Load_Default_Texts();
  selected_language = "English";
}

}  // namespace marlith
