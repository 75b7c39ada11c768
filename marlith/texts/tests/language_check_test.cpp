/*
 * Tests the check of language files by adding lines to a complete file, or leaving one out, and
 * comparing the findings as formatted strings. Complete_File builds the base, Line_Count gives the
 * position of the next appended line, and Formatted runs the check and the formatting together.
 * The base alone must give no findings, so what a case reports comes from its own change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "marlith/texts/language_check.h"
#include "marlith/texts/text_table.h"

namespace marlith {
namespace {

// A file that sets every text in use to its English text, as English.lng
// does; the cases add their faulty lines after it.
std::string Complete_File(int leave_out = -1) {
  std::string file = "\xEF\xBB\xBF# complete\r\n";
  for (const auto& [index, text] : Builtin_Texts()) {
    if (index == leave_out) continue;
    const std::string value(text);
    // Blanks at the ends of a text are trimmed on reading unless pilcrows enclose them. front()
    // and back() need a text that is not empty.
    const bool blanks = value.front() == ' ' || value.back() == ' ';
    char name[16];
    // The blank before "=" is needed: the character there is dropped unread, so "STR0015=" would
    // set index 1.
    std::snprintf(name, sizeof name, "STR%04d = ", index);
    file += name + (blanks ? "\xC2\xB6" + value + "\xC2\xB6" : value) + "\r\n";
  }
  return file;
}

int Line_Count(const std::string& file) {
  return static_cast<int>(std::count(file.begin(), file.end(), '\n'));
}

std::vector<std::string> Formatted(const std::string& file) {
  std::vector<std::string> out;
  for (const Language_Finding& finding : Check_Language_File(file)) out.push_back(Format_Finding(finding));
  return out;
}

TEST(Language_Check, CompleteFileHasNoFindings) {
  EXPECT_EQ(Formatted(Complete_File()), std::vector<std::string>{});
  // Comments, blank lines, a text beyond those in use, a tab before "=" and
  // a comment after the text are all fine.
  EXPECT_EQ(Formatted(Complete_File() + "\r\n   \r\n# note\r\nSTR0999 = extra {0} %d\r\nSTR0998\t= tab /#/ why\r\n"),
            std::vector<std::string>{});
}

// Lines that are not read set nothing, but the base already sets the texts in use, so no "not
// translated" finding joins in. The pilcrow cases use index 999, which the base does not set, to
// keep out "set twice". In "STR12=Neu" the "=" is at offset 5, so only "1" is read as the index.
TEST(Language_Check, EachFaultyLineIsNamed) {
  const std::string base = Complete_File();
  const int next = Line_Count(base) + 1;
  const std::string at = "line " + std::to_string(next);
  const struct {
    const char* line;
    std::vector<std::string> expected;
  } cases[] = {
      {"str0015 = Neu", {at + ": not read: a text line must begin with \"STR\" in capitals"}},
      {"0015 = Neu", {at + ": not read: a text line must begin with \"STR\" in capitals"}},
      {"STR0015 Neu", {at + ": not read: no \"=\" after the index"}},
      {"STRxy15 = Neu", {at + ": not read: bad index \"xy15\" (write STR, the index, a blank, then \"=\")"}},
      {"STR2000 = Neu", {at + ", STR2000: not read: index 2000 is outside 0..1999"}},
      {"STR-001 = Neu", {at + ": not read: index -1 is outside 0..1999"}},
      {"STR0318 = ", {at + ", STR0318: not read: no text after \"=\" (a text of blanks goes between two pilcrows)"}},
      {"STR0318 = /#/ only a comment",
       {at + ", STR0318: not read: no text after \"=\" (a text of blanks goes between two pilcrows)"}},
      {"STR0015 = Neu", {at + ", STR0015: set twice, first on line 17; this line wins"}},
      // The digit before "=" is dropped unread: index 1, which is set already.
      {"STR12=Neu",
       {at + ", STR0001: missing blank before \"=\": the line sets index 1, not the index written",
        at + ", STR0001: set twice, first on line 3; this line wins"}},
      {"STR0999 = \xC2\xB6Keine ", {at + ", STR0999: unbalanced pilcrows: 1 in the text"}},
      {"STR0999 = \xC2\xB6Keine \xC2\xB6 Konfiguration",
       {at + ", STR0999: unbalanced pilcrows: the text must stand whole between two pilcrows, the rest is dropped"}},
      {"STR0999 = Keine \xC2\xB6 \xC2\xB6",
       {at + ", STR0999: unbalanced pilcrows: the text must stand whole between two pilcrows, the rest is dropped"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> expected = c.expected;
    EXPECT_EQ(Formatted(base + c.line + "\r\n"), expected);
  }
}

// The base leaves index 1729 out so that the added line sets it once, without a "set twice"
// finding.
TEST(Language_Check, PlaceholdersMustMatchTheEnglishText) {
  // Index 1729 ("Error row ") has none: any added placeholder is a fault.
  const std::string base = Complete_File(1729);
  const std::string at = "line " + std::to_string(Line_Count(base) + 1) + ", STR1729: ";
  // The literal is split after \xB6 because the F of "Fehler" would otherwise be read as a hex
  // digit.
  EXPECT_EQ(Formatted(base + "STR1729 = \xC2\xB6" "Fehler in Zeile %d \xC2\xB6\r\n"),
            std::vector<std::string>{at + "placeholders %d differ from the English none"});
  EXPECT_EQ(Formatted(base + "STR1729 = \xC2\xB6" "Fehler 100%% {} \xC2\xB6\r\n"), std::vector<std::string>{});
}

TEST(Language_Check, TextsInUseLeftOutAreListedByIndex) {
  Text_Table english;
  english.Load_Default_Texts();
  const std::vector<std::string> findings = Formatted(Complete_File(83));
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0], "STR0083: not translated (English: \"" + english[83] + "\")");
}

// A conversion is returned whole, with flag, width and length, as in "%-3ld". A blank after "%" is
// not taken as a flag, so "50% of" gives none, and neither do braces that are empty or hold
// blanks.
TEST(Language_Check, PlaceholdersOfAText) {
  const struct {
    const char* text;
    std::vector<std::string> expected;
  } cases[] = {
      {"The firmware file %s is missing", {"%s"}},
      {"%d of %5.2f and %-3ld", {"%d", "%5.2f", "%-3ld"}},
      {"100%% done, 50% of the rows", {}},
      {"{0} of {1}, {name} and {}", {"{0}", "{1}", "{name}"}},
      {"a { b } and %", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Placeholders(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace marlith
