// The manual tool's operations: the texts the user types turned into bytes,
// the converter's answers turned into what the window shows, and the
// firmware write with its read-back, against converter-sim's converter
// in-process.
#include "busflash/auto/manual_operations.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "busflash/adapter/usb_can_channel.h"
#include "busflash/boot/boot_protocol.h"
#include "busflash/testing/simulated_converter.h"
#include "common/testing/temp_folder.h"

namespace busflash {
namespace {

namespace fs = std::filesystem;
using Bytes4 = std::array<std::uint8_t, 4>;

TEST(ManualTexts, TheProtectionWordIsTypedAsAnIntegerAndSentMostSignificantFirst) {
  const struct {
    const char* typed;
    std::optional<Bytes4> bytes;
  } cases[] = {{"0x48", Bytes4{0, 0, 0, 0x48}},          {"72", Bytes4{0, 0, 0, 0x48}},
               {"$12345678", Bytes4{0x12, 0x34, 0x56, 0x78}}, {"-1", Bytes4{0xFF, 0xFF, 0xFF, 0xFF}},
               {"0x48 ", std::nullopt},                     {"abc", std::nullopt},
               {"", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(Encode_Protection_Word(c.typed), c.bytes) << c.typed;
}

TEST(ManualTexts, TheProjectHeaderPacksThreeValuesLeastSignificantFirstThenZeros) {
  const std::optional<std::array<std::uint8_t, 16>> bytes = Pack_Project_Header("250000", "$7A120", "0x55");
  ASSERT_TRUE(bytes);
  const std::array<std::uint8_t, 16> expected = {0x90, 0xD0, 0x03, 0, 0x20, 0xA1, 0x07, 0, 0x55, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(*bytes, expected);
  const Project_Header header = Unpack_Project_Header(*bytes);
  EXPECT_EQ(header.can0_bit_rate, 250000u);
  EXPECT_EQ(header.can1_bit_rate, 500000u);
  EXPECT_EQ(header.board, 0x55u);
  EXPECT_FALSE(Pack_Project_Header("250000", "fast", "0x55"));
  EXPECT_FALSE(Pack_Project_Header("", "250000", "0x55"));
}

TEST(ManualTexts, WhatTheWindowShowsForAReading) {
  const struct {
    Header_Reading reading;
    const char* status;
  } headers[] = {
      {{true, {250000, 33333, 85}, true, false}, "Project error - Error Baud CAN 1 "},
      {{true, {1, 2, 3}, false, false}, "Project error - Error Baud CAN 0 Error Baud CAN 1 "},
      {{true, {250000, 125000, 85}, true, true}, "Project readed correctly"},
      {{false, {}, false, false}, "Error on Read Project data"},
  };
  for (const auto& h : headers) EXPECT_EQ(Header_Status_Text(h.reading), h.status);
  EXPECT_EQ(Board_Text(85), "0x55");
  EXPECT_EQ(Board_Text(0), "0x00");
  EXPECT_EQ(Board_Text(0x1234), "0x1234");
  EXPECT_EQ(Protection_Text({Protection_Reading::Verdict::kAccepted, 0}), "OK 00000000");
  EXPECT_EQ(Protection_Text({Protection_Reading::Verdict::kAccepted, 0x48}), "OK 00000048");
  EXPECT_EQ(Protection_Text({Protection_Reading::Verdict::kRejected, 0x1234}), "NO");
  EXPECT_EQ(Protection_Text({Protection_Reading::Verdict::kNotRead, 0}), std::nullopt);
}

class Manual_Operations : public common::testing_support::Temp_Folder_Test {
 protected:
  // The file goes into the test's own folder, which exists only from here
  // on: tests of this suite run side by side in separate processes.
  void SetUp() override {
    Temp_Folder_Test::SetUp();
    firmware_ = Write("Sim52xxx.sim", std::string(1000, '\x33'));
  }

  void TearDown() override {
    can_.reset();
    Temp_Folder_Test::TearDown();
  }

  void Connect(int max_tries = 0) {
    converter_ = std::make_unique<testing::Simulated_Converter>(settings_);
    can_ = std::make_unique<TUSB_CAN>(
        std::make_unique<Usb_Can_Channel>("ttyUSB0", converter_->Ports(), Channel_Setup{&converter_->Clock(), {}}),
        max_tries);
    can_->Start();
    ASSERT_TRUE(can_->Wait_Port_Opened(kWaitForever));
    ASSERT_EQ(can_->Enter_Boot(8).value(), 8);
  }

  std::vector<fs::path> Read_Back_Files() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().extension() == ".b79") found.push_back(entry.path());
    }
    return found;
  }

  Firmware_Outcome Write_Firmware_File(bool read_back, std::vector<Firmware_Step>& steps) {
    return Write_Firmware(*can_, firmware_, read_back, std::chrono::milliseconds(1000),
                          {[&steps](Firmware_Step step) { steps.push_back(step); }});
  }

  sim::Sim_Settings settings_;
  std::unique_ptr<testing::Simulated_Converter> converter_;
  std::unique_ptr<TUSB_CAN> can_;
  fs::path firmware_;
};

TEST_F(Manual_Operations, TheProtectionWordIsJudgedAndWritten) {
  settings_.converter.protection_word = 0x1234;
  Connect();
  EXPECT_EQ(Read_Protection(*can_).verdict, Protection_Reading::Verdict::kRejected);
  EXPECT_EQ(Write_Protection(*can_, "0x48"), Write_Outcome::kWritten);
  EXPECT_EQ(converter_->Memory(kProtectionAddress, 4), std::string("\0\0\0\x48", 4));
  const Protection_Reading reading = Read_Protection(*can_);
  EXPECT_EQ(reading.verdict, Protection_Reading::Verdict::kAccepted);
  EXPECT_EQ(reading.word, 0x48u);
  const std::uint32_t writes = converter_->Counts().write;
  EXPECT_EQ(Write_Protection(*can_, "forty-eight"), Write_Outcome::kNotANumber);
  EXPECT_EQ(converter_->Counts().write, writes);
}

TEST_F(Manual_Operations, TheProjectHeaderGoesAndComesBack) {
  Connect();
  EXPECT_EQ(Write_Project_Header(*can_, "250000", "33333", "0x55"), Write_Outcome::kWritten);
  const Header_Reading reading = Read_Project_Header(*can_);
  ASSERT_TRUE(reading.read);
  EXPECT_EQ(reading.header.can0_bit_rate, 250000u);
  EXPECT_EQ(reading.header.board, 0x55u);
  EXPECT_TRUE(reading.can0_listed);
  EXPECT_FALSE(reading.can1_listed);
  EXPECT_EQ(Header_Status_Text(reading), "Project error - Error Baud CAN 1 ");
}

TEST_F(Manual_Operations, AFirmwareWriteWithReadBackIsDoneAndLeavesNoCopy) {
  Connect();
  std::vector<Firmware_Step> steps;
  EXPECT_EQ(Write_Firmware_File(true, steps), Firmware_Outcome::kDone);
  EXPECT_EQ(steps, (std::vector<Firmware_Step>{Firmware_Step::kWriting, Firmware_Step::kReading}));
  EXPECT_EQ(converter_->Memory(kFirmwareAddress, 1000), std::string(1000, '\x33'));
  EXPECT_NE(converter_->Memory(kFirmwareInfoAddress, 4), std::string(4, '\xFF'));
  EXPECT_TRUE(Read_Back_Files().empty());
}

TEST_F(Manual_Operations, ADifferingReadBackIsAnErrorAfterRead) {
  settings_.converter.readback_flips = {kFirmwareAddress + 10};
  Connect();
  std::vector<Firmware_Step> steps;
  EXPECT_EQ(Write_Firmware_File(true, steps), Firmware_Outcome::kReadBackDiffers);
  EXPECT_EQ(Firmware_Outcome_Text(Firmware_Outcome::kReadBackDiffers), "Error after read");
  EXPECT_TRUE(Read_Back_Files().empty());
}

TEST_F(Manual_Operations, AFirmwareThatDidNotArriveGetsNoInformationAndNoReadBack) {
  settings_.converter.drops = {{sim::Request_Kind::Write, 3, 0}};
  Connect(2);
  std::vector<Firmware_Step> steps;
  EXPECT_EQ(Write_Firmware_File(true, steps), Firmware_Outcome::kWriteError);
  EXPECT_EQ(steps, std::vector<Firmware_Step>{Firmware_Step::kWriting});
  EXPECT_EQ(converter_->Memory(kFirmwareInfoAddress, 12), std::string(12, '\xFF'));
  EXPECT_EQ(converter_->Counts().read, 0u);
}

TEST_F(Manual_Operations, AMissingFirmwareFileSendsNothing) {
  Connect();
  firmware_ = dir_ / "missing.sim";
  std::vector<Firmware_Step> steps;
  EXPECT_EQ(Write_Firmware_File(false, steps), Firmware_Outcome::kWriteError);
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(converter_->Counts().write, 0u);
}

TEST(ManualReadBackName, LiesBesideTheFirmwareWithItsStem) {
  EXPECT_EQ(Manual_Read_Back_Name("/w/MASTER/Sim52xxx.sim", "2024359724"), "/w/MASTER/Sim52xxx2024359724.b79");
}

}  // namespace
}  // namespace busflash
