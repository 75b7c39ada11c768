// The manual tool's texts and its firmware write over a session, against
// converter-sim's converter in-process: the texts the user types turned into
// values, the converter's answers turned into what the window shows.
#include "busflash/auto/manual_operations.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "busflash/boot/boot_protocol.h"
#include "busflash/testing/session_fixture.h"

namespace busflash {
namespace {

namespace fs = std::filesystem;
using Step = Area_Update::Step;

TEST(ManualTexts, TheProtectionWordIsTypedAsAnInteger) {
  // Decimal, "0x" and "$" are all read, and -1 becomes the 32-bit pattern 0xFFFFFFFF. As with the
  // index on the command line, a trailing blank makes the text invalid.
  const struct {
    const char* typed;
    std::optional<std::uint32_t> word;
  } cases[] = {{"0x48", 0x48},          {"72", 0x48},          {"$12345678", 0x12345678}, {"-1", 0xFFFFFFFF},
               {"0x48 ", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(Typed_Protection_Word(c.typed), c.word) << c.typed;
}

TEST(ManualTexts, TheProjectHeaderIsThreeTypedValues) {
  // The values may be typed in different notations side by side; $7A120 is 500000.
  const std::optional<Project_Header> header = Typed_Project_Header("250000", "$7A120", "0x55");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->can0_bit_rate, 250000u);
  EXPECT_EQ(header->can1_bit_rate, 500000u);
  EXPECT_EQ(header->board, 0x55u);
  // One field that cannot be read is enough to give no header at all, so a partly valid one can
  // never be written.
  EXPECT_FALSE(Typed_Project_Header("250000", "fast", "0x55"));
  EXPECT_FALSE(Typed_Project_Header("", "250000", "0x55"));
}

TEST(ManualTexts, WhatTheWindowShowsForAReading) {
  // A header that was read but holds an unusable rate is reported for each channel on its own:
  // 33333 is refused for CAN 1, while 1 and 2 are refused for both. Each complaint ends in a
  // blank, which belongs to the text. When the read itself failed, the reason follows a colon, and
  // without a reason the colon goes too.
  const struct {
    Update_Result<Project_Header> read;
    const char* status;
  } headers[] = {
      {Project_Header{250000, 33333, 85}, "Project error - Error Baud CAN 1 "},
      {Project_Header{1, 2, 3}, "Project error - Error Baud CAN 0 Error Baud CAN 1 "},
      {Project_Header{250000, 125000, 85}, "Project readed correctly"},
      {Failure{Failure_Kind::kTransfer, "no answer"}, "Error on Read Project data: no answer"},
      {Failure{Failure_Kind::kTransfer, ""}, "Error on Read Project data"},
  };
  for (const auto& h : headers) EXPECT_EQ(Header_Status_Text(h.read), h.status);
  EXPECT_EQ(Header_Write_Text(Update_Status::Ok()), "Project header written");
  EXPECT_EQ(Header_Write_Text(Failure{Failure_Kind::kPortLost, "the port failed"}),
            "Error on Write Project header: the port failed");
  // The second field tells whether the failure came while reading, and so picks "Write" or "Read"
  // in the text. A differing read-back has wording of its own, "after read", although that flag is
  // set for it too. The third is a remark, added after a semicolon when there is one.
  const struct {
    Firmware_Result result;
    const char* text;
  } firmware[] = {
      {{}, "Update Done"},
      {{Failure{Failure_Kind::kFileRefused, "x.sim: the file is empty"}, false, {}},
       "Error in Write Firmware: x.sim: the file is empty"},
      {{Failure{Failure_Kind::kTransfer, "lost"}, true, {}}, "Error in Read Firmware: lost"},
      {{Failure{Failure_Kind::kReadBackDiffers, "differs"}, true, {}}, "Error after read: differs"},
      {{Failure{Failure_Kind::kPortLost, "the port failed"}, false, "the converter is left in its boot-loader"},
       "Error in Write Firmware: the port failed; the converter is left in its boot-loader"},
  };
  for (const auto& f : firmware) EXPECT_EQ(Firmware_Result_Text(f.result), f.text);
  EXPECT_EQ(Board_Text(85), "0x55");
  EXPECT_EQ(Board_Text(0), "0x00");
  // At least two digits, but more when the value needs them; nothing is cut off.
  EXPECT_EQ(Board_Text(0x1234), "0x1234");
  // A word of zero is shown like any other accepted one, so it must not be taken for a sign that
  // nothing was read.
  EXPECT_EQ(Protection_Text({Protection_Reading::Verdict::kAccepted, 0}), "OK 00000000");
  EXPECT_EQ(Protection_Text({Protection_Reading::Verdict::kAccepted, 0x48}), "OK 00000048");
  EXPECT_EQ(Protection_Text({Protection_Reading::Verdict::kRejected, 0x1234}), "NO");
  // No text at all, which the caller can tell apart from the "NO" of a rejected word.
  EXPECT_EQ(Protection_Text({Protection_Reading::Verdict::kNotRead, 0}), std::nullopt);
  EXPECT_EQ(Protection_Verdict_Text({Protection_Reading::Verdict::kAccepted, 0x48}), "0x00000048 (accepted)");
  EXPECT_EQ(Protection_Verdict_Text({Protection_Reading::Verdict::kRejected, 0x1234}), "0x00001234 (not accepted)");
  // A reading with nothing filled in counts as not read, never as accepted.
  EXPECT_EQ(Protection_Verdict_Text({}), "not read");
}

class Manual_Operations : public testing::Session_Fixture {
 protected:
  // The file goes into the test's own folder, which exists only from here
  // on: tests of this suite run side by side in separate processes.
  void SetUp() override {
    Temp_Folder_Test::SetUp();
    firmware_ = Write("Sim52xxx.sim", std::string(1000, '\x33'));
  }

  // Fixed to one kind of interface, so these tests take no parameter and run once each.
  void Connect(int max_tries = 0) { Connect_Over(common::updater::Interface_Kind::kUsbCanAdapter, max_tries); }

  // Collects the steps in the caller's vector, held by reference, so that a test can check which
  // phases began and in what order.
  Firmware_Result Write_Firmware_File(bool read_back, std::vector<Step>& steps) {
    return Write_Firmware(*session_, firmware_, read_back, {[&steps](Step step) { steps.push_back(step); }, {}});
  }

  fs::path firmware_;
};

TEST_F(Manual_Operations, AFirmwareWriteWithReadBackIsDoneAndLeavesNoCopy) {
  Connect();
  ASSERT_EQ(session_->Read_Protection()->verdict, Protection_Reading::Verdict::kAccepted);
  std::vector<Step> steps;
  EXPECT_FALSE(Write_Firmware_File(true, steps).failure);
  // Reading is reported only after writing, and each of them once.
  EXPECT_EQ(steps, (std::vector<Step>{Step::kWriting, Step::kReading}));
  EXPECT_EQ(converter_->Memory(kFirmwareAddress, 1000), std::string(1000, '\x33'));
  // The information area is no longer erased, so it was written along with the firmware.
  EXPECT_NE(converter_->Memory(kFirmwareInfoAddress, 4), std::string(4, '\xFF'));
  // The firmware alone: no read-back copy beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(Manual_Operations, ADifferingReadBackIsAnErrorAfterRead) {
  // The byte at offset 10 is stored correctly and inverted when read, so the write itself
  // succeeds.
  settings_.converter.readback_flips = {kFirmwareAddress + 10};
  Connect();
  ASSERT_EQ(session_->Read_Protection()->verdict, Protection_Reading::Verdict::kAccepted);
  std::vector<Step> steps;
  const Firmware_Result result = Write_Firmware_File(true, steps);
  ASSERT_TRUE(result.failure);
  // Only the beginning is compared; what follows is the message with the address and the two
  // bytes.
  EXPECT_TRUE(Firmware_Result_Text(result).starts_with("Error after read: ")) << Firmware_Result_Text(result);
}

TEST_F(Manual_Operations, AFirmwareThatDidNotArriveGetsNoInformationAndNoReadBack) {
  // The third write and every later one stay without an answer, so the limit of two tries is
  // reached in the middle of the firmware.
  settings_.converter.drops = {{sim::Request_Kind::Write, 3, 0}};
  Connect(2);
  ASSERT_EQ(session_->Read_Protection()->verdict, Protection_Reading::Verdict::kAccepted);
  std::vector<Step> steps;
  const Firmware_Result result = Write_Firmware_File(true, steps);
  ASSERT_TRUE(result.failure);
  // Writing failed, so the text for the user has to speak of the write and not of the read.
  EXPECT_FALSE(result.reading);
  EXPECT_NE(result.failure->message.find("failed 2 times in a row"), std::string::npos) << result.failure->message;
  EXPECT_EQ(steps, std::vector<Step>{Step::kWriting});
  // Still erased: the information is written only after all of the firmware has arrived, so a
  // firmware cut short is not described as if it were complete.
  EXPECT_EQ(converter_->Memory(kFirmwareInfoAddress, 12), std::string(12, '\xFF'));
  // Just the protection word; no read-back is begun after a failed write.
  EXPECT_EQ(converter_->Counts().read, 1u);
}

TEST_F(Manual_Operations, AMissingFirmwareFileSendsNothingAndSaysWhich) {
  Connect();
  ASSERT_EQ(session_->Read_Protection()->verdict, Protection_Reading::Verdict::kAccepted);
  // Points away from the file that SetUp wrote. The path is looked at only when the write is
  // called, so changing it after connecting is enough.
  firmware_ = dir_ / "missing.sim";
  std::vector<Step> steps;
  const Firmware_Result result = Write_Firmware_File(false, steps);
  ASSERT_TRUE(result.failure);
  EXPECT_EQ(result.failure->kind, Failure_Kind::kFileMissing);
  EXPECT_NE(result.failure->message.find(firmware_.string()), std::string::npos) << result.failure->message;
  // The file is checked before the first step is reported, so a window that follows the steps does
  // not show a write that never began.
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(converter_->Counts().write, 0u);
}

}  // namespace
}  // namespace busflash
