/*
 * Checks the way from collected text to frames in its separate steps: cutting out records,
 * decoding the data digits, building the frame and trimming blanks. The table for cutting shows
 * that odd or short fields are passed on as they are, and the table for frames shows which of them
 * are then flagged as unreadable. New input shapes can be added as table rows without touching the
 * test bodies.
 */
#include <gtest/gtest.h>

#include <vector>

#include "busflash/adapter/reception_record.h"

using namespace busflash;

namespace {

// Reads until nothing is left, which also shows that the reader comes to an end on every input in
// the table.
std::vector<Reception_Record> All_Records(std::string_view text) {
  std::vector<Reception_Record> records;
  Record_Reader reader(text);
  while (auto r = reader.Next_Record()) records.push_back(*r);
  return records;
}

struct Record_Case {
  const char* name;
  // A std::string rather than a C string, because one case holds a NUL character in the middle.
  std::string collected;
  std::vector<std::pair<std::string, std::string>> records;  // identifier, data
};

class NextRecord : public testing::TestWithParam<Record_Case> {};

TEST_P(NextRecord, TakesRecordsOutOfCollectedText) {
  const auto records = All_Records(GetParam().collected);
  // Must stop the test on a mismatch, since the loop below indexes both lists by the same count.
  ASSERT_EQ(records.size(), GetParam().records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].identifier, GetParam().records[i].first) << i;
    EXPECT_EQ(records[i].data, GetParam().records[i].second) << i;
  }
}

// In RecordStartInsideData the first data field takes 16 characters regardless of content: "34",
// "PR=", "AAAABBBB", a space and "01". The search then resumes just after the first "PR=", so the
// inner record is still found whole. In DataFieldTrimmed the 16 characters are 8 digits, 6 spaces
// and CR LF, and trimming leaves the digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextRecord,
    testing::Values(
        Record_Case{"Empty", "", {}},
        Record_Case{"NoRecordStart", "OK\r\nBAUDRATE SET\r\n220559FF 3433323138373635\r\n", {}},
        Record_Case{"One", "PR=220559FF 3433323138373635\r\n", {{"220559FF", "3433323138373635"}}},
        Record_Case{"NoiseBeforeAndBetween",
                    "garbage\r\nPR=220559FF 3433323138373635\r\nINFO\r\nPR=12345678 0000000000000000\r\n",
                    {{"220559FF", "3433323138373635"}, {"12345678", "0000000000000000"}}},
        Record_Case{"BlanksAfterRecordStart", "PR=   220559FF 3433323138373635\r\n",
                    {{"220559FF", "3433323138373635"}}},
        Record_Case{"ControlCharactersAfterRecordStart", std::string("PR=\t\r\n") + '\0' + "220559FF 1111111111111111",
                    {{"220559FF", "1111111111111111"}}},
        Record_Case{"RecordsWithoutLineBreaks", "PR=220559FF 3433323138373635PR=220559FE 3030303030303030",
                    {{"220559FF", "3433323138373635"}, {"220559FE", "3030303030303030"}}},
        Record_Case{"CutShortData", "PR=220559FF 34333231", {{"220559FF", "34333231"}}},
        Record_Case{"OnlyAnIdentifier", "PR=2205", {{"2205", ""}}},
        Record_Case{"BareRecordStart", "PR=", {{"", ""}}},
        Record_Case{"LowerCaseKept", "PR=220559ff 3433323138373635", {{"220559ff", "3433323138373635"}}},
        Record_Case{"DataFieldTrimmed", "PR=220559FF 34333231      \r\nPR=1", {{"220559FF", "34333231"}, {"1", ""}}},
        Record_Case{"RecordStartInsideData", "PR=220559FF 34PR=AAAABBBB 0123456789ABCDEF",
                    {{"220559FF", "34PR=AAAABBBB 01"}, {"AAAABBBB", "0123456789ABCDEF"}}}),
    [](const auto& info) { return info.param.name; });

TEST(DataField, SixteenDigitsInEitherCaseOrNothing) {
  EXPECT_EQ(Decode_Data_Field("3433323138373635"), (Frame_Data{0x34, 0x33, 0x32, 0x31, 0x38, 0x37, 0x36, 0x35}));
  EXPECT_EQ(Decode_Data_Field("abcdefABCDEF0199"), (Frame_Data{0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF, 0x01, 0x99}));
  // 15 digits: one missing digit rejects the whole field, with no partial result.
  EXPECT_FALSE(Decode_Data_Field("343332313837363"));
  EXPECT_FALSE(Decode_Data_Field("34333231383736G5"));
  // 16 characters long, so the length passes and it is the blank inside that is refused.
  EXPECT_FALSE(Decode_Data_Field("343332313837 635"));
}

// The identifier and the data are judged separately, so one may be readable without the other.
struct Frame_Case {
  const char* name;
  Reception_Record record;
  bool id_readable;
  std::uint32_t field;
  bool data_readable;
};

class RecordFrame : public testing::TestWithParam<Frame_Case> {};

// The identifier is compared as exact text: only 8 upper-case digits name a
// field; bit 29 of the field marks an extended frame.
TEST_P(RecordFrame, ReadsTheIdentifierExactlyAndTheDataInEitherCase) {
  const Can_Frame frame = Frame_Of_Record(GetParam().record);
  EXPECT_EQ(!frame.id_unreadable, GetParam().id_readable);
  // The field is compared only when readable; otherwise the row's 0 is just a filler.
  if (GetParam().id_readable) {
    EXPECT_EQ(Field_Of(frame), GetParam().field);
  }
  EXPECT_EQ(!frame.data_unreadable, GetParam().data_readable);
  // Unreadable data gives length 0, so its zero bytes can't be taken for a received payload.
  EXPECT_EQ(frame.length, GetParam().data_readable ? 8 : 0);
}

// Lower case is accepted in the data but not in the identifier, which the two lower-case rows show
// side by side.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordFrame,
    testing::Values(Frame_Case{"BootLoaderReply", {"220559FF", "3433323138373635"}, true, 0x220559FF, true},
                    Frame_Case{"LowerCaseIdentifierIsAnother", {"220559ff", "3433323138373635"}, false, 0, true},
                    Frame_Case{"ShortIdentifier", {"2205", ""}, false, 0, false},
                    Frame_Case{"FieldWithoutBit29IsAStandardFrame", {"000007FF", "0000000000000000"}, true, 0x7FF,
                               true},
                    Frame_Case{"LowerCaseData", {"220559FF", "abcdef0000000000"}, true, 0x220559FF, true},
                    Frame_Case{"ShortData", {"220559FF", "34333231"}, true, 0x220559FF, false}),
    [](const auto& info) { return info.param.name; });

TEST(TrimBlanks, RemovesCodesUpToSpaceOnly) {
  EXPECT_EQ(Trim_Blanks(" \t\r\nabc \x01"), "abc");
  // 0x7F and 0xA0 lie above the space and stay. The literals are split because "abc" would
  // otherwise be read as more digits of the hexadecimal escape.
  EXPECT_EQ(Trim_Blanks("\x7F" "abc" "\xA0"), "\x7F" "abc" "\xA0");
  EXPECT_EQ(Trim_Blanks("   "), "");
}

}  // namespace
