/*
 * Cuts adapter output into records and turns each record into a CAN frame. Record_Reader keeps its
 * own copy of the text and shortens it with every record taken. Cutting is lenient and accepts
 * short fields; Frame_Of_Record then checks them strictly and flags what it can't read.
 */
#include "busflash/adapter/reception_record.h"

#include "busflash/channel/hex_text.h"

namespace busflash {
namespace {

constexpr std::string_view kRecordStart = "PR=";

// Without the cast, bytes from 0x80 up could be negative where char is signed and would count as
// blanks.
bool Blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::optional<std::uint32_t> Identifier_Field(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  std::uint32_t field = 0;
  for (const char c : text) {
    // Upper case only: the comparison with the boot-loader's identifier is
    // one of exact text.
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return std::nullopt;
    // Eight digits of four bits fill the 32 bits exactly, so nothing is shifted out.
    field = field << 4 | static_cast<std::uint32_t>(Hex_Digit_Value(c));
  }
  return field;
}

}  // namespace

std::string_view Trim_Blanks(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

// Without a "PR=" the text stays empty and the first Next_Record returns nothing.
Record_Reader::Record_Reader(std::string_view collected) {
  const auto start = collected.find(kRecordStart);
  if (start != std::string_view::npos) text_ = Trim_Blanks(collected.substr(start));
}

std::optional<Reception_Record> Record_Reader::Next_Record() {
  const auto start = text_.find(kRecordStart);
  if (start == std::string::npos) return std::nullopt;
  // The text keeps the rest of this record: the next search for "PR="
  // finds the following one.
  text_ = std::string(Trim_Blanks(std::string_view(text_).substr(start + kRecordStart.size())));
  // Taken only after the assignment above, which would invalidate an earlier view.
  const std::string_view rest(text_);
  Reception_Record record;
  record.identifier = Trim_Blanks(rest.substr(0, 8));
  // Position 8 is the separator. The size check also keeps substr from throwing on a short rest
  // such as "2205".
  if (rest.size() > 9) record.data = Trim_Blanks(rest.substr(9, 16));
  return record;
}

std::optional<Frame_Data> Decode_Data_Field(std::string_view data) {
  if (data.size() != 16) return std::nullopt;
  Frame_Data bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = Hex_Digit_Value(data[2 * i]);
    const int low = Hex_Digit_Value(data[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return bytes;
}

Can_Frame Frame_Of_Record(const Reception_Record& record) {
  const std::optional<std::uint32_t> field = Identifier_Field(record.identifier);
  const std::optional<Frame_Data> data = Decode_Data_Field(record.data);
  Can_Frame frame = Frame_Of_Field(field.value_or(0), data.value_or(Frame_Data{}));
  // The flag tells an unreadable identifier from a real field of 0, which stands in for it above.
  frame.id_unreadable = !field;
  if (!data) {
    frame.data_unreadable = true;
    frame.length = 0;
  }
  return frame;
}

}  // namespace busflash
