#include "busflash/adapter/reception_record.h"

namespace busflash {
namespace {

constexpr std::string_view kRecordStart = "PR=";

bool Blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string_view Trim_Blanks(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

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
  const std::string_view rest(text_);
  Reception_Record record;
  record.identifier = Trim_Blanks(rest.substr(0, 8));
  if (rest.size() > 9) record.data = Trim_Blanks(rest.substr(9, 16));
  return record;
}

}  // namespace busflash
