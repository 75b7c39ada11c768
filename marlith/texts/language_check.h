#pragma once
// The translators' check of a language file: everything that makes the file
// read differently from what its author meant, against the built-in texts.
#include <string>
#include <string_view>
#include <vector>

namespace marlith {

struct Language_Finding {
  int line = 0;    // 1-based; 0 when the finding belongs to no line
  int index = -1;  // the text index; -1 when the line names none
  std::string message;
};

// Findings in line order, then the texts in use the file does not set, in
// index order. A text in use is one whose built-in text is not a single
// blank; texts the file sets beyond those are not findings.
std::vector<Language_Finding> Check_Language_File(std::string_view bytes);

// "line 12, STR0015: message", "line 12: message" or "STR0015: message".
std::string Format_Finding(const Language_Finding& finding);

// The placeholders of a text, in order: printf conversions ("%d", "%5.2f",
// "%s"; "%%" is none) and numbered or named braces ("{0}", "{name}").
std::vector<std::string> Placeholders(std::string_view text);

}  // namespace marlith
