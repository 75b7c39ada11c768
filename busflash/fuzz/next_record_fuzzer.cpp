// Arbitrary adapter output through the record reader and the reading of
// records as frames.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "busflash/adapter/reception_record.h"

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
    const busflash::Can_Frame frame = busflash::Frame_Of_Record(*record);
    if (frame.data_unreadable != !busflash::Decode_Data_Field(record->data)) std::abort();
    if (!frame.id_unreadable && record->identifier.size() != 8) std::abort();
  }
  return 0;
}
