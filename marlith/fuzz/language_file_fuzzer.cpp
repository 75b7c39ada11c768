#include <cstdint>
#include <string_view>

#include "marlith/texts/language_check.h"
#include "marlith/texts/text_decoding.h"
#include "marlith/texts/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  marlith::Text_Table table;
  table.Load_Default_Texts();
  table.Load_Language_Bytes(bytes);
  // Whatever the file held, the table holds valid UTF-8.
  for (int i = 0; i < marlith::kTextCount; ++i) {
    const std::u32string decoded = marlith::Decode_Utf8(table[i]);
    if (marlith::Encode_Utf8(decoded) != table[i]) __builtin_trap();
  }
  // The translators' check reads the same bytes and names what it reports.
  for (const marlith::Language_Finding& finding : marlith::Check_Language_File(bytes)) {
    if (marlith::Format_Finding(finding).empty()) __builtin_trap();
  }
  return 0;
}
