/*
 * Checks a language file line by line against the built-in English texts and returns what a
 * translator should correct. Check_Language_File hands each line to Parse_Language_Line; lines
 * that set nothing give at most one finding, while lines that set a text go on to the checks for
 * index, repeats, pilcrows and placeholders. A map of the indexes set so far serves both the
 * repeat check and the final search for untranslated texts. Findings therefore come in line order,
 * followed by the missing texts in index order.
 */
#include "marlith/texts/language_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "marlith/texts/language_lines.h"
#include "marlith/texts/text_decoding.h"
#include "marlith/texts/text_table.h"

namespace marlith {
namespace {

constexpr char32_t kPilcrow = 0x00B6;

// 15 gives "STR0015". Even the longest int needs only 15 bytes with "STR" and the terminator, so
// the buffer holds it.
std::string Index_Name(int index) {
  std::array<char, 16> name{};
  std::snprintf(name.data(), name.size(), "STR%04d", index);
  return name.data();
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string Joined(const std::vector<std::string>& items) {
  if (items.empty()) return "none";
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
  return out;
}

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

// Pilcrows must either be absent or enclose the whole text: one at the start
// and one at the end. Anything else loses part of the text.
std::string Pilcrow_Fault(const std::u32string& written) {
  const auto count = std::count(written.begin(), written.end(), kPilcrow);
  if (count == 0) return {};
  if (count % 2 != 0) return "unbalanced pilcrows: " + std::to_string(count) + " in the text";
  if (written.front() != kPilcrow || written.back() != kPilcrow || count != 2) {
    return "unbalanced pilcrows: the text must stand whole between two pilcrows, the rest is dropped";
  }
  return {};
}

// "str0015 = x", "ST0015 = x" or "0015 = x": a text line with a slip in its
// "STR", which the loader passes over as a comment.
bool Looks_Like_Text_Line(std::u32string_view line) {
  // Accepts up to four letters, optional blanks, at least one digit, optional blanks and "=". In
  // "ST0015 = x" the letters end at 2 and the digits at 6, and the "=" follows the blank. A
  // comment such as "Version 2 = x" fails, since its fifth character is neither blank nor digit.
  std::size_t i = 0;
  auto is_letter = [](char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); };
  while (i < line.size() && i < 4 && is_letter(line[i])) ++i;
  while (i < line.size() && line[i] == U' ') ++i;
  const std::size_t digits = i;
  while (i < line.size() && line[i] >= U'0' && line[i] <= U'9') ++i;
  if (i == digits) return false;
  while (i < line.size() && line[i] == U' ') ++i;
  return i < line.size() && line[i] == U'=';
}

}  // namespace

// Collects printf-style conversions and {name} fields in the order they appear, each with its full
// spelling, so "%d" and "%5d" count as different.
std::vector<std::string> Placeholders(std::string_view text) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      std::size_t j = i + 1;
      // "%%" prints a percent sign and takes no argument. Both characters are skipped, so "%%d"
      // yields nothing.
      if (j < text.size() && text[j] == '%') {
        i = j;
        continue;
      }
      while (j < text.size() && std::string_view("-+#0").find(text[j]) != std::string_view::npos) ++j;
      while (j < text.size() && (Is_Digit(text[j]) || text[j] == '.' || text[j] == '*')) ++j;
      while (j < text.size() && std::string_view("hlLqjzt").find(text[j]) != std::string_view::npos) ++j;
      // For "%-5.2f" the loops above pass "-" and "5.2", j stops on "f" and the whole six
      // characters are kept. In "50% off" a blank follows the sign, so nothing is added and the
      // scan goes on with the next character.
      if (j < text.size() && std::string_view("diouxXeEfFgGaAcspn").find(text[j]) != std::string_view::npos) {
        found.emplace_back(text.substr(i, j - i + 1));
        i = j;
      }
    } else if (text[i] == '{') {
      const std::size_t close = text.find('}', i + 1);
      // An unclosed brace or an empty "{}" is treated as ordinary text.
      if (close == std::string_view::npos || close == i + 1) continue;
      const std::string_view inside = text.substr(i + 1, close - i - 1);
      const bool name_like = std::all_of(inside.begin(), inside.end(), [](char c) {
        return Is_Digit(c) || c == '_' || c == ':' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      });
      // Braces around anything else, such as "{a b}", are not a field; i stays put, so what is
      // inside is still scanned.
      if (name_like) {
        found.emplace_back(text.substr(i, close - i + 1));
        i = close;
      }
    }
  }
  return found;
}

