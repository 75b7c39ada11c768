// Arbitrary adapter output through the record reader and the identify check.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "busflash/adapter/reception_record.h"
#include "busflash/boot/boot_protocol.h"

namespace {

bool Trimmed(std::string_view s) {
  return s.empty() || (static_cast<unsigned char>(s.front()) > ' ' && static_cast<unsigned char>(s.back()) > ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  busflash::Record_Reader reader(text);
  std::size_t records = 0;
  while (const auto record = reader.Next_Record()) {
    // Every record uses up its "PR=", so there are never more records than that.
    if (++records > size / 3) std::abort();
    if (record->identifier.size() > 8 || record->data.size() > 16) std::abort();
    if (!Trimmed(record->identifier) || !Trimmed(record->data)) std::abort();
    (void)busflash::Decode_Data_Field(record->data);
  }
  (void)busflash::Converter_Answered(text);
  return 0;
}
