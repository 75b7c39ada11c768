#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "marlith/texts/text_decoding.h"
#include "marlith/texts/text_table.h"

namespace marlith {
namespace {

// UTF-8 of U+00B6, the pilcrow that keeps blanks at the ends of a text.
const std::string kP = "\xC2\xB6";
const std::string kBom = "\xEF\xBB\xBF";

struct Line_Case {
  const char* name;
  std::string line;  // one line of a UTF-8 file with a byte-order mark
  int index;         // the index the line should set; -1: sets nothing
  std::string text;
};

class Language_Line : public ::testing::TestWithParam<Line_Case> {};

TEST(Fill_Text, PutsTheValuesInOrderAndOnlyOnce) {
  EXPECT_EQ(Fill_Text("%s holds %d bytes", {"\"a.bin\"", "12"}), "\"a.bin\" holds 12 bytes");
  // A value that looks like a placeholder is not filled again.
  EXPECT_EQ(Fill_Text("%s: %d", {"100%s", "7"}), "100%s: 7");
  EXPECT_EQ(Fill_Text("100%% of %d", {"8"}), "100% of 8");
  // Missing values leave the placeholder, surplus values are dropped, other
  // conversions and a lone "%" at the end stay as written.
  EXPECT_EQ(Fill_Text("rows %d and %d", {"1"}), "rows 1 and %d");
  EXPECT_EQ(Fill_Text("row %d", {"1", "2"}), "row 1");
  EXPECT_EQ(Fill_Text("%x and %", {"1"}), "%x and %");
}

TEST(Fill_Text, NumberedPlaceholdersGoWhereTheLanguagePutsThem) {
  EXPECT_EQ(Fill_Text("{1} before {0}", {"a", "b"}), "b before a");
  EXPECT_EQ(Fill_Text("{0} and {0} again", {"x"}), "x and x again");
  // A value holding "{1}" is not filled again; numbers without a value,
  // braces around no number and a brace left open stay as written.
  EXPECT_EQ(Fill_Text("{0}: {1}", {"{1}", "2"}), "{1}: 2");
  EXPECT_EQ(Fill_Text("{2} {x} {} {0", {"a"}), "{2} {x} {} {0");
  EXPECT_EQ(Fill_Text("%s in {0}", {"a"}), "a in a");
}

// Texts nobody sets are recognisable, so a line that sets the wrong index or
// nothing shows up.
Text_Table Marked_Table() {
  Text_Table table;
  for (int i = 0; i < kTextCount; ++i) table.Set(i, "#" + std::to_string(i));
  return table;
}

TEST_P(Language_Line, SetsExactlyTheExpectedText) {
  const Line_Case& c = GetParam();
  Text_Table table = Marked_Table();
  table.Load_Language_Bytes(kBom + c.line + "\r\n");
  for (int i = 0; i < kTextCount; ++i) {
    const std::string expected = i == c.index ? c.text : "#" + std::to_string(i);
    ASSERT_EQ(table[i], expected) << "index " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rule, Language_Line,
    ::testing::Values(
        Line_Case{"Plain", "STR0015 = New Configuration", 15, "New Configuration"},
        Line_Case{"Comment", "STR0015 = New Configuration /#/ main window button", 15, "New Configuration"},
        Line_Case{"PilcrowsKeepTrailingBlank", "STR0009 = " + kP + "None Configuration Opened " + kP, 9,
                  "None Configuration Opened "},
        Line_Case{"PilcrowsAndComment", "STR0306 = " + kP + " / " + kP + " /#/ page separator", 306, " / "},
        Line_Case{"NoBlankBeforeEqualsDropsLastDigit", "STR12=text", 1, "text"},
        Line_Case{"NoBlankTwoDigits", "STR0012=text", 1, "text"},
        Line_Case{"BlanksAroundIndex", "STR  7  = seven", 7, "seven"},
        Line_Case{"HexIndex", "STR$10 = hex", 16, "hex"},
        Line_Case{"SignedIndex", "STR+5 = plus", 5, "plus"},
        Line_Case{"LastIndex", "STR1999 = last", 1999, "last"},
        Line_Case{"IndexTooHigh", "STR2000 = x", -1, ""},
        Line_Case{"NegativeIndex", "STR-1 = x", -1, ""},
        Line_Case{"LowerCasePrefix", "str0015 = x", -1, ""},
        Line_Case{"NoEquals", "STR0015 x", -1, ""},
        Line_Case{"EqualsRightAfterPrefix", "STR=x", -1, ""},
        Line_Case{"EqualsAfterOneDigit", "STR1=x", -1, ""},
        Line_Case{"NotANumber", "STR00a5 = x", -1, ""},
        Line_Case{"EmptyText", "STR0318 =", -1, ""},
        Line_Case{"OnlyBlanksAfterEquals", "STR0318 =    ", -1, ""},
        Line_Case{"QuestionMark", "STR0318 = ?", 318, "?"},
        Line_Case{"OnlyComment", "STR0318 = /#/ nothing", -1, ""},
        Line_Case{"TwoPilcrowsGiveEmpty", "STR0010 = " + kP + kP, 10, ""},
        Line_Case{"LeadingPilcrowOnly", "STR0010 = " + kP + "  indented", 10, "  indented"},
        Line_Case{"PilcrowInsideCuts", "STR0010 = ab" + kP + "cd", 10, "ab"},
        Line_Case{"SecondEqualsIsText", "STR0010 = a=b", 10, "a=b"},
        Line_Case{"ControlsTrimmedAtLineEnds", "\t  STR0010 = tab\t\x01", 10, "tab"},
        Line_Case{"InnerTabKept", "STR0010 =\tx", 10, "\tx"},
        Line_Case{"LeadingBlankBeforePrefix", "   STR0010 = ok", 10, "ok"},
        Line_Case{"NonAsciiText", "STR0010 = Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", 10, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
        // Positions count characters: the two-byte letter before "=" is the one
        // character left out, not half of it.
        Line_Case{"NonAsciiBeforeEquals", "STR12\xC3\xA9=x", 12, "x"}),
    [](const ::testing::TestParamInfo<Line_Case>& info) { return std::string(info.param.name); });

std::string Utf16(std::u16string_view text, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : text) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(Language_Decoding, EveryEncodingAndLineEndGivesTheSameTexts) {
  const std::u16string lines = u"STR0001 = \u00B6 Eins \u00B6\r\nSTR0002 = Zw\u00F6lf\nSTR0003 = \U0001F600\rSTR0004 = four";
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"UTF-8", kBom + "STR0001 = \xC2\xB6 Eins \xC2\xB6\r\nSTR0002 = Zw\xC3\xB6lf\nSTR0003 = \xF0\x9F\x98\x80\rSTR0004 = four"},
      {"UTF-16LE", Utf16(lines, false)},
      {"UTF-16BE", Utf16(lines, true)},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    Text_Table table;
    table.Load_Language_Bytes(file.bytes);
    EXPECT_EQ(table[1], " Eins ");
    EXPECT_EQ(table[2], "Zw\xC3\xB6lf");
    EXPECT_EQ(table[3], "\xF0\x9F\x98\x80");
    EXPECT_EQ(table[4], "four");
  }
}

TEST(Language_Decoding, NoMarkIsWindows1252) {
  Text_Table table;
  // 0xB6 is the pilcrow, 0x80 the euro sign, 0x9F Y with diaeresis; 0x81 is
  // unassigned and passes through as U+0081.
  table.Load_Language_Bytes("STR0005 = \xB6 \x80 \xB6\r\nSTR0006 = \x9F\x81\xE9\n");
  EXPECT_EQ(table[5], " \xE2\x82\xAC ");
  EXPECT_EQ(table[6], "\xC5\xB8\xC2\x81\xC3\xA9");
}

// Without a mark the whole file is either UTF-8 or Windows-1252: one byte
// that cannot be UTF-8 anywhere in the file makes every line Windows-1252.
TEST(Language_Decoding, UnmarkedFileIsUtf8WhenValidElseWindows1252) {
  const struct {
    const char* name;
    std::string bytes;
    std::string text5;  // expected, as UTF-8
    std::string text6;
  } cases[] = {
      // A Linux editor's file: "Gerät" and "¶ Größe ¶"; read as Windows-1252
      // the second byte of "ö" (0xB6) would be a pilcrow and cut the text.
      {"UTF-8 umlauts and pilcrows", "STR0005 = Ger\xC3\xA4t\nSTR0006 = \xC2\xB6 Gr\xC3\xB6\xC3\x9F" "e \xC2\xB6\n",
       "Ger\xC3\xA4t", " Gr\xC3\xB6\xC3\x9F" "e "},
      {"UTF-8 three and four bytes", "STR0005 = \xE2\x82\xAC\r\nSTR0006 = \xF0\x9F\x98\x80", "\xE2\x82\xAC",
       "\xF0\x9F\x98\x80"},
      {"Windows-1252 accents", "STR0005 = Ger\xE4t\nSTR0006 = \xB6 Gr\xF6\xDF" "e \xB6\n", "Ger\xC3\xA4t",
       " Gr\xC3\xB6\xC3\x9F" "e "},
      {"UTF-8 spoiled by one Windows-1252 byte", "STR0005 = \xC3\xBC\nSTR0006 = \xE9\n", "\xC3\x83\xC2\xBC",
       "\xC3\xA9"},
      {"sequence cut at the end of the file", "STR0005 = a\nSTR0006 = \xC3", "a", "\xC3\x83"},
      {"overlong form", "STR0005 = \xC0\xAF\nSTR0006 = b", "\xC3\x80\xC2\xAF", "b"},
      {"encoded surrogate", "STR0005 = \xED\xA0\x80\nSTR0006 = b", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", "b"},
      {"plain ASCII", "STR0005 = five\nSTR0006 = six", "five", "six"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Text_Table table;
    table.Load_Language_Bytes(c.bytes);
    EXPECT_EQ(table[5], c.text5);
    EXPECT_EQ(table[6], c.text6);
  }
}

TEST(Language_Decoding, Utf8Validity) {
  EXPECT_TRUE(Is_Valid_Utf8(""));
  EXPECT_TRUE(Is_Valid_Utf8("Fran\xC3\xA7" "ais \xE2\x82\xAC \xF4\x8F\xBF\xBF"));
  EXPECT_FALSE(Is_Valid_Utf8("\x80"));                  // lone continuation byte
  EXPECT_FALSE(Is_Valid_Utf8("\xE2\x82"));              // cut sequence
  EXPECT_FALSE(Is_Valid_Utf8("\xE0\x80\x80"));          // overlong
  EXPECT_FALSE(Is_Valid_Utf8("\xF4\x90\x80\x80"));      // above U+10FFFF
  EXPECT_FALSE(Is_Valid_Utf8("Fran\xE7" "ais"));         // Windows-1252
}

TEST(Language_Decoding, MalformedInputBecomesReplacementCharacters) {
  EXPECT_EQ(Decode_Utf8("a\xC0\xAF" "b\xED\xA0\x80"), U"a\uFFFD\uFFFDb\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(Decode_Utf16(std::string("\x3D\xD8\x41\x00\x42", 5), false), U"\uFFFDA\uFFFD");
}

TEST(Language_Decoding, LaterLineForTheSameIndexWins) {
  Text_Table table;
  table.Load_Language_Bytes("STR0005 = first\nSTR0005 = second\n");
  EXPECT_EQ(table[5], "second");
}

class Language_Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("marlith_lang_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::filesystem::path dir_;
};

TEST_F(Language_Folder, ChosenFileOverlaysTheBuiltInTexts) {
  Write("Deutsch.lng", "STR0015 = Neue Konfiguration\n");
  Text_Table table;
  std::string language = "Deutsch";
  Load_Language(table, dir_, language);
  EXPECT_EQ(language, "Deutsch");
  EXPECT_EQ(table[15], "Neue Konfiguration");
  EXPECT_EQ(table[16], "Open Configuration");
  EXPECT_EQ(table[50], "Set the List of DeviceNet Slaves Connected to Converter");
  EXPECT_EQ(table[99], " ");
}

TEST_F(Language_Folder, MissingFileFallsBackToEnglishFile) {
  Write("English.lng", "STR0015 = New Config (file)\n");
  Text_Table table;
  std::string language = "Klingon";
  Load_Language(table, dir_, language);
  EXPECT_EQ(language, "English");
  EXPECT_EQ(table[15], "New Config (file)");
}

TEST_F(Language_Folder, NoFilesAtAllLeavesBuiltInTextsAndEnglish) {
  Text_Table table;
  std::string language = "";
  Load_Language(table, dir_, language);
  EXPECT_EQ(language, "English");
  EXPECT_EQ(table[9], "None Configuration Opened ");
  EXPECT_EQ(table[83], "Error! Please set the Set Communication Parameter before to update the device");
  EXPECT_EQ(table[1736], "!! Type must be 2.0A (11 bits) or 2.0B (29 bits)");
}

TEST_F(Language_Folder, SecondLanguageStartsAgainFromBuiltInTexts) {
  Write("A.lng", "STR0015 = A15\nSTR0016 = A16\n");
  Write("B.lng", "STR0015 = B15\n");
  Text_Table table;
  std::string language = "A";
  Load_Language(table, dir_, language);
  language = "B";
  Load_Language(table, dir_, language);
  EXPECT_EQ(table[15], "B15");
  EXPECT_EQ(table[16], "Open Configuration");
}

TEST_F(Language_Folder, UnreadableFileChangesNothing) {
  Text_Table table;
  table.Load_Default_Texts();
  EXPECT_FALSE(table.Load_Language_File(dir_ / "missing.lng"));
  EXPECT_EQ(table[15], "New Configuration");
}

}  // namespace
}  // namespace marlith
