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

std::string Fill_Text(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string filled;
  auto next = values.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char after = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] == '%' && after == '%') {
      filled += '%';
      ++i;
    } else if (text[i] == '%' && (after == 's' || after == 'd') && next != values.end()) {
      filled += *next++;
      ++i;
    } else {
      filled += text[i];
    }
  }
  return filled;
}

}  // namespace marlith