std::vector<Language_Finding> Check_Language_File(std::string_view bytes) {
  using Outcome = Language_Line::Outcome;
  Text_Table english;
  english.Load_Default_Texts();
  // A text of one blank in the English table marks an index as unused; such an index needs no
  // translation and no placeholder check.
  auto in_use = [&](int index) { return english[index] != " "; };

  std::vector<Language_Finding> findings;
  std::map<int, int> first_line;  // index -> line that set it first
  const std::vector<std::u32string> lines = Language_Lines(bytes);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const int number = static_cast<int>(k) + 1;
    const std::u32string trimmed = Trim_Controls(lines[k]);
    const Language_Line line = Parse_Language_Line(lines[k]);
    auto report = [&](int index, std::string message) { findings.push_back({number, index, std::move(message)}); };
    switch (line.outcome) {
      case Outcome::Other:
        if (Looks_Like_Text_Line(trimmed)) report(-1, "not read: a text line must begin with \"STR\" in capitals");
        // Leaves the switch and goes on with the next line, so a line that sets nothing never
        // reaches first_line and its index can still be reported as untranslated.
        continue;
      case Outcome::No_Equals:
        report(-1, "not read: no \"=\" after the index");
        continue;
      case Outcome::Bad_Index:
        report(-1, "not read: bad index " + Quoted(Encode_Utf8(Trim_Blanks(line.index_text))) +
                       " (write STR, the index, a blank, then \"=\")");
        continue;
      case Outcome::Out_Of_Range:
        report(line.index, "not read: index " + std::to_string(line.index) + " is outside 0..1999");
        continue;
      case Outcome::Empty_Text:
        report(line.index, "not read: no text after \"=\" (a text of blanks goes between two pilcrows)");
        continue;
      case Outcome::Sets:
        break;
    }
    // The rule drops the one character before "=" unread: without a blank
    // there the line sets another index than the one written.
    if (line.dropped_before_equals != U' ' && line.dropped_before_equals != U'\t') {
      report(line.index, "missing blank before \"=\": the line sets index " + std::to_string(line.index) +
                             ", not the index written");
    }
    // emplace keeps the existing entry, so a third setting also refers back to the first line and
    // not to the second.
    if (const auto [it, inserted] = first_line.emplace(line.index, number); !inserted) {
      report(line.index, "set twice, first on line " + std::to_string(it->second) + "; this line wins");
    }
    if (const std::string fault = Pilcrow_Fault(line.written); !fault.empty()) report(line.index, fault);
    if (in_use(line.index)) {
      std::vector<std::string> expected = Placeholders(english[line.index]);
      std::vector<std::string> got = Placeholders(line.text);
      // Sorted because a translation may change the word order; what must agree is which
      // placeholders occur and how often.
      std::sort(expected.begin(), expected.end());
      std::sort(got.begin(), got.end());
      if (expected != got) {
        report(line.index, "placeholders " + Joined(got) + " differ from the English " + Joined(expected));
      }
    }
  }
  for (int index = 0; index < kTextCount; ++index) {
    if (in_use(index) && !first_line.contains(index)) {
      findings.push_back({0, index, "not translated (English: " + Quoted(english[index]) + ")"});
    }
  }
  return findings;
}

std::string Format_Finding(const Language_Finding& finding) {
  std::string out;
  if (finding.line > 0) out = "line " + std::to_string(finding.line);
  if (finding.index >= 0) out += (out.empty() ? "" : ", ") + Index_Name(finding.index);
  return out + ": " + finding.message;
}

}  // namespace marlith
