/*
 * Checks that a configuration image decodes to files which compile to the same image again, and
 * that damaged images are refused with an exact message. Most tests go round a loop: XML files are
 * compiled to an image, the image is decoded and written to a new folder, and that folder is
 * compiled and compared byte by byte. The input comes from stored sample configurations,
 * hand-written edge cases and seeded random ones. Other tests damage a good image in one place, or
 * create a workspace configuration from an image file.
 */
#include "marlith/generators/bin_image_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/testing/temp_folder.h"
#include "marlith/generators/bin_image_layout.h"
#include "marlith/testing/english_texts.h"
#include "marlith/texts/text_ids.h"
#include "marlith/workspace/configurations.h"

namespace marlith {
namespace {

namespace fs = std::filesystem;

// The variable names the root of the test data, and without it the current folder serves. It is
// tested for null first because a path cannot be made from a null pointer.
const fs::path kData =
    fs::path(std::getenv("SUITE_TEST_DATA") != nullptr ? std::getenv("SUITE_TEST_DATA") : ".") / "data";

using testing_support::English;

using image_layout::Get_U32;
using image_layout::Put_U32;

// The parameter block's checksum made right again after a change.
void Fix_Checksum(Bin_Image& image) {
  // The sum is worked out from the image as changed, so this must come after the last change to
  // the parameter block.
  image_layout::Put_Param(image, image_layout::kChecksum, image_layout::Param_Checksum(image));
}

// Reports a failed compile as a test failure and returns a zeroed image. ASSERT macros cannot be
// used here, as they need a function that returns void, so the calling test carries on and its
// comparison may fail as well.
Bin_Image Compile_Folder(const fs::path& folder) {
  const auto image = Compile_Bin(folder / "ParGen.xml", folder / "CAN_Rec_Frames.xml", folder / "CAN_Send_Frames.xml");
  if (!image) {
    ADD_FAILURE() << image.error().message;
    return Bin_Image{};
  }
  return *image;
}

::testing::AssertionResult Same_Bytes(const Bin_Image& expected, const Bin_Image& got) {
  // Stops at the first difference and gives its file offset, which can be looked up in the image
  // layout. The casts to int print the bytes as numbers instead of characters.
  for (std::size_t at = 0; at < kBinImageSize; ++at) {
    if (expected[at] != got[at]) {
      return ::testing::AssertionFailure() << "first difference at file offset 0x" << std::hex << at << ": expected 0x"
                                           << int(expected[at]) << ", got 0x" << int(got[at]);
    }
  }
  return ::testing::AssertionSuccess();
}

// Shared by the tests that compile, decode and write folders below the temporary folder `dir_`.
// Round_Trip is the main tool: the image it returns should equal the one it was given.
class Decoder_Test : public common::testing_support::Temp_Folder_Test {
 protected:
  // Decodes the image into a fresh folder and compiles that folder again.
  Bin_Image Round_Trip(const Bin_Image& image) {
    const auto decoded = Decode_Bin(image, "image", texts_);
    if (!decoded) {
      ADD_FAILURE() << decoded.error().message;
      return Bin_Image{};
    }
    // The counter gives each call its own folder, "decoded_1", "decoded_2" and so on, so no file
    // of an earlier round trip can slip into a later compile.
    const fs::path folder = dir_ / ("decoded_" + std::to_string(++folders_));
    const common::Status written = Write_Configuration_Folder(folder, *decoded);
    EXPECT_TRUE(written.ok()) << written.error().message;
    return Compile_Folder(folder);
  }

  void Write_Files(const fs::path& folder, const char* pargen, const std::string& receive_rows,
                   const std::string& transmit_rows) {
    fs::create_directories(folder);
    // A null pointer leaves ParGen.xml out altogether, while an empty text writes the file with no
    // settings in it. These are two different inputs for the compiler.
    if (pargen != nullptr) Write(folder / "ParGen.xml", std::string("<Par_Gen>") + pargen + "</Par_Gen>");
    Write(folder / "CAN_Rec_Frames.xml", "<Receive_Frames>" + receive_rows + "</Receive_Frames>");
    Write(folder / "CAN_Send_Frames.xml", "<Transmit_Frames>" + transmit_rows + "</Transmit_Frames>");
  }

