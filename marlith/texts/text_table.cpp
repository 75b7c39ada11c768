/*
 * Holds the numbered texts in a fixed array and fills values into their placeholders. Reads
 * outside the range give a blank and writes there are dropped, so callers need no range check of
 * their own.
 */
#include "marlith/texts/text_table.h"

#include <algorithm>

namespace marlith {

namespace {
// Lives as long as the program, because `operator[]` hands out references to it.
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

std::string Fill_Text(std::string_view text, std::span<const std::string_view> values) {
  std::string filled;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char after = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] == '%' && after == '%') {
      filled += '%';
      ++i;
      continue;
    }
    // Only this form advances `next`; numbered placeholders leave it alone and may repeat a value.
    if (text[i] == '%' && (after == 's' || after == 'd') && next < values.size()) {
      filled += values[next++];
      ++i;
      continue;
    }
    if (text[i] == '{') {
      const std::size_t close = text.find('}', i + 1);
      const std::string_view digits = close == std::string_view::npos ? "" : text.substr(i + 1, close - i - 1);
      // At most three digits keep `std::stoul` from overflowing. "{}", "{x}" or a brace never
      // closed falls through and is copied as written.
      if (!digits.empty() && digits.size() < 4 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        if (const std::size_t n = std::stoul(std::string(digits)); n < values.size()) {
          filled += values[n];
          i = close;
          continue;
        }
      }
    }
    filled += text[i];
  }
  return filled;
}

}  // namespace marlith
