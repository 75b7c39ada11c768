#include "marlith/texts/text_table.h"

namespace marlith {

namespace {
const std::string kBlank = " ";
}

Text_Table::Text_Table() { texts_.fill(kBlank); }

const std::string& Text_Table::operator[](int index) const {
  if (index < 0 || index >= kTextCount) return kBlank;
  return texts_[static_cast<std::size_t>(index)];
}

void Text_Table::Set(int index, std::string text) {
  if (index < 0 || index >= kTextCount) return;
  texts_[static_cast<std::size_t>(index)] = std::move(text);
}

void Text_Table::Load_Default_Texts() {
  texts_.fill(kBlank);
  for (const auto& [index, text] : Builtin_Texts()) Set(index, text);
}

}  // namespace marlith
