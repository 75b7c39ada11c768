// busflash-cli's single operations over every kind of interface, against
// converter-sim's converter in-process (busflash-cli's own end-to-end tests
// run them over the serial wires as a program), and identify's output.
#include "busflash/auto/single_operations.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "busflash/testing/simulated_interface.h"
#include "common/testing/temp_folder.h"

namespace busflash {
namespace {

using common::updater::Interface_Kind;

// Each test runs once per interface kind, which GetParam() hands to the simulated converter.
class Single_Operations : public common::testing_support::Temp_Folder_Test,
                          public ::testing::WithParamInterface<Interface_Kind> {
 protected:
  // The firmware and the project are each one repeated byte, so any field read from them has a
  // value that can be worked out by hand.
  void SetUp() override {
    Temp_Folder_Test::SetUp();
    settings_.converter.firmware = std::string(300, '\x21');
    settings_.converter.project = std::string(4096, '\x42');
    settings_.converter.application_rate = 125000;
  }

  // The first call creates the converter and later calls reuse it, each through a new session.
  // What one run leaves behind, such as a converter still in its boot-loader, is therefore what
  // the next run meets.
  Single_Result Run(Cli_Action action, std::int32_t index, const std::string& file = {}) {
    if (!converter_) converter_ = std::make_unique<testing::Simulated_Interface>(GetParam(), settings_);
    Converter_Session session(converter_->Session());
    return Run_Single_Operation(session, action, converter_->Port_Argument(), index, file);
  }

  // Handed over when the first Run creates the converter, so a test that needs other settings
  // changes them before that call.
  sim::Sim_Settings settings_;
  std::unique_ptr<testing::Simulated_Interface> converter_;
};

// Index 0 names no bit rate; the run has to find the 125000 bit/s of the settings by itself.
TEST_P(Single_Operations, IdentifyReadsAndSendsTheConverterBack) {
  const Single_Result result = Run(Cli_Action::kIdentify, 0);
  // The message is evaluated only when the assertion fails, so the empty failure is not
  // dereferenced on success.
  ASSERT_FALSE(result.failure) << result.failure->message;
  ASSERT_TRUE(result.identity);
  EXPECT_EQ(result.identity->bit_rate, 125000u);
  EXPECT_EQ(result.identity->protection.word, 0x48u);
  ASSERT_TRUE(result.identity->project_header);
  // Four project bytes of 0x42 read as one 32-bit number, the same in either byte order.
  EXPECT_EQ(result.identity->project_header->can0_bit_rate, 0x42424242u);
  ASSERT_TRUE(result.identity->firmware);
  // The end is one past the last byte: 0x8000 + 300 = 0x812C.
  EXPECT_EQ(result.identity->firmware->end, 0x8000u + 300);
  // 300 bytes of 0x21, which is 33, add up to 9900.
  EXPECT_EQ(result.identity->firmware->byte_sum, 300u * 0x21);
  EXPECT_TRUE(result.went_to_application);
  EXPECT_FALSE(converter_->In_Boot_Loader());
  EXPECT_EQ(converter_->Counts().write, 0u);
}

// The three runs build on each other: the read comes first, kBoot then leaves the converter in its
// boot-loader, and the last run starts from that state and sends it back.
TEST_P(Single_Operations, ReadProjectBootAndGoToApplication) {
  const std::string file = File("backup.bin").string();
  ASSERT_FALSE(Run(Cli_Action::kReadProject, 7, file).failure);
  EXPECT_EQ(Read(file), settings_.converter.project);
  ASSERT_FALSE(Run(Cli_Action::kBoot, 7).failure);
  EXPECT_TRUE(converter_->In_Boot_Loader());
  // A converter left in its boot-loader answers at any index.
  const Single_Result sent = Run(Cli_Action::kGoToApplication, 3);
  EXPECT_FALSE(sent.failure) << sent.failure->message;
  EXPECT_TRUE(sent.went_to_application);
  EXPECT_FALSE(converter_->In_Boot_Loader());
  EXPECT_EQ(converter_->Counts().write, 0u);
  EXPECT_EQ(converter_->Violations(), 0) << ::testing::PrintToString(converter_->Log());
}

// A refused protection word makes identify fail, yet the result still carries the identity with
// the parts that were read. The header and the firmware figures stay empty.
TEST_P(Single_Operations, AProtectedConverterIsIdentifiedButNotRead) {
  settings_.converter.protection_word = 0x1234;
  const Single_Result identified = Run(Cli_Action::kIdentify, 7);
  ASSERT_TRUE(identified.failure);
  EXPECT_EQ(identified.failure->kind, Failure_Kind::kProtection);
  ASSERT_TRUE(identified.identity);
  EXPECT_FALSE(identified.identity->project_header);
  EXPECT_FALSE(identified.identity->firmware);
  EXPECT_EQ(Run(Cli_Action::kReadFirmware, 7, File("f.bin").string()).failure->kind, Failure_Kind::kProtection);
  // The refusal must come before the output file is created, or the user would be left with an
  // empty backup.
  EXPECT_FALSE(std::filesystem::exists(File("f.bin")));
  // The protection word, once per run; nothing else.
  EXPECT_EQ(converter_->Counts().read, 2u);
}

// The generator turns the interface kind into the test's suffix, so a failure names the interface
// and not just a number.
INSTANTIATE_TEST_SUITE_P(Interfaces, Single_Operations, ::testing::ValuesIn(testing::All_Interface_Kinds()),
                         [](const auto& info) { return testing::Test_Name(info.param); });

// The text shows the protection word in hexadecimal and the JSON in decimal: 0x1234 is 4660. Parts
// that were not read become a reason in the text and null in the JSON.
TEST(Identity, TextAndJsonSayWhatWasNotRead) {
  const Identity rejected{250000, {Protection_Reading::Verdict::kRejected, 0x1234}, {}, {}};
  EXPECT_EQ(Identity_Text(rejected),
            "bit rate: 250000 bit/s\n"
            "protection word: 0x00001234 (not accepted)\n"
            "project header: not read: the protection word is not accepted\n"
            "firmware: not read: the protection word is not accepted\n");
  EXPECT_EQ(Identity_Json(rejected),
            "{\"bit_rate\":250000,\"protection_word\":4660,\"protection_accepted\":false,\"project_header\":null,"
            "\"firmware\":null}");
  const Identity accepted{1000000,
                          {Protection_Reading::Verdict::kAccepted, 0},
                          Project_Header{250000, 500000, 0x55},
                          Firmware_Figures{0x8000, 0x83E8, 0x1E240}};
  EXPECT_EQ(Identity_Text(accepted),
            "bit rate: 1000000 bit/s\n"
            "protection word: 0x00000000 (accepted)\n"
            "project header: CAN0 250000 bit/s, CAN1 500000 bit/s, board 0x55\n"
            "firmware: start 0x00008000, end 0x000083E8, checksum 0x0001E240\n");
}

}  // namespace
}  // namespace busflash
