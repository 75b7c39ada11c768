#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/text_to_int.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto narrow = common::Parse_Int32(text);
  const auto wide = common::Parse_Int64(text);
  // Every text the 32-bit rule takes, the 64-bit rule takes too.
  if (narrow && !wide) std::abort();
  if (common::Text_To_Int(text, -7) != narrow.value_or(-7)) std::abort();
  return 0;
}
