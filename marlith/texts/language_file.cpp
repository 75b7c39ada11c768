// Language files: decoding by byte-order mark and the line rule.
#include <fstream>
#include <iterator>
#include <optional>

#include "common/text_to_int.h"
#include "marlith/texts/file_names.h"
#include "marlith/texts/language_lines.h"
#include "marlith/texts/text_decoding.h"
#include "marlith/texts/text_table.h"

namespace marlith {
namespace {

constexpr char32_t kPilcrow = 0x00B6;
constexpr std::u32string_view kCommentMarker = U"/#/";

}  // namespace

Language_Line Parse_Language_Line(std::u32string_view raw) {
  using Outcome = Language_Line::Outcome;
  Language_Line result;
  const std::u32string line = Trim_Controls(raw);
  if (line.rfind(U"STR", 0) != 0) return result;
  const std::size_t equals = line.find(U'=');
  if (equals == std::u32string::npos) {
    result.outcome = Outcome::No_Equals;
    return result;
  }

  // The index is read from the characters after "STR" up to the one just
  // before the character preceding "=": in "STR0012 = x" that drops the blank,
  // in "STR12=x" it drops the 2 and the line sets index 1. Files in the field
  // are written for this rule, so it stays.
  const std::size_t p = equals + 1;  // counted from 1
  if (p > 5) result.index_text = line.substr(3, p - 5);
  if (equals > 3) result.dropped_before_equals = line[equals - 1];
  const std::string digits = Encode_Utf8(Trim_Blanks(result.index_text));
  const std::optional<std::int32_t> index = common::Parse_Int32(digits);
  if (!index) {
    result.outcome = Outcome::Bad_Index;
    return result;
  }
  result.index = *index;
  if (*index < 0 || *index >= kTextCount) {
    result.outcome = Outcome::Out_Of_Range;
    return result;
  }

  std::u32string text = Trim_Blanks(std::u32string_view(line).substr(equals + 1));
  if (const std::size_t comment = text.find(kCommentMarker); comment != std::u32string::npos) {
    text = Trim_Blanks(std::u32string_view(text).substr(0, comment));
  }
  if (text.empty()) {
    result.outcome = Outcome::Empty_Text;
    return result;
  }
  result.written = text;
  // Pilcrows keep blanks at either end: a leading one is dropped, the next one
  // ends the text.
  if (text.front() == kPilcrow) text.erase(0, 1);
  if (const std::size_t end = text.find(kPilcrow); end != std::u32string::npos) text.resize(end);
  result.outcome = Outcome::Sets;
  result.text = Encode_Utf8(text);
  return result;
}

std::vector<std::u32string> Language_Lines(std::string_view bytes) {
  const std::u32string content = Decode_Text_File(bytes);
  std::vector<std::u32string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find_first_of(U"\r\n", start);
    if (end == std::u32string::npos) end = content.size();
    lines.push_back(content.substr(start, end - start));
    // A line ends with CR LF, LF or CR.
    start = end + 1;
    if (end + 1 < content.size() && content[end] == U'\r' && content[end + 1] == U'\n') ++start;
  }
  return lines;
}

void Text_Table::Load_Language_Bytes(std::string_view bytes) {
  for (const std::u32string& raw : Language_Lines(bytes)) {
    Language_Line line = Parse_Language_Line(raw);
    if (line.outcome == Language_Line::Outcome::Sets) Set(line.index, std::move(line.text));
  }
}

bool Text_Table::Load_Language_File(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  Load_Language_Bytes(bytes);
  return true;
}

void Load_Language(Text_Table& table, const std::filesystem::path& dir_language, std::string& selected_language) {
  table.Load_Default_Texts();
  const std::filesystem::path chosen = dir_language / (selected_language + ".lng");
  if (File_Exists(chosen)) {
    (void)table.Load_Language_File(chosen);
    return;
  }
  selected_language = "English";
  const std::filesystem::path english = dir_language / "English.lng";
  if (File_Exists(english)) (void)table.Load_Language_File(english);
}

}  // namespace marlith
