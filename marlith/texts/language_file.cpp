// Language files: decoding by byte-order mark and the line rule.
#include <fstream>
#include <iterator>
#include <optional>

#include "common/text_to_int.h"
#include "marlith/texts/file_names.h"
#include "marlith/texts/text_decoding.h"
#include "marlith/texts/text_table.h"

namespace marlith {
namespace {

constexpr char32_t kPilcrow = 0x00B6;
constexpr std::u32string_view kCommentMarker = U"/#/";

struct Text_Line {
  int index;
  std::string text;
};

// One line of a language file; nullopt for every line that sets nothing.
std::optional<Text_Line> Parse_Line(std::u32string_view raw) {
  const std::u32string line = Trim_Controls(raw);
  if (line.rfind(U"STR", 0) != 0) return std::nullopt;
  const std::size_t equals = line.find(U'=');
  if (equals == std::u32string::npos) return std::nullopt;

  // The index is read from the characters after "STR" up to the one just
  // before the character preceding "=": in "STR0012 = x" that drops the blank,
  // in "STR12=x" it drops the 2 and the line sets index 1. Files in the field
  // are written for this rule, so it stays.
  const std::size_t p = equals + 1;  // counted from 1
  std::u32string index_text;
  if (p > 5) index_text = line.substr(3, p - 5);
  const std::string digits = Encode_Utf8(Trim_Blanks(index_text));
  const std::optional<std::int32_t> index = common::Parse_Int32(digits);
  if (!index || *index < 0 || *index >= kTextCount) return std::nullopt;

  std::u32string text = Trim_Blanks(std::u32string_view(line).substr(equals + 1));
  if (text.empty()) return std::nullopt;
  if (const std::size_t comment = text.find(kCommentMarker); comment != std::u32string::npos) {
    text = Trim_Blanks(std::u32string_view(text).substr(0, comment));
    if (text.empty()) return std::nullopt;
  }
  // Pilcrows keep blanks at either end: a leading one is dropped, the next one
  // ends the text.
  if (text.front() == kPilcrow) text.erase(0, 1);
  if (const std::size_t end = text.find(kPilcrow); end != std::u32string::npos) text.resize(end);
  return Text_Line{*index, Encode_Utf8(text)};
}

}  // namespace

void Text_Table::Load_Language_Bytes(std::string_view bytes) {
  const std::u32string content = Decode_Text_File(bytes);
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find_first_of(U"\r\n", start);
    if (end == std::u32string::npos) end = content.size();
    if (auto line = Parse_Line(std::u32string_view(content).substr(start, end - start))) {
      Set(line->index, std::move(line->text));
    }
    // A line ends with CR LF, LF or CR.
    start = end + 1;
    if (end + 1 < content.size() && content[end] == U'\r' && content[end + 1] == U'\n') ++start;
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
