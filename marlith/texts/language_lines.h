#pragma once
// The line rule of language files, shared by the loader and the translators'
// check so both read a file the same way.
#include <string>
#include <string_view>
#include <vector>

namespace marlith {

// The file's lines, decoded (see Decode_Text_File); a line ends with CR LF,
// LF or CR. Element k is line k + 1.
std::vector<std::u32string> Language_Lines(std::string_view bytes);

struct Language_Line {
  enum class Outcome {
    Other,         // does not begin with "STR": a comment or blank line
    No_Equals,     // begins with "STR" but has no "="
    Bad_Index,     // the index characters are not a whole number
    Out_Of_Range,  // index below 0 or above 1999
    Empty_Text,    // nothing (or only a comment) after "="
    Sets,          // sets `text` at `index`
  };
  Outcome outcome = Outcome::Other;
  int index = -1;
  // The characters the index was read from: everything between "STR" and the
  // one character just before "=" (which the rule drops unread).
  std::u32string index_text;
  char32_t dropped_before_equals = 0;
  // The text after "=" with the comment removed, pilcrows still in it.
  std::u32string written;
  // What the line stores (UTF-8), for Sets.
  std::string text;
};

Language_Line Parse_Language_Line(std::u32string_view raw);

}  // namespace marlith