  Text_Table texts_ = English();
  int folders_ = 0;
};

// Compares images and not XML files, because the decoder writes numbers and names in its own form.
TEST_F(Decoder_Test, GoldenConfigurationsComeBackByteForByte) {
  for (const char* name : {"full_configuration", "mapping_true_8_4_2"}) {
    SCOPED_TRACE(name);
    const Bin_Image image = Compile_Folder(kData / name);
    EXPECT_TRUE(Same_Bytes(image, Round_Trip(image)));
  }
}

TEST_F(Decoder_Test, WorkedExamplesDecodeToTheEditorsForm) {
  // The numbers are written in different notations to show that decoding settles on one. 291 comes
  // back as 0x123, $12345 as 0x00012345, the swap code 27 as 0x1B and the address 0x7D as 125. An
  // 11-bit identifier gets three hexadecimal digits and a 29-bit one eight. The empty Time comes
  // back as "0", and the Mnemonic "x" gives way to a name formed from the COB-ID.
  Write_Files(
      dir_ / "source",
      "<CAN_BAUDRATE>7</CAN_BAUDRATE><PROFIBUS_ID_Device>0x7D</PROFIBUS_ID_Device>"
      "<PROFIBUS_GDS_CAN_Mapping>1</PROFIBUS_GDS_CAN_Mapping>",
      "<row COBID=\"291\" CAN_Type=\"2.0A (11 bits)\" Dim=\"8\" SWAP=\"0\" TimeOut=\"1000\" Mnemonic=\"x\"/>",
      "<row COBID=\"1\" CAN_Type=\"2.0A (11 bits)\" Dim=\"8\" SWAP=\"0\" OnChange=\"Y\" OnTimer=\"N\" Time=\"\"/>"
      "<row COBID=\"$12345\" CAN_Type=\"2.0B (29 bits)\" Dim=\"4\" SWAP=\"27\" OnChange=\"N\" OnTimer=\"Y\" "
      "Time=\"500\"/>");
  const auto decoded = Decode_Bin(Compile_Folder(dir_ / "source"), "image", texts_);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(decoded->parameters.CAN_BAUDRATE, 7);
  EXPECT_EQ(decoded->parameters.PROFIBUS_ID_Device, "125");
  EXPECT_TRUE(decoded->parameters.PROFIBUS_GDS_CAN_Mapping);
  EXPECT_EQ(decoded->receive,
            (std::vector<Receive_Frame>{{"0x123", "2.0A (11 bits)", "8", "0x00", "1000", "Receive frame 0x123"}}));
  EXPECT_EQ(decoded->transmit,
            (std::vector<Transmit_Frame>{
                {"0x001", "2.0A (11 bits)", "8", "0x00", "Y", "N", "0", "Transmit frame 0x001"},
                {"0x00012345", "2.0B (29 bits)", "4", "0x1B", "N", "Y", "500", "Transmit frame 0x00012345"}}));

  // The frame names follow the language in use.
  Text_Table german = English();
  // The %s takes the COB-ID text. Only the receive name is changed, so only that one is checked
  // below.
  german.Set(text::kReceiveFrameName, "Empfangstelegramm %s");
  const auto named = Decode_Bin(Compile_Folder(dir_ / "source"), "image", german);
  ASSERT_TRUE(named.ok());
  EXPECT_EQ(named->receive[0].Mnemonic, "Empfangstelegramm 0x123");
}

// What hand-edited files let the compiler make, and what the editors never
// write, comes back to the same bytes all the same.
struct Edge_Case {
  // Also becomes the last part of the test's name, so it must be unique among the cases and hold
  // only letters, digits and underscores.
  const char* name;
  const char* pargen;  // nullptr: no ParGen.xml
  const char* receive_rows;
  const char* transmit_rows;
};

// GoogleTest finds this function by the argument's type and uses it in its reports; without it the
// case would be printed as raw bytes.
void PrintTo(const Edge_Case& c, std::ostream* os) { *os << c.name; }

// Takes the parameter interface instead of TestWithParam because Decoder_Test already brings the
// GoogleTest base class, and a second one would be ambiguous.
class Decoder_Edges : public Decoder_Test, public ::testing::WithParamInterface<Edge_Case> {};

TEST_P(Decoder_Edges, ImageComesBackByteForByte) {
  const Edge_Case& c = GetParam();
  Write_Files(dir_ / "source", c.pargen, c.receive_rows, c.transmit_rows);
  // The image compiled from the hand-written rows is the reference. The test does not say what an
  // odd value should become, only that decoding and compiling again does not change it.
  const Bin_Image image = Compile_Folder(dir_ / "source");
  EXPECT_TRUE(Same_Bytes(image, Round_Trip(image)));
}

// Makes rows with the COB-IDs 1 to `count` and the same further attributes, so a full table has no
// identifier twice.
std::string Rows(int count, const char* rest) {
  std::string rows;
  for (int i = 0; i < count; ++i) rows += "<row COBID=\"" + std::to_string(i + 1) + "\" " + rest + "/>";
  return rows;
}

// Edge_Case stores bare pointers to these texts, so they have to be objects that live as long as
// the test program. 32 rows fill the receive table to its last entry, while the 31 transmit rows
// leave one entry empty.
const std::string kThirtyTwoReceive = Rows(32, "CAN_Type=\"2.0A (11 bits)\" Dim=\"8\" SWAP=\"0\" TimeOut=\"5\"");
const std::string kThirtyOneTransmit =
    Rows(31, "CAN_Type=\"2.0B (29 bits)\" Dim=\"1\" OnChange=\"Y\" OnTimer=\"Y\" Time=\"9\"");

// Several cases go one step past what a field can hold. 4294967295 is the highest 32-bit time and
// 0x1FFFFFFFF needs 33 bits; the swap code 257 needs nine bits, where 0xFF still fits in eight.
// Others mix an 11-bit type with a longer identifier, put blanks around the type, or leave
// attributes out, so that the readers' defaults end up in the image.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decoder_Edges,
    ::testing::Values(
        // The format's defaults: 125000 bit/s and address 0 come back as code
        // 5 and address "0".
        Edge_Case{"no_files", nullptr, "", ""},
        Edge_Case{"no_pargen_with_frames", nullptr, "<row COBID=\"5\" Dim=\"2\"/>", "<row COBID=\"6\" Dim=\"3\"/>"},
        Edge_Case{"address_200_code_12_mapping_word",
                  "<CAN_BAUDRATE>12</CAN_BAUDRATE><PROFIBUS_ID_Device>200</PROFIBUS_ID_Device>"
                  "<PROFIBUS_GDS_CAN_Mapping>true</PROFIBUS_GDS_CAN_Mapping>",
                  "", ""},
        Edge_Case{"address_minus_1", "<PROFIBUS_ID_Device>-1</PROFIBUS_ID_Device>", "", ""},
        Edge_Case{"address_0_code_5", "<CAN_BAUDRATE>5</CAN_BAUDRATE><PROFIBUS_ID_Device>0</PROFIBUS_ID_Device>", "",
                  ""},
        Edge_Case{"every_code", "<CAN_BAUDRATE>0</CAN_BAUDRATE>", "", ""},
        Edge_Case{"dims_0_missing_and_wide", "<CAN_BAUDRATE>3</CAN_BAUDRATE>",
                  "<row COBID=\"1\" Dim=\"0\"/><row COBID=\"2\"/><row COBID=\"3\" Dim=\"0xFF\"/><row COBID=\"4\" "
                  "Dim=\"300\"/>",
                  "<row COBID=\"1\" Dim=\"0\"/>"},
        Edge_Case{"thirty_two_and_thirty_one_frames", "<CAN_BAUDRATE>8</CAN_BAUDRATE>", kThirtyTwoReceive.c_str(),
                  kThirtyOneTransmit.c_str()},
        Edge_Case{"identifiers_beyond_their_type", nullptr,
                  "<row COBID=\"0x12345\" CAN_Type=\"2.0A (11 bits)\"/><row COBID=\"0x80000005\" CAN_Type=\"2.0A (11 "
                  "bits)\"/><row COBID=\"-1\" CAN_Type=\"2.0B (29 bits)\"/><row COBID=\"0x7FFFFFFF\" CAN_Type=\"\"/>"
                  "<row COBID=\"word\" CAN_Type=\"2.0B (29 bits)\"/>",
                  "<row COBID=\"0xE0000000\" CAN_Type=\" 2.0B (29 bits) \"/>"},
        Edge_Case{"times_at_32_bits", nullptr,
                  "<row COBID=\"1\" TimeOut=\"4294967295\"/><row COBID=\"2\" TimeOut=\"-2\"/>",
                  "<row COBID=\"1\" Time=\"0x1FFFFFFFF\" OnTimer=\"Y\"/><row COBID=\"2\" Time=\"1.5\" OnChange=\"y\" "
                  "OnTimer=\"y\"/>"},
        Edge_Case{"swap_codes", nullptr, "<row COBID=\"1\" SWAP=\"0xFF\"/><row COBID=\"2\" SWAP=\"257\"/>",
                  "<row COBID=\"1\" SWAP=\"-1\"/><row COBID=\"2\" SWAP=\"x\"/>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Random configurations in every form the readers take: number texts in
// each notation, missing and unreadable attributes, every bit-rate code,
// lists of 0 to 32 frames.
class Random_Configuration {
 public:
  // The seed settles the sequence of draws, so a failing seed can be run again with the same
  // library. Another standard library may turn the same seed into other configurations, because
  // the distributions are not fixed by the C++ standard.
  explicit Random_Configuration(unsigned seed) : random_(seed) {}

  // Each setting is left out now and then, and the ranges go beyond ordinary values at both ends,
  // for example -2 to 12 for the bit-rate code.
  std::string Pargen() {
    std::string inside;
    if (Chance(9)) inside += "<CAN_BAUDRATE>" + Number(-2, 12) + "</CAN_BAUDRATE>";
    if (Chance(9)) inside += "<PROFIBUS_ID_Device>" + Number(-5, 300) + "</PROFIBUS_ID_Device>";
    if (Chance(8))
      inside +=
          std::string("<PROFIBUS_GDS_CAN_Mapping>") + Pick({"1", "0", " 1", "true"}) + "</PROFIBUS_GDS_CAN_Mapping>";
    return inside;
  }

  std::string Rows(bool transmit) {
    const int count = Between(0, 32);
    std::string rows;
    for (int i = 0; i < count; ++i) {
      rows += "<row";
      // Half of the rows draw from the whole 29-bit range and the others stop at 2047, the highest
      // 11-bit identifier. The type is drawn separately, so a long identifier can meet an 11-bit
      // type.
      Attribute(rows, "COBID", Number(0, Chance(5) ? 0x1FFFFFFF : 2047));
      Attribute(rows, "CAN_Type", Pick({"2.0A (11 bits)", "2.0B (29 bits)", "", "2.0B (29 bits) "}));
      Attribute(rows, "Dim", Number(0, 8));
      Attribute(rows, "SWAP", Number(0, 255));
      if (transmit) {
        Attribute(rows, "OnChange", Pick({"Y", "N", "y", ""}));
        Attribute(rows, "OnTimer", Pick({"Y", "N", "y", ""}));
        Attribute(rows, "Time", Number(0, 100000000));
      } else {
        Attribute(rows, "TimeOut", Number(0, 100000000));
      }
      // The characters <, & and the quotation mark are there on purpose: they make the row depend
      // on the escaping in Attribute.
      Attribute(rows, "Mnemonic", "Row <" + std::to_string(i) + "> & \"q\"");
      rows += "/>";
    }
    return rows;
  }

 private:
  // Between gives 0 to 9, so Chance(9) is true for the nine values 0 to 8, and Chance(5) is true
  // half of the time.
  bool Chance(int in_ten) { return Between(0, 9) < in_ten; }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::string Pick(std::initializer_list<const char*> choices) {
    // Both ends of Between are included, hence the size minus 1. An empty list of choices is not
    // allowed.
    return *(choices.begin() + Between(0, static_cast<int>(choices.size()) - 1));
  }
  // A number in one of the notations the readers take, now and then a word.
  std::string Number(int low, int high) {
    const int value = Between(low, high);
    char hex[16];
    // A negative value is printed as its unsigned pattern: with a 32-bit int, -2 gives FFFFFFFE.
    // That is eight digits at most, well within the buffer.
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(value));
    // Six outcomes are drawn, but only four have a case of their own. Plain decimal takes the
    // remaining two and so comes up a third of the time.
    switch (Between(0, 5)) {
      case 0:
        return "0x" + std::string(hex);
      case 1:
        return "$" + std::string(hex);
      case 2:
        return " " + std::to_string(value);
      case 3:
        // Gives an empty or an unreadable text, for which the readers have to fall back on a
        // default.
        return Chance(5) ? "" : "n/a";
      default:
        return std::to_string(value);
    }
  }
  void Attribute(std::string& row, const char* name, const std::string& value) {
    // An attribute left out takes the readers' default.
    if (!Chance(9)) return;
    std::string escaped;
    // Escapes what would break a value in double quotes. The character > may stand as it is in an
    // XML attribute.
    for (char c : value) {
      if (c == '<')
        escaped += "&lt;";
      else if (c == '&')
        escaped += "&amp;";
      else if (c == '"')
        escaped += "&quot;";
      else
        escaped += c;
    }
    row += std::string(" ") + name + "=\"" + escaped + "\"";
  }

  // The only state of the class. Every draw advances it, so a new or moved draw changes all that
  // follows for the same seed.
  std::mt19937 random_;
};

TEST_F(Decoder_Test, RandomConfigurationsComeBackByteForByte) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random_Configuration make(seed);
    const fs::path source = dir_ / ("source_" + std::to_string(seed));
    // The three texts are made in separate statements because they draw from one generator. As
    // arguments of a single call their order would be left to the compiler, and a seed would no
    // longer stand for one configuration.
    const std::string pargen = make.Pargen();
    const std::string receive = make.Rows(false);
    const std::string transmit = make.Rows(true);
    // Seeds 7, 14 and so on up to 56 go without ParGen.xml. Its text is drawn all the same, so the
    // frame lists of those seeds do not depend on this choice.
    Write_Files(source, seed % 7 == 0 ? nullptr : pargen.c_str(), receive, transmit);
    const Bin_Image image = Compile_Folder(source);
    // ASSERT ends the test at the first seed that fails, and the trace above puts its number in
    // the message.
    ASSERT_TRUE(Same_Bytes(image, Round_Trip(image)));
  }
}

// A configuration the editors accept decodes to one they accept too, with
// the same warnings.
TEST_F(Decoder_Test, SavedConfigurationsDecodeToListsThatPassTheChecks) {
  const fs::path folder = kData / "full_configuration";
  const auto decoded = Decode_Bin(Compile_Folder(folder), "image", texts_);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  // No value means that the check has nothing to object to.
  EXPECT_EQ(Controllo_Dati(decoded->parameters, texts_), std::nullopt);
  const auto receive = Read_Receive_Frames(folder / "CAN_Rec_Frames.xml");
  const auto transmit = Read_Transmit_Frames(folder / "CAN_Send_Frames.xml");
  ASSERT_TRUE(receive.ok() && transmit.ok());
  // The editors' lists have a fixed size. The braces clear all entries, and the decoded frames are
  // then copied to the front, so the entries behind them stay empty as in a list that is not full.
  Receive_List receive_rows{};
  std::copy(decoded->receive.begin(), decoded->receive.end(), receive_rows.begin());
  Transmit_List transmit_rows{};
  std::copy(decoded->transmit.begin(), decoded->transmit.end(), transmit_rows.begin());
  EXPECT_EQ(Controllo_dati(receive_rows, texts_), std::nullopt);
  EXPECT_EQ(Controllo_dati(transmit_rows, texts_), std::nullopt);
  // The warnings are compared with those of the saved file, not with none: the sample may well
  // cause some, and decoding must neither add nor lose one.
  EXPECT_EQ(Frame_List_Warnings(receive_rows, texts_), Frame_List_Warnings(receive->rows, texts_));
  EXPECT_EQ(Frame_List_Warnings(transmit_rows, texts_), Frame_List_Warnings(transmit->rows, texts_));
}

// Damage and images the compiler cannot make, each refused with the file's
// name and the reason. The golden image holds 30 frames in each table.
struct Damage_Case {
  const char* name;
  // Changes a good image in place, in as few bytes as the case needs.
  std::function<void(Bin_Image&)> damage;
  // True has the checksum worked out again after the damage. Otherwise the decoder would stop at
  // the checksum and the check meant by the case would not be reached.
  bool keep_checksum_right;
  std::string message;  // after the file name
};

void PrintTo(const Damage_Case& c, std::ostream* os) { *os << c.name; }

constexpr std::size_t kParam = kParamBlockOffset;
// Entries are 32 bytes long and counted from 1, as in the messages: Receive_Entry(3) lies 64 bytes
// behind the start of the table.
constexpr std::size_t Receive_Entry(int n) { return kReceiveTableOffset + 32 * static_cast<std::size_t>(n - 1); }
constexpr std::size_t Transmit_Entry(int n) { return kTransmitTableOffset + 32 * static_cast<std::size_t>(n - 1); }

// Needs no temporary folder, since the sample is only read and the damage is done in memory.
class Decoder_Refusals : public ::testing::TestWithParam<Damage_Case> {};

TEST_P(Decoder_Refusals, NameTheFileAndTheReason) {
  const Damage_Case& c = GetParam();
  Bin_Image image = Compile_Folder(kData / "full_configuration");
  c.damage(image);
  // Has to follow the damage, as the sum covers the changed bytes.
  if (c.keep_checksum_right) Fix_Checksum(image);
  const auto decoded = Decode_Bin(image, "\"bank1.bin\"", English());
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().message, "\"bank1.bin\" " + c.message);
}

