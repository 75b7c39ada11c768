/*
 * Exercises the frame list functions: the check that reports the first fault, the warnings that do
 * not stop a save, the XML readers and writers, and the question asked before a row is deleted.
 * Table-driven suites pass small rows built by Rx and Tx through one test body, and single tests
 * cover what needs several rows or a file on disk. One rule runs through them: the first row with
 * a blank CobID ends the list, so rows below it are neither checked, warned about nor written.
 * Expected messages are compared in full, so the wording and the order of the checks are both
 * pinned.
 */
#include "marlith/model/frame_lists.h"

#include <gtest/gtest.h>

#include <array>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/testing/temp_folder.h"
#include "marlith/testing/english_texts.h"

namespace marlith {
namespace {

using common::testing_support::Temp_Folder_Test;

using testing_support::English;

// The check accepts a type only as one of these texts. It trims the cell first, but case counts:
// "2.0a (11 bits)" is refused below.
constexpr const char* k11 = "2.0A (11 bits)";
constexpr const char* k29 = "2.0B (29 bits)";

// The defaults give a row the check accepts once the CobID and type are good, so a case spells out
// only the value it is about.
Receive_Frame Rx(const char* cobid, const char* type, const char* dim = "8", const char* swap = "0",
                 const char* timeout = "0") {
  return Receive_Frame{cobid, type, dim, swap, timeout, ""};
}

// The arguments are not in field order: the timer and time come before dim and swap, so that the
// last two can be left to their defaults. Swapping two of them still compiles, as they all have
// the same type.
Transmit_Frame Tx(const char* cobid, const char* type, const char* on_timer, const char* time,
                  const char* dim = "8", const char* swap = "0") {
  // Sent on change: a frame the converter never sends is a warning of its own.
  return Transmit_Frame{cobid, type, dim, swap, "Y", on_timer, time, ""};
}

// One row of either list and the first fault its check reports.
struct Check_Case {
  const char* name;
  // The alternative held here decides which kind of list the row is checked in.
  std::variant<Receive_Frame, Transmit_Frame> frame;
  const char* fault;  // nullptr: the list passes
};

// googletest finds this function by argument-dependent lookup, so it must stay in the namespace of
// the type. Without it a failure would show the parameter as raw bytes.
void PrintTo(const Check_Case& c, std::ostream* os) { *os << c.name; }

// Instantiated twice, for receive and for transmit rows. One body serves both because the kind of
// row travels in the parameter.
class First_Row_Check : public ::testing::TestWithParam<Check_Case> {};

TEST_P(First_Row_Check, ReportsTheFirstFault) {
  // The row goes first into an otherwise blank list of its own kind.
  const auto fault = std::visit(
      [](const auto& frame) {
        // decltype gives a const reference here and an array cannot hold references, so decay
        // leaves the plain row type. The empty braces leave the other rows blank, and the first of
        // them ends the list.
        std::array<std::decay_t<decltype(frame)>, kFrameRows> list{};
        list[0] = frame;
        return Controllo_dati(list, English());
      },
      GetParam().frame);
  // A null expected text cannot be compared as a string, so passing cases are judged by has_value.
  // The fault is streamed only when the expectation fails, which is when it holds a value.
  if (GetParam().fault == nullptr) {
    EXPECT_FALSE(fault.has_value()) << *fault;
  } else {
    EXPECT_EQ(fault, GetParam().fault);
  }
}

// The cases pin the upper limits and the order of the checks. 2048 fails as an 11-bit identifier
// but passes as a 29-bit one, and 99999 with type 2.0C is reported for its type, which is judged
// first. A CobID may start with blanks but not end with them: "  0x10" is read, "16 " is not. A
// CobID of blanks only ends the list, so the blank type beside it is no fault.
INSTANTIATE_TEST_SUITE_P(
    Receive, First_Row_Check,
    ::testing::Values(
        Check_Case{"cobid_2047_11", Rx("2047", k11), nullptr},
        Check_Case{"cobid_2048_11", Rx("2048", k11), "Error row 1!! CobID must be between 0 and 2047"},
        Check_Case{"cobid_2048_29", Rx("2048", k29), nullptr},
        Check_Case{"type_trimmed", Rx("5", " 2.0A (11 bits)\t"), nullptr},
        Check_Case{"type_blank", Rx("5", ""), "Error row 1!! Type is empty"},
        Check_Case{"type_other", Rx("5", "2.0a (11 bits)"),
                   "Error row 1!! Type must be 2.0A (11 bits) or 2.0B (29 bits)"},
        Check_Case{"type_before_cobid", Rx("99999", "2.0C"),
                   "Error row 1!! Type must be 2.0A (11 bits) or 2.0B (29 bits)"},
        Check_Case{"cobid_max_29", Rx("0x1FFFFFFF", k29), nullptr},
        Check_Case{"cobid_over_29", Rx("0x20000000", k29),
                   "Error row 1!! CobID must be between 0x00000000 and 0x1FFFFFFF"},
        Check_Case{"cobid_negative", Rx("-1", k29), "Error row 1!! CobID must be between 0x00000000 and 0x1FFFFFFF"},
        Check_Case{"cobid_word", Rx("abc", k11), "Error row 1!! CobID must be between 0 and 2047"},
        Check_Case{"cobid_leading_blank", Rx("  0x10", k11), nullptr},
        Check_Case{"cobid_trailing_blank", Rx("16 ", k11), "Error row 1!! CobID must be between 0 and 2047"},
        Check_Case{"dim_0", Rx("1", k11, "0"), "Error row 1!! Dimension must be between 1 and 8"},
        Check_Case{"dim_9", Rx("1", k11, "9"), "Error row 1!! Dimension must be between 1 and 8"},
        Check_Case{"dim_8", Rx("1", k11, "8"), nullptr}, Check_Case{"swap_ff", Rx("1", k11, "8", "0xFF"), nullptr},
        Check_Case{"swap_256", Rx("1", k11, "8", "256"), "Error row 1!! SWAP must be between 0 and 255"},
        Check_Case{"swap_blank", Rx("1", k11, "8", ""), "Error row 1!! SWAP is empty"},
        Check_Case{"dim_blank", Rx("1", k11, " "), "Error row 1!! Dimension is empty"},
        Check_Case{"timeout_max", Rx("1", k11, "8", "0", "100000000"), nullptr},
        Check_Case{"timeout_over", Rx("1", k11, "8", "0", "100000001"),
                   "Error row 1!! TimeOut must be between 0 and 100000000 milliseconds"},
        Check_Case{"timeout_blank", Rx("1", k11, "8", "0", ""), "Error row 1!! TimeOut is empty"},
        Check_Case{"blank_cobid_ends_list", Rx("  ", ""), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Time is judged only when the timer is on: a blank or 100000001 passes with N, while a blank with
// Y is a fault. The check trims the timer cell and ignores its case, so " y " counts as ticked and
// the Time x is refused. 0x800 is 2048, one above the 11-bit limit.
INSTANTIATE_TEST_SUITE_P(
    Transmit, First_Row_Check,
    ::testing::Values(
        Check_Case{"timer_off_blank_time", Tx("1", k11, "N", ""), nullptr},
        Check_Case{"timer_off_huge_time", Tx("1", k11, "N", "100000001"), nullptr},
        Check_Case{"timer_on_blank_time", Tx("1", k11, "Y", ""), "Error row 1!! Time is empty"},
        Check_Case{"timer_lower_y", Tx("1", k11, " y ", "x"),
                   "Error row 1!! Time must be between 0 and 100000000 milliseconds"},
        Check_Case{"timer_on_max", Tx("1", k11, "Y", "100000000"), nullptr},
        Check_Case{"type_blank", Tx("1", "", "N", ""), "Error row 1!! Type is empty"},
        Check_Case{"cobid_over_11", Tx("0x800", k11, "N", ""), "Error row 1!! CobID must be between 0 and 2047"},
        Check_Case{"dim_word", Tx("1", k29, "N", "", "x"), "Error row 1!! Dimension must be between 1 and 8"},
        Check_Case{"swap_negative", Tx("1", k29, "N", "", "8", "-1"), "Error row 1!! SWAP must be between 0 and 255"}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows are counted from 1 in a fault, so list index 2 is reported as row 3. The two good rows
// above it show that the check goes on past rows it accepts.
TEST(Frame_Check, FaultNamesItsRowAndRowsBelowABlankCobidAreNotChecked) {
  Receive_List list{};
  list[0] = Rx("1", k11);
  list[1] = Rx("2", k11);
  list[2] = Rx("3", k11, "9");
  EXPECT_EQ(Controllo_dati(list, English()), "Error row 3!! Dimension must be between 1 and 8");

  // Blanking the third CobID hides the Dimension 9 in the fourth row, since the check stops at the
  // blank.
  list[2] = Rx("", "");
  list[3] = Rx("4", k11, "9");
  EXPECT_FALSE(Controllo_dati(list, English()).has_value());

  // A table with no blank CobID is checked down to its last row: index 29 is row 30. All rows
  // share CobID 7, which the check does not mind.
  Receive_List full{};
  full.fill(Rx("7", k11));
  full[29].Dim = "0";
  EXPECT_EQ(Controllo_dati(full, English()), "Error row 30!! Dimension must be between 1 and 8");
}

TEST(Frame_Check, FaultTextsFollowTheLoadedLanguage) {
  // Text 1833 stands before the row number and 1838 after it, so the fault is put together as
  // "Fehler Zeile ", "2" and " Zeit!".
  Text_Table texts = English();
  texts.Set(1833, "Fehler Zeile ");
  texts.Set(1838, " Zeit!");
  Transmit_List list{};
  list[0] = Tx("1", k11, "Y", "");
  list[1] = Tx("1", k11, "Y", "x");
  // Row 1 now has a good Time, so the first fault is in row 2, whose Time is not a number.
  list[0].Time = "5";
  EXPECT_EQ(Controllo_dati(list, texts), "Fehler Zeile 2 Zeit!");
}

// 0x100 and 256 are the same identifier. The check lets the pair pass, and Frame_List_Warnings is
// what reports it.
TEST(Frame_Check, DuplicateIdentifiersPass) {
  Receive_List list{};
  list[0] = Rx("0x100", k11);
  list[1] = Rx("256", k11);
  EXPECT_FALSE(Controllo_dati(list, English()).has_value());
}

// Warnings: the list is saved all the same, the user is told.
struct Warning_Case {
  const char* name;
  std::vector<Receive_Frame> rows;
  // Compared as a whole and in order; an empty vector means that no warning may appear.
  std::vector<std::string> warnings;
};

void PrintTo(const Warning_Case& c, std::ostream* os) { *os << c.name; }

class Receive_Warnings : public ::testing::TestWithParam<Warning_Case> {};

TEST_P(Receive_Warnings, NameTheRowsInRowOrder) {
  Receive_List list{};
  // std::copy does not look at the size of the target, so a case must not have more rows than the
  // list. The rows left over stay blank and end the list.
  std::copy(GetParam().rows.begin(), GetParam().rows.end(), list.begin());
  EXPECT_EQ(Frame_List_Warnings(list, English()), GetParam().warnings);
}

// End of the warning for two equal receive rows. Transmit lists end it in words of their own,
// tested further down.
const std::string kSame = " have the same CobID and type: the converter cannot tell the two frames apart";

// Each later duplicate is paired with the first row of its kind: three equal rows give 1 and 2,
// then 1 and 3, but not 2 and 3. In SWAP, bit 7 joins bytes 1 and 2, bit 6 bytes 2 and 3, and so
// on down to bit 1 for bytes 7 and 8. The lowest of these bits that is set gives the last byte:
// 0x24 has bits 5 and 2 and reaches byte 7. Values the check refuses, such as Dim 9 or SWAP 300,
// draw no SWAP warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, Receive_Warnings,
    ::testing::Values(
        // The identifier as the compiler reads it, whatever its notation.
        Warning_Case{"same_number_other_notation",
                     {Rx("0x100", k11), Rx("5", k11), Rx("256", k11)},
                     {"Warning! Receive rows 1 and 3" + kSame}},
        Warning_Case{"other_type_is_another_frame", {Rx("0x100", k11), Rx("0x100", k29)}, {}},
        // Only "2.0B (29 bits)" marks an extended frame in the image.
        Warning_Case{
            "untyped_row_is_a_standard_frame", {Rx("7", k11), Rx("7", " ")}, {"Warning! Receive rows 1 and 2" + kSame}},
        Warning_Case{"three_equal_rows_name_the_first",
                     {Rx("9", k29), Rx("9", k29), Rx("9", k29)},
                     {"Warning! Receive rows 1 and 2" + kSame, "Warning! Receive rows 1 and 3" + kSame}},
        Warning_Case{"rows_below_a_blank_cobid_are_not_saved", {Rx("9", k11), Rx("", k11), Rx("9", k11)}, {}},
        Warning_Case{"unreadable_identifiers_are_left_to_the_check", {Rx("x", k11), Rx("x", k11)}, {}},
        Warning_Case{"swap_group_beyond_dim",
                     {Rx("1", k11, "1", "0x80"), Rx("2", k11, "2", "0x80"), Rx("3", k11, "7", "0xFE"),
                      Rx("4", k11, "2", "0x01"), Rx("5", k11, "3", "0x24")},
                     {"Warning! Receive row 1: SWAP 0x80 joins data bytes up to byte 2, beyond the frame's "
                      "Dimension 1",
                      "Warning! Receive row 3: SWAP 0xFE joins data bytes up to byte 8, beyond the frame's "
                      "Dimension 7",
                      "Warning! Receive row 5: SWAP 0x24 joins data bytes up to byte 7, beyond the frame's "
                      "Dimension 3"}},
        Warning_Case{"swap_and_dim_the_check_refuses", {Rx("1", k11, "9", "0xFF"), Rx("2", k11, "1", "300")}, {}},
        Warning_Case{"both_on_one_row",
                     {Rx("1", k11, "8", "0"), Rx("1", k11, "1", "0xC0")},
                     {"Warning! Receive rows 1 and 2" + kSame,
                      "Warning! Receive row 2: SWAP 0xC0 joins data bytes up to byte 3, beyond the frame's "
                      "Dimension 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The 32 rows are more than the 30 of the table. Rows 2 to 32 each repeat row 1, which gives 31
// warnings, and row 32 adds one for its SWAP. Within a row the duplicate is reported before the
// SWAP, so the SWAP warning comes last, at index 31.
TEST(Frame_Warnings, TransmitListsHaveTheirOwnTextsAndAnyLength) {
  std::vector<Transmit_Frame> rows(32, Tx("0x7FF", k11, "N", ""));
  rows[31].Dim = "1";
  rows[31].SWAP = "0x80";
  const std::vector<std::string> warnings = Frame_List_Warnings(rows, English());
  // Asserted rather than expected, because the lines below read up to index 31.
  ASSERT_EQ(warnings.size(), 32u);
  EXPECT_EQ(warnings[0],
            "Warning! Transmit rows 1 and 2 have the same CobID and type: the devices on the bus cannot tell the two "
            "frames apart");
  EXPECT_EQ(warnings[31],
            "Warning! Transmit row 32: SWAP 0x80 joins data bytes up to byte 2, beyond the frame's Dimension 1");
}

// What the converter does with the check boxes: it reads exactly "Y".
TEST(Frame_Warnings, NameTransmitFramesTheConverterNeverSends) {
  // The CobIDs differ and the type, Dim and SWAP are good in each row, so only the check boxes and
  // Time can draw a warning.
  auto row = [](const char* cobid, const char* on_change, const char* on_timer, const char* time) {
    return Transmit_Frame{cobid, k11, "8", "0", on_change, on_timer, time, ""};
  };
  // Row 2 is sent on change, yet its timer with Time 0 is still reported, and 0x0 in row 3 counts
  // as 0. Row 4 has a blank Time, which is a fault for the check and draws no warning here. Row 6
  // has a lower-case y, which does not count as ticked, so its frame is never sent.
  const std::vector<Transmit_Frame> rows{row("1", "N", "N", ""),  row("2", "Y", "Y", "0"), row("3", "N", "Y", "0x0"),
                                         row("4", "N", "Y", ""),  row("5", "Y", "N", ""),  row("6", "y", "N", ""),
                                         row("7", "N", "Y", "10")};
  const std::string never = ": neither OnChange nor OnTimer is ticked: the converter never sends this frame";
  const std::string timer = ": OnTimer is ticked with Time 0: the converter never sends this frame on its timer";
  EXPECT_EQ(Frame_List_Warnings(rows, English()),
            (std::vector<std::string>{"Warning! Transmit row 1" + never, "Warning! Transmit row 2" + timer,
                                      "Warning! Transmit row 3" + timer, "Warning! Transmit row 6" + never}));
}

// TEST_F takes the class name as the suite name, so deriving this class gives the file tests a
// suite of their own.
class Frame_Files : public Temp_Folder_Test {};

// The third CobID is a single blank and ends the list: neither that row nor the complete fourth
// one is written. The leading blank of " 7" is kept, and the ampersand and quotes in the Mnemonic
// are escaped for XML.
TEST_F(Frame_Files, ReceiveWriterStopsAtTheFirstBlankCobidAndKeepsTextsAsTyped) {
  Receive_List list{};
  list[0] = Receive_Frame{"0x123", k11, "8", "0x3C", "1000", "Motor & \"drive\""};
  list[1] = Receive_Frame{" 7", k29, "4", "0", "0", ""};
  list[2] = Receive_Frame{" ", k11, "8", "0", "0", "lost"};
  list[3] = Receive_Frame{"9", k11, "8", "0", "0", "lost too"};
  ASSERT_TRUE(Write_Receive_Frames(File("CAN_Rec_Frames.xml"), list).ok());
  // Compared byte for byte: everything is on one line, there is no XML declaration, and the
  // version comment follows the root with no line break after it.
  EXPECT_EQ(Read(File("CAN_Rec_Frames.xml")),
            "<Receive_Frames>"
            "<row COBID=\"0x123\" CAN_Type=\"2.0A (11 bits)\" Dim=\"8\" SWAP=\"0x3C\" TimeOut=\"1000\" "
            "Mnemonic=\"Motor &amp; &quot;drive&quot;\"/>"
            "<row COBID=\" 7\" CAN_Type=\"2.0B (29 bits)\" Dim=\"4\" SWAP=\"0\" TimeOut=\"0\" Mnemonic=\"\"/>"
            "</Receive_Frames><!--SW_VERSION = 1.000-->");

  const auto back = Read_Receive_Frames(File("CAN_Rec_Frames.xml"));
  ASSERT_TRUE(back.ok());
  // Only the two written rows come back, with the escaped Mnemonic as it was typed. The fourth row
  // was filled in the list but is blank after reading.
  EXPECT_EQ(back->file_rows, 2);
  EXPECT_EQ(back->rows[0], list[0]);
  EXPECT_EQ(back->rows[1], list[1]);
  EXPECT_EQ(back->rows[3], Receive_Frame{});
}

// The order of attributes means nothing in XML, but comparing the text fixes it: the check boxes
// follow SWAP, then comes Time, and Mnemonic is last.
TEST_F(Frame_Files, TransmitWriterPutsAttributesInTheFileOrder) {
  Transmit_List list{};
  list[0] = Transmit_Frame{"0x12345", k29, "4", "0x1B", "N", "Y", "500", ""};
  ASSERT_TRUE(Write_Transmit_Frames(File("CAN_Send_Frames.xml"), list).ok());
  EXPECT_EQ(Read(File("CAN_Send_Frames.xml")),
            "<Transmit_Frames><row COBID=\"0x12345\" CAN_Type=\"2.0B (29 bits)\" Dim=\"4\" SWAP=\"0x1B\" "
            "OnChange=\"N\" OnTimer=\"Y\" Time=\"500\" Mnemonic=\"\"/></Transmit_Frames><!--SW_VERSION = 1.000-->");
}

// An empty list still writes a file, made of a self-closed root and the version comment.
TEST_F(Frame_Files, ListWithABlankFirstRowIsAnEmptyRoot) {
  ASSERT_TRUE(Write_Receive_Frames(File("r.xml"), Receive_List{}).ok());
  EXPECT_EQ(Read(File("r.xml")), "<Receive_Frames/><!--SW_VERSION = 1.000-->");
  ASSERT_TRUE(Write_Transmit_Frames(File("t.xml"), Transmit_List{}).ok());
  EXPECT_EQ(Read(File("t.xml")), "<Transmit_Frames/><!--SW_VERSION = 1.000-->");
}

// Nothing is written before the read. A missing file succeeds with no rows while a malformed one
// is an error, so ok() alone does not tell that a file was there.
TEST_F(Frame_Files, MissingFileIsAnEmptyList) {
  const auto read = Read_Transmit_Frames(File("CAN_Send_Frames.xml"));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->file_rows, 0);
  EXPECT_EQ(read->rows, Transmit_List{});
}

// Elements below the root count as rows whatever their name, so frame is taken like row. The
// comment, the processing instruction and the stray text are skipped, which leaves 3 rows. Missing
// check boxes read as N and the other missing attributes as blank. A row with no attributes still
// counts and keeps its place.
TEST_F(Frame_Files, HandEditedFileSkipsNonElementsAndTakesReadingDefaults) {
  const auto path = Write("CAN_Send_Frames.xml",
                          "<?xml version=\"1.0\"?>\n<!-- by hand -->\n<Transmit_Frames>\n"
                          "  <!-- first -->\n  <row COBID=\"1\"/>\n  <?tool x?>\n  stray\n"
                          "  <frame COBID=\"2\" OnTimer=\"Y\" Time=\"10\"/>\n  <row/>\n</Transmit_Frames>\n"
                          "<!--SW_VERSION = 1.000-->\n");
  const auto read = Read_Transmit_Frames(path);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->file_rows, 3);
  EXPECT_EQ(read->rows[0], (Transmit_Frame{"1", "", "", "", "N", "N", "", ""}));
  EXPECT_EQ(read->rows[1], (Transmit_Frame{"2", "", "", "", "N", "Y", "10", ""}));
  EXPECT_EQ(read->rows[2], (Transmit_Frame{"", "", "", "", "N", "N", "", ""}));
  EXPECT_EQ(read->rows[3], Transmit_Frame{});

  // In a receive row a missing TimeOut reads as 0, while a missing type or SWAP stays blank.
  const auto receive = Read_Receive_Frames(Write("r.xml", "<Receive_Frames><row COBID=\"5\" Dim=\"8\"/></Receive_Frames>"));
  ASSERT_TRUE(receive.ok());
  EXPECT_EQ(receive->rows[0], (Receive_Frame{"5", "", "8", "", "0", ""}));
}

// The file has 33 rows, 3 more than the table. The table reader keeps the first 30 and gives the
// full count in file_rows, so a caller can tell that rows were cut off.
TEST_F(Frame_Files, OnlyThirtyRowsReachTheTableButAllAreCounted) {
  std::string document = "<Receive_Frames>";
  for (int i = 1; i <= 33; ++i) document += "<row COBID=\"" + std::to_string(i) + "\"/>";
  document += "</Receive_Frames>";
  const auto read = Read_Receive_Frames(Write("r.xml", document));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->file_rows, 33);
  EXPECT_EQ(read->rows[29].COBID, "30");
  // Reads the same file again through the reader that does not cut at 30 rows.
  const auto rows = Read_Receive_Frame_Rows(File("r.xml"));
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows->size(), 33u);
  EXPECT_EQ(rows->back().COBID, "33");
}

// A decoded image may hold 32 frames: the list writers keep them all.
TEST_F(Frame_Files, WritersTakeListsLongerThanTheTable) {
  std::vector<Transmit_Frame> rows;
  // The CobIDs run from 1 to 32 with no blank among them, since a blank one would end the written
  // list early.
  for (int i = 1; i <= 32; ++i) rows.push_back(Tx(std::to_string(i).c_str(), k11, "N", "0"));
  ASSERT_TRUE(Write_Transmit_Frames(File("t.xml"), rows).ok());
  const auto read = Read_Transmit_Frame_Rows(File("t.xml"));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, rows);
}

// The row element is not closed before the root ends, so the text is not well-formed XML. The
// message must contain the full path.
TEST_F(Frame_Files, MalformedFileIsAnErrorNamingTheFile) {
  const auto path = Write("CAN_Rec_Frames.xml", "<Receive_Frames><row COBID=\"1\"></Receive_Frames>");
  const auto read = Read_Receive_Frames(path);
  // Stops the test if the read succeeded, since there would be no error to look at below.
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.error().message.find(path.string()), std::string::npos);
}

struct Dropped_Case {
  const char* name;
  std::vector<Transmit_Frame> rows;
  bool dropped;
};

void PrintTo(const Dropped_Case& c, std::ostream* os) { *os << c.name; }

class Rows_After_Blank : public ::testing::TestWithParam<Dropped_Case> {};

// The writers stop at the first blank CobID, so what counts is text typed in that row or below it.
// The blank row itself counts: a Mnemonic x in it gives true. Check boxes alone do not, even when
// both are Y.
TEST_P(Rows_After_Blank, WarnsOnlyWhenASaveLosesText) {
  Transmit_List list{};
  std::copy(GetParam().rows.begin(), GetParam().rows.end(), list.begin());
  EXPECT_EQ(Rows_After_Blank_Cobid(list), GetParam().dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rows_After_Blank,
    ::testing::Values(
        Dropped_Case{"empty", {}, false},
        Dropped_Case{"contiguous", {Tx("1", k11, "N", ""), Tx("2", k11, "N", "")}, false},
        Dropped_Case{"row_after_gap", {Tx("1", k11, "N", ""), Tx("", "", "N", ""), Tx("3", k11, "N", "")}, true},
        Dropped_Case{"blank_row_with_mnemonic", {Tx("1", k11, "N", ""), Transmit_Frame{"", "", "", "", "", "", "", "x"}},
                     true},
        Dropped_Case{"only_check_boxes_below", {Tx("1", k11, "N", ""), Transmit_Frame{"", "", "", "", "Y", "Y", "", ""}},
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// The row number is added at the end of the question. The receive and transmit text sets give the
// same words in English.
TEST(Frame_Table, DeleteQuestionEndsWithTheRowNumber) {
  EXPECT_EQ(Delete_Row_Question(kReceiveTexts, 12, English()), "Are you sure to delete the Row number 12");
  EXPECT_EQ(Delete_Row_Question(kTransmitTexts, 3, English()), "Are you sure to delete the Row number 3");
}

}  // namespace
}  // namespace marlith
