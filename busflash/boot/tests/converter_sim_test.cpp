// The transfer engine through converter-sim on a pseudo-terminal, with the
// pauses scaled down: the real termios port and the wire of each kind of
// adapter on a serial line, checked line by line by the simulator (--strict).
#include <gtest/gtest.h>

#include <filesystem>

#include "busflash/auto/port_argument.h"
#include "busflash/boot/transfer_engine.h"
#include "busflash/testing/byte_pattern.h"
#include "busflash/testing/simulated_interface.h"
#include "busflash/testing/simulator_process.h"
#include "common/little_endian.h"
#include "common/testing/temp_folder.h"

namespace busflash {
namespace {

using namespace std::chrono_literals;

// Limits the wait for a log line, so that a simulator that never writes it fails the test and does
// not block it.
constexpr auto kHangGuard = std::chrono::milliseconds(60000);

using common::updater::Interface_Kind;

// A view without a copy: the text must live as long as the span is used. A temporary passed within
// a call lasts until that call returns.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Each test runs once per serial interface kind. Connect must come first, since it starts the
// simulator and builds the channel and the engine; Enter_Boot must succeed before an area or word
// is transferred.
class Through_Simulator : public common::testing_support::Temp_Folder_Test,
                          public ::testing::WithParamInterface<Interface_Kind> {
 protected:
  void TearDown() override {
    // Reverse order of creation: the engine holds a reference to the channel, and the channel has
    // the simulator's port open. The base class comes last, after the simulator that was given the
    // folder has gone.
    engine_.reset();
    channel_.reset();
    sim_.reset();
    Temp_Folder_Test::TearDown();
  }

  void Connect(std::vector<std::string> options) {
    if (GetParam() == Interface_Kind::kSlcan) options.insert(options.end(), {"--protocol", "slcan"});
    sim_ = std::make_unique<testing::Simulator_Process>(CONVERTER_SIM_PATH, dir_, options);
    ASSERT_FALSE(sim_->Port().empty());
    const Channel_Setup setup{nullptr, Link_Timing{}.Scaled(0.1)};
    // The interface prefix in front of the port's path selects the kind of channel, as it would in
    // a user's port argument.
    common::Result<std::unique_ptr<Can_Channel>> channel =
        Channel_For(std::string(common::updater::Interface_Info(GetParam()).prefix) + sim_->Port(), {}, setup);
    ASSERT_TRUE(channel.ok()) << channel.error().message;
    channel_ = std::move(*channel);
    const common::serial::Open_Status opened = channel_->Open();
    ASSERT_TRUE(opened.ok()) << opened.message;
    // A limit of 0 means that a block is tried again without end, so a lost reply alone cannot
    // fail a transfer here.
    engine_ = std::make_unique<Transfer_Engine>(*channel_, 0);
  }

  common::Result<std::int32_t> Enter_Boot(std::int32_t index) { return Boot_Dialogue(*channel_).Enter_Boot(index); }

  // Writes `data` into `area`, reads it back with the write's extra block
  // and compares.
  void Write_And_Read_Back(Area area, const std::string& data, int blocks) {
    // The expected count is size / 64 + 1, rounded down before the addition: 1000 bytes take 16
    // blocks, 4096 take 65 and 700 take 11.
    int written = 0;
    const Update_Result<Firmware_Figures> figures =
        engine_->Write_Area(area, Bytes(data), [&written](const Transfer_Progress& p) { written = p.blocks; });
    ASSERT_TRUE(figures.ok()) << figures.error().message;
    EXPECT_EQ(written, blocks);
    if (area == Area::kFirmware) {
      // Three little-endian 32-bit values: start, end and byte sum. They come from the finished
      // area write, so this word can be written only after it.
      std::array<std::uint8_t, 12> information{};
      common::Put_Little_Endian_32(information, 0, figures->start);
      common::Put_Little_Endian_32(information, 4, figures->end);
      common::Put_Little_Endian_32(information, 8, figures->byte_sum);
      ASSERT_TRUE(engine_->Write_Word(Memory_Word::kFirmwareInformation, information).ok());
    }
    // The added byte matters when the size is a multiple of 64: 4096 bytes would be read in 64
    // blocks, 4097 in the 65 that were written.
    const Update_Result<std::vector<std::uint8_t>> back =
        engine_->Read_Range(Area_Address(area), static_cast<std::uint32_t>(data.size()) + 1, "read-back");
    ASSERT_TRUE(back.ok()) << back.error().message;
    // Drops the added byte again before comparing.
    EXPECT_EQ(std::string(back->begin(), back->begin() + static_cast<std::ptrdiff_t>(data.size())), data);
  }

  std::unique_ptr<testing::Simulator_Process> sim_;
  std::unique_ptr<Can_Channel> channel_;
  std::unique_ptr<Transfer_Engine> engine_;
};

TEST_P(Through_Simulator, SearchProtectionWritesReadBacksAndGoToApplication) {
  Connect({"--can-rate", "50000"});
  const common::Result<std::int32_t> found = Enter_Boot(0);
  ASSERT_TRUE(found.ok()) << found.error().message;
  // The search begins at index 0 and must end at 4, the index of the 50000 bit/s given to the
  // simulator.
  EXPECT_EQ(*found, 4);

  const Update_Result<std::vector<std::uint8_t>> protection = engine_->Read_Word(Memory_Word::kProtectionWord);
  ASSERT_TRUE(protection.ok());
  // The length is given because the text begins with zero bytes; without it the string would end
  // before the first one.
  EXPECT_EQ(std::string(protection->begin(), protection->begin() + 4), std::string("\0\0\0\x48", 4));

  Write_And_Read_Back(Area::kFirmware, testing::Pattern(1000, 13), 16);
  Write_And_Read_Back(Area::kProject, testing::Pattern(4096, 17), 65);

  ASSERT_TRUE(Boot_Dialogue(*channel_).Go_To_Application().ok());
  // Waits until the simulator has handled the request; closing the channel straight away could end
  // the run before it is logged.
  EXPECT_TRUE(sim_->Wait_For_Log("BOOT: go-to-application", kHangGuard));
  channel_->Close();
  // The simulator is stopped before its report is read, so that the figures are those of the
  // finished run.
  ASSERT_EQ(sim_->Stop(), 0) << sim_->Log();
  const testing::Converter_Report report = sim_->Report();
  EXPECT_EQ(report["state"], "application");
  EXPECT_EQ(report["go_to_application"], "1");
  EXPECT_EQ(report["firmware_info_written"], "1");
  EXPECT_EQ(report["firmware_start"], "0x00008000");
  // 0x8000 + 1000 = 0x83E8: the end counts the data's own bytes, not the zeros that fill the last
  // block up to 0x8400.
  EXPECT_EQ(report["firmware_end"], "0x000083E8");
  EXPECT_EQ(report["violations"], "0");
}

TEST_P(Through_Simulator, LostAndSpoiltRepliesAreRetried) {
  // The numbers count requests of that kind. The 11 blocks written and read below go past number
  // 6, so all four faults take place.
  Connect({"--drop-reply", "write:2", "--corrupt-reply", "write:5", "--drop-reply", "read:3", "--corrupt-reply",
           "read:6", "--corrupt-count", "2"});
  const common::Result<std::int32_t> found = Enter_Boot(8);
  ASSERT_TRUE(found.ok()) << found.error().message;
  // Index 8 is 250000 bit/s.
  ASSERT_EQ(*found, 8);
  Write_And_Read_Back(Area::kProject, testing::Pattern(700, 19), 11);
  channel_->Close();
  EXPECT_EQ(sim_->Stop(), 0) << sim_->Log();
  const std::string log = sim_->Log();
  // Data that compares equal would also result if no fault had happened, so the log must show that
  // each one did.
  for (const char* fault : {"write #2 dropped", "write #5 corrupted", "read #3 dropped", "read #6 corrupted"}) {
    EXPECT_NE(log.find(fault), std::string::npos) << fault << "\n" << log;
  }
}

TEST_P(Through_Simulator, UnpluggedAdapterEndsAnEndlessTransfer) {
  Connect({"--hangup-after", "4"});
  const common::Result<std::int32_t> found = Enter_Boot(8);
  ASSERT_TRUE(found.ok()) << found.error().message;
  ASSERT_EQ(*found, 8);
  // With no limit on tries, it has to be the lost port that ends the transfer.
  ASSERT_EQ(engine_->Max_Tries(), 0);
  int written = 0;
  const Update_Result<Firmware_Figures> figures =
      engine_->Write_Area(Area::kFirmware, Bytes(testing::Pattern(2000, 3)),
                          [&written](const Transfer_Progress& p) { written = p.blocks; });
  ASSERT_FALSE(figures.ok());
  EXPECT_EQ(figures.error().kind, Failure_Kind::kPortLost);
  // 2000 bytes would take 32 blocks; the line is cut at the fourth request, so three were
  // confirmed and reported.
  EXPECT_EQ(written, 3);
  EXPECT_NE(figures.error().message.find("(Error: "), std::string::npos);
  // A lost port stays lost: the next request on the same channel fails too.
  EXPECT_FALSE(Boot_Dialogue(*channel_).Go_To_Application().ok());
}

// converter-sim serves a serial line only.
INSTANTIATE_TEST_SUITE_P(Interfaces, Through_Simulator, ::testing::ValuesIn(testing::Serial_Interface_Kinds()),
                         [](const auto& info) { return testing::Test_Name(info.param); });

}  // namespace
}  // namespace busflash