// The expected numbers follow from the sample image. Setting one byte to 1 raises the sum from
// 0x607 to 0x608. The parameter block starts at 0x800, so its word 0x004 is reported at 0x804.
// Byte 0x7FB is the highest of the little-endian word at 0x7F8, so 0x10 there reads as 0x10000000
// at 0xFF8. Giving receive frame 1 a Dim of 2 leaves that entry valid, and the fault shows at
// frame 2, which still starts at byte 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decoder_Refusals,
    ::testing::Values(
        Damage_Case{"checksum", [](Bin_Image& image) { image[kParam + 0x100] = 1; }, false,
                    "is damaged: the checksum of its parameter block is 0x00000607, but its bytes add up to "
                    "0x00000608"},
        Damage_Case{"receive_count_33", [](Bin_Image& image) { Put_U32(image, kParam + 0xCC, 33); }, true,
                    "counts 33 receive frames, but an image has room for 32"},
        Damage_Case{"transmit_count_huge", [](Bin_Image& image) { Put_U32(image, kParam + 0xD0, 0xFFFFFFFF); }, true,
                    "counts 4294967295 transmit frames, but an image has room for 32"},
        Damage_Case{"bit_rate", [](Bin_Image& image) { Put_U32(image, kParam, 125001); }, true,
                    "holds the CAN bit rate 125001 bit/s, which is none of the configurator's bit rates"},
        Damage_Case{"bit_rate_0", [](Bin_Image& image) { Put_U32(image, kParam, 0); }, true,
                    "holds the CAN bit rate 0 bit/s, which is none of the configurator's bit rates"},
        Damage_Case{"mapping_flag", [](Bin_Image& image) { Put_U32(image, kParam + 0x9C, 2); }, true,
                    "is damaged: its GSD mapping flag is 2, but the configurator writes only 0 or 1"},
        Damage_Case{"second_rate", [](Bin_Image& image) { Put_U32(image, kParam + 0x004, 250000); }, true,
                    "is damaged: its parameter block holds 0x0003D090 at file offset 0x804, where the configurator "
                    "always writes 0x0001E848"},
        Damage_Case{"table_address", [](Bin_Image& image) { Put_U32(image, kParam + 0xC8, 0x67800); }, true,
                    "is damaged: its parameter block holds 0x00067800 at file offset 0x8C8, where the configurator "
                    "always writes 0x00067C00"},
        Damage_Case{"reserved_byte", [](Bin_Image& image) { image[kParam + 0x7FB] = 0x10; }, true,
                    "is damaged: its parameter block holds 0x10000000 at file offset 0xFF8, where the configurator "
                    "always writes 0x00000000"},
        Damage_Case{"receive_entry_reserved", [](Bin_Image& image) { image[Receive_Entry(1) + 0x0C] = 1; }, true,
                    "is damaged: entry 1 of the receive table is neither a frame nor an empty entry"},
        Damage_Case{"receive_entry_with_flags", [](Bin_Image& image) { image[Receive_Entry(2) + 0x0D] = 1; }, true,
                    "is damaged: entry 2 of the receive table is neither a frame nor an empty entry"},
        Damage_Case{"receive_entry_with_time", [](Bin_Image& image) { image[Receive_Entry(3) + 0x04] = 1; }, true,
                    "is damaged: entry 3 of the receive table is neither a frame nor an empty entry"},
        Damage_Case{"receive_reserved_words", [](Bin_Image& image) { image[Receive_Entry(4) + 0x1F] = 0; }, true,
                    "is damaged: entry 4 of the receive table is neither a frame nor an empty entry"},
        Damage_Case{"transmit_entry_without_flag_0", [](Bin_Image& image) { image[Transmit_Entry(1) + 0x0D] &= 0xFE; },
                    true, "is damaged: entry 1 of the transmit table is neither a frame nor an empty entry"},
        Damage_Case{"transmit_entry_unknown_flag", [](Bin_Image& image) { image[Transmit_Entry(5) + 0x0D] |= 0x08; },
                    true, "is damaged: entry 5 of the transmit table is neither a frame nor an empty entry"},
        Damage_Case{"transmit_entry_with_timeout", [](Bin_Image& image) { image[Transmit_Entry(6) + 0x08] = 1; }, true,
                    "is damaged: entry 6 of the transmit table is neither a frame nor an empty entry"},
        Damage_Case{"garbage_after_the_frames", [](Bin_Image& image) { image[Receive_Entry(32) + 0x0D] = 7; }, true,
                    "is damaged: entry 32 of the receive table is neither a frame nor an empty entry"},
        Damage_Case{"frame_in_an_empty_entry", [](Bin_Image& image) { image[Receive_Entry(31)] = 1; }, true,
                    "is damaged: entry 31 of the receive table does not agree with its count of 30 receive frames"},
        Damage_Case{"frame_after_the_count", [](Bin_Image& image) { Put_U32(image, kParam + 0xCC, 29); }, true,
                    "is damaged: entry 30 of the receive table does not agree with its count of 29 receive frames"},
        Damage_Case{"empty_entry_within_the_count", [](Bin_Image& image) { Put_U32(image, kParam + 0xD0, 31); }, true,
                    "is damaged: entry 31 of the transmit table does not agree with its count of 31 transmit frames"},
        // The first receive frame has Dim 1, the first transmit frame Dim 8.
        Damage_Case{"receive_data_offset", [](Bin_Image& image) { image[Receive_Entry(2) + 0x10] = 2; }, true,
                    "is damaged: receive frame 2 starts at data byte 2, but the dimensions of the frames before it "
                    "add up to 1"},
        Damage_Case{"transmit_data_offset", [](Bin_Image& image) { image[Transmit_Entry(2) + 0x10] = 7; }, true,
                    "is damaged: transmit frame 2 starts at data byte 7, but the dimensions of the frames before it "
                    "add up to 8"},
        Damage_Case{"receive_dim_changed", [](Bin_Image& image) { image[Receive_Entry(1) + 0x0E] = 2; }, true,
                    "is damaged: receive frame 2 starts at data byte 1, but the dimensions of the frames before it "
                    "add up to 2"},
        Damage_Case{"transmit_data_length",
                    [](Bin_Image& image) { Put_U32(image, kParam + 0x30, Get_U32(image, kParam + 0x30) + 1); }, true,
                    "is damaged: its transmit data length is 142, but the dimensions of its transmit frames add up "
                    "to 141"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Decoder_Test, FilesThatAreNotOneImageAreRefused) {
  const Text_Table texts = English();
  // An image holds 4096 bytes. The sizes are nothing at all, one byte less, one byte more, and
  // exactly two images in a row.
  for (const std::size_t size : {0u, 4095u, 4097u, 8192u}) {
    const fs::path file = Write("image_" + std::to_string(size) + ".bin", std::string(size, '\0'));
    const auto decoded = Decode_Bin_File(file, texts);
    ASSERT_FALSE(decoded.ok()) << size;
    EXPECT_EQ(decoded.error().message, "\"" + file.string() + "\" is not a configuration image: it holds " +
                                           std::to_string(size) + " bytes, an image holds 4096");
  }
  const auto missing = Decode_Bin_File(File("missing.bin"), texts);
  ASSERT_FALSE(missing.ok());
  // Only the path is looked for here, because the rest of the message may come from the operating
  // system.
  EXPECT_NE(missing.error().message.find(File("missing.bin").string()), std::string::npos);
  const auto folder = Decode_Bin_File(dir_, texts);
  ASSERT_FALSE(folder.ok());
  EXPECT_NE(folder.error().message.find("folder"), std::string::npos);

  const auto golden = Decode_Bin_File(kData / "full_configuration_bank1.bin", texts);
  ASSERT_TRUE(golden.ok()) << golden.error().message;
  // Shows that the stored image itself is accepted, so the refusals above are not due to a decoder
  // that refuses everything.
  EXPECT_EQ(golden->receive.size(), 30u);
}

// Sets up a workspace whose active configuration is the empty folder "Existing". This gives the
// tests a name that is already taken and a state that a refused call must leave as it was.
class Image_To_Configuration : public common::testing_support::Temp_Folder_Test {
 protected:
  void SetUp() override {
    // The base class goes first, as the lines below build the workspace inside `dir_`.
    Temp_Folder_Test::SetUp();
    Set_Workspace_Folders(state_, dir_);
    fs::create_directories(state_.Dir_Projects);
    fs::create_directories(state_.Dir_Projects / "Existing");
    Make_Active(state_, "Existing");
  }

  Workspace_State state_;
  const Text_Table texts_ = English();
  const fs::path golden_ = kData / "full_configuration_bank1.bin";
};

TEST_F(Image_To_Configuration, BecomesTheActiveConfigurationAsIfMadeByHand) {
  // No value means success; otherwise the call returns the message for the user.
  ASSERT_EQ(Create_Configuration_From_Image(state_, "Line 2", golden_, texts_), std::nullopt);
  EXPECT_EQ(state_.Name_Project, "Line 2");
  EXPECT_EQ(state_.Path_Project, state_.Dir_Projects / "Line 2");
  EXPECT_TRUE(fs::is_directory(state_.Path_Project / "bin"));
  // Compiles from the path held in the state, so this also shows that the state points to the
  // folder that was written.
  const Bin_Image compiled = Compile_Folder(state_.Path_Project);
  const std::string golden = Read(golden_);
  Bin_Image expected{};
  // The copy has no length check of its own: the file must not be longer than an image. A shorter
  // one would leave zeros at the end and show up in the comparison.
  std::copy(golden.begin(), golden.end(), expected.begin());
  EXPECT_TRUE(Same_Bytes(expected, compiled));
}

TEST_F(Image_To_Configuration, RefusalsLeaveNothingBehind) {
  const fs::path short_image = Write("short.bin", std::string(100, '\0'));
  // The decoder is asked for its message directly, so the test demands that the creating call
  // passes it on word for word.
  const std::string short_message = Decode_Bin_File(short_image, texts_).error().message;
  const struct {
    const char* name;
    fs::path image;
    std::string message;
  } cases[] = {
      {"Line 2", short_image, short_message},
      {"Existing", golden_, texts_[text::kNameExists]},
      {"", golden_, "Error! Name Project is not valid\nThe name is empty or made of blanks only."},
      {"a/b", golden_, "Error! Name project is not valid\nThe name may not hold the character \"/\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy taken before each call. The state is shared by all four cases, so a change left by
    // one would otherwise go unnoticed in the next.
    const Workspace_State before = state_;
    EXPECT_EQ(Create_Configuration_From_Image(state_, c.name, c.image, texts_), c.message);
    EXPECT_EQ(state_.Path_Project, before.Path_Project);
    EXPECT_EQ(state_.Name_Project, before.Name_Project);
    EXPECT_EQ(state_.File_ParGen, before.File_ParGen);
  }
  EXPECT_FALSE(fs::exists(state_.Dir_Projects / "Line 2"));
  // The taken name came with a good image, and nothing of it may have been written into the folder
  // that was there first.
  EXPECT_TRUE(fs::is_empty(state_.Dir_Projects / "Existing"));
}

TEST_F(Decoder_Test, WritingAFolderCreatesItAndReplacesAnEarlierConfiguration) {
  const auto decoded = Decode_Bin_File(kData / "full_configuration_bank1.bin", texts_);
  ASSERT_TRUE(decoded.ok());
  const fs::path folder = dir_ / "new" / "Line 3";
  ASSERT_TRUE(Write_Configuration_Folder(folder, *decoded).ok());
  EXPECT_TRUE(fs::is_directory(folder / "bin"));
  // Empties the transmit list between the two writes. The comparison below can only succeed if the
  // second write really replaces the file.
  Write(folder / "CAN_Send_Frames.xml", "<Transmit_Frames/>");
  ASSERT_TRUE(Write_Configuration_Folder(folder, *decoded).ok());
  const std::string golden = Read(kData / "full_configuration_bank1.bin");
  Bin_Image expected{};
  std::copy(golden.begin(), golden.end(), expected.begin());
  EXPECT_TRUE(Same_Bytes(expected, Compile_Folder(folder)));

  // An ordinary file stands where the folder should go, so the folder cannot be created, and the
  // message has to name that path.
  const fs::path blocked = Write("a_file", "x");
  const common::Status refused = Write_Configuration_Folder(blocked, *decoded);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find(blocked.string()), std::string::npos);
}

}  // namespace
}  // namespace marlith
