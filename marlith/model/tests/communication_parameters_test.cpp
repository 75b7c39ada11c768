/*
 * Tests for the communication parameters: the confirm-time check of the PROFIBUS address, the
 * conversions between baud rate code, bit rate and list index, and reading and writing ParGen.xml.
 * Reading is lenient about values and strict about XML: a missing or unusable baud rate falls back
 * to its default, whereas a malformed document is an error. The address is held as typed and
 * judged only by Controllo_Dati. File tests work in the fixture's temporary folder, where Write
 * prepares a file and Read returns its text.
 */
#include "marlith/model/communication_parameters.h"

#include <gtest/gtest.h>

#include "common/testing/temp_folder.h"
#include "marlith/testing/english_texts.h"

namespace marlith {
namespace {

using common::testing_support::Temp_Folder_Test;

using testing_support::English;

// An address as typed, and whether the check lets it through.
struct Address_Case {
  const char* address;
  bool accepted;
};

void PrintTo(const Address_Case& c, std::ostream* os) { *os << '"' << c.address << '"'; }

class Station_Address : public ::testing::TestWithParam<Address_Case> {};

TEST_P(Station_Address, IsCheckedOnConfirm) {
  Communication_Parameters params;
  params.PROFIBUS_ID_Device = GetParam().address;
  const auto fault = Controllo_Dati(params, English());
  if (GetParam().accepted) {
    // The message is streamed only when the expectation fails, that is when a fault exists, so the
    // dereference never meets an empty optional.
    EXPECT_FALSE(fault.has_value()) << *fault;
  } else {
    EXPECT_EQ(fault, "Error PROFIBUS!! ID Device must be between 1 and 125");
  }
}

// 0x7D and $7d are both 125, the upper limit, so the hex forms are tested at the boundary. A
// leading blank is accepted, a trailing one is not.
INSTANTIATE_TEST_SUITE_P(Cases, Station_Address,
                         ::testing::Values(Address_Case{"125", true}, Address_Case{"1", true},
                                           Address_Case{" 10", true}, Address_Case{"0x7D", true},
                                           Address_Case{"$7d", true}, Address_Case{"0", false},
                                           Address_Case{"126", false}, Address_Case{"", false},
                                           Address_Case{"ab", false}, Address_Case{"10 ", false},
                                           Address_Case{"-1", false}),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST(Can_Baudrate, CodesOutsideTheListMeanTheFastestRateAndNoEntry) {
  // The index is the code stored in the file, so the order of the rates matters and there must be
  // at least kCanBaudrateCount of them.
  const std::uint32_t rates[] = {10000, 20000, 50000, 62500, 100000, 125000, 250000, 500000, 800000, 1000000};
  for (int code = 0; code < kCanBaudrateCount; ++code) {
    EXPECT_EQ(Can_Bit_Rate(code), rates[code]) << code;
    EXPECT_EQ(Can_Baudrate_List_Index(code), code);
  }
  // Codes just outside both ends and far beyond. They still give a usable bit rate, the same as
  // code 9, but select no list entry.
  for (int code : {-1, 10, 12, 1000}) {
    EXPECT_EQ(Can_Bit_Rate(code), 1000000u) << code;
    EXPECT_EQ(Can_Baudrate_List_Index(code), -1) << code;
  }
  // Back from the bit rate: the listed code, and nothing for another rate.
  for (int code = 0; code < kCanBaudrateCount; ++code) EXPECT_EQ(Can_Baudrate_Code(rates[code]), code);
  // 125001 shows that the rate must match exactly; the nearest listed rate is not taken.
  for (std::uint32_t rate : {0u, 5000u, 125001u, 2000000u}) EXPECT_EQ(Can_Baudrate_Code(rate), std::nullopt) << rate;
}

class Par_Gen_File : public Temp_Folder_Test {};

TEST_F(Par_Gen_File, MissingFileGivesTheDefaults) {
  const auto read = Read_Communication_Parameters(File("ParGen.xml"));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->CAN_BAUDRATE, 9);
  EXPECT_EQ(read->PROFIBUS_ID_Device, "10");
  EXPECT_FALSE(read->PROFIBUS_GDS_CAN_Mapping);
  // The raw reader keeps the two situations apart: the Result is ok because a missing file is no
  // error, and the optional inside is empty because there was nothing to read.
  const auto raw = Read_Communication_Parameters_File(File("ParGen.xml"));
  ASSERT_TRUE(raw.ok());
  EXPECT_FALSE(raw->has_value());
}

// A document with the three values expected from it; name becomes the test's name, so it may hold
// only letters, digits and underscores.
struct Read_Case {
  const char* name;
  const char* document;
  int baudrate;
  const char* address;
  bool mapping;
};

void PrintTo(const Read_Case& c, std::ostream* os) { *os << c.document; }

// Temp_Folder_Test already is a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Par_Gen_Read : public Temp_Folder_Test, public ::testing::WithParamInterface<Read_Case> {};

TEST_P(Par_Gen_Read, EachValueIsReadOnItsOwn) {
  const auto read = Read_Communication_Parameters(Write("ParGen.xml", GetParam().document));
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->CAN_BAUDRATE, GetParam().baudrate);
  EXPECT_EQ(read->PROFIBUS_ID_Device, GetParam().address);
  EXPECT_EQ(read->PROFIBUS_GDS_CAN_Mapping, GetParam().mapping);
}

// An element that is absent or unusable leaves its own default (9, "10", false) without disturbing
// the others. A numeric code outside the list, 12, is kept as read, while a word gives 9. The
// mapping is on only for exactly "1": neither "true" nor " 1" counts. Element order and the root's
// name do not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, Par_Gen_Read,
    ::testing::Values(
        Read_Case{"written", "<Par_Gen><CAN_BAUDRATE>7</CAN_BAUDRATE><PROFIBUS_ID_Device>0x7D</PROFIBUS_ID_Device>"
                             "<PROFIBUS_GDS_CAN_Mapping>1</PROFIBUS_GDS_CAN_Mapping></Par_Gen>",
                  7, "0x7D", true},
        Read_Case{"other_order", "<Par_Gen><PROFIBUS_GDS_CAN_Mapping>1</PROFIBUS_GDS_CAN_Mapping>"
                                 "<PROFIBUS_ID_Device>5</PROFIBUS_ID_Device><CAN_BAUDRATE>3</CAN_BAUDRATE></Par_Gen>",
                  3, "5", true},
        Read_Case{"baudrate_word", "<Par_Gen><CAN_BAUDRATE>fast</CAN_BAUDRATE></Par_Gen>", 9, "10", false},
        Read_Case{"baudrate_12", "<Par_Gen><CAN_BAUDRATE>12</CAN_BAUDRATE></Par_Gen>", 12, "10", false},
        Read_Case{"mapping_true", "<Par_Gen><PROFIBUS_GDS_CAN_Mapping>true</PROFIBUS_GDS_CAN_Mapping></Par_Gen>", 9,
                  "10", false},
        Read_Case{"mapping_blank_1", "<Par_Gen><PROFIBUS_GDS_CAN_Mapping> 1</PROFIBUS_GDS_CAN_Mapping></Par_Gen>",
                  9, "10", false},
        Read_Case{"address_kept_as_typed", "<Par_Gen><PROFIBUS_ID_Device>  12</PROFIBUS_ID_Device></Par_Gen>", 9,
                  "  12", false},
        Read_Case{"empty_root", "<Par_Gen/>", 9, "10", false},
        Read_Case{"any_root_name", "<Other><CAN_BAUDRATE>2</CAN_BAUDRATE></Other>", 2, "10", false},
        Read_Case{"declaration_and_comment_first",
                  "<?xml version=\"1.0\"?><!-- tool --><Par_Gen><CAN_BAUDRATE>4</CAN_BAUDRATE></Par_Gen>", 4, "10",
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Par_Gen_File, MalformedFileIsAnErrorNamingTheFile) {
  // A mismatched end tag, a document with no root element, and an empty file. The last is an
  // error, unlike a missing file, which gives the defaults.
  for (const char* document : {"<Par_Gen><CAN_BAUDRATE>7</Par_Gen>", "<!-- no root -->", ""}) {
    const auto path = Write("ParGen.xml", document);
    const auto read = Read_Communication_Parameters(path);
    ASSERT_FALSE(read.ok()) << document;
    EXPECT_NE(read.error().message.find(path.string()), std::string::npos);
    EXPECT_NE(read.error().message.find("not well-formed"), std::string::npos);
  }
}

TEST_F(Par_Gen_File, WriterProducesTheExactDocument) {
  Communication_Parameters params;
  params.CAN_BAUDRATE = 7;
  params.PROFIBUS_ID_Device = " 0x7D";
  params.PROFIBUS_GDS_CAN_Mapping = true;
  // An existing file shows that the writer replaces the content and does not add to it.
  Write("ParGen.xml", "<old/>");
  ASSERT_TRUE(Write_Communication_Parameters(File("ParGen.xml"), params).ok());
  // The whole text is compared, so element order, the absence of line breaks and the comment after
  // the root are all fixed here. The mapping is written as 1, the one form the reader takes as on.
  EXPECT_EQ(Read(File("ParGen.xml")),
            "<Par_Gen><CAN_BAUDRATE>7</CAN_BAUDRATE><PROFIBUS_ID_Device> 0x7D</PROFIBUS_ID_Device>"
            "<PROFIBUS_GDS_CAN_Mapping>1</PROFIBUS_GDS_CAN_Mapping></Par_Gen><!--SW_VERSION = 1.000-->");

  // Reading back also proves that the trailing comment is accepted and that the address keeps its
  // leading blank.
  const auto back = Read_Communication_Parameters(File("ParGen.xml"));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->CAN_BAUDRATE, 7);
  EXPECT_EQ(back->PROFIBUS_ID_Device, " 0x7D");
  EXPECT_TRUE(back->PROFIBUS_GDS_CAN_Mapping);
}

// -1 is what Can_Baudrate_List_Index gives for an unlisted code; it is written as it stands, not
// replaced by the default 9.
TEST_F(Par_Gen_File, NoEntrySelectedIsStoredAsMinusOne) {
  Communication_Parameters params;
  params.CAN_BAUDRATE = -1;
  ASSERT_TRUE(Write_Communication_Parameters(File("ParGen.xml"), params).ok());
  EXPECT_NE(Read(File("ParGen.xml")).find("<CAN_BAUDRATE>-1</CAN_BAUDRATE>"), std::string::npos);
}

// The folder "gone" was never created, and the writer must report that with the file's name in the
// message, not create the folder.
TEST_F(Par_Gen_File, WriteIntoAMissingFolderFails) {
  const common::Status status = Write_Communication_Parameters(File("gone/ParGen.xml"), Communication_Parameters{});
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().message.find("ParGen.xml"), std::string::npos);
}

}  // namespace
}  // namespace marlith
