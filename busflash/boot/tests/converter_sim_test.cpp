// The worker through converter-sim on a pseudo-terminal, with the pauses
// scaled down: the real termios port and the wire of each kind of adapter on
// a serial line, checked line by line by the simulator (--strict).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "busflash/auto/port_argument.h"
#include "busflash/boot/compare_files.h"
#include "busflash/boot/usb_can.h"
#include "busflash/testing/simulated_interface.h"
#include "busflash/testing/simulator_process.h"
#include "common/testing/temp_folder.h"

namespace busflash {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kHangGuard = std::chrono::milliseconds(60000);

using common::updater::Interface_Kind;

class Through_Simulator : public common::testing_support::Temp_Folder_Test,
                          public ::testing::WithParamInterface<Interface_Kind> {
 protected:
  void TearDown() override {
    can_.reset();
    sim_.reset();
    Temp_Folder_Test::TearDown();
  }

  void Connect(std::vector<std::string> options) {
    if (GetParam() == Interface_Kind::kSlcan) options.insert(options.end(), {"--protocol", "slcan"});
    sim_ = std::make_unique<testing::Simulator_Process>(CONVERTER_SIM_PATH, dir_, options);
    ASSERT_FALSE(sim_->Port().empty());
    const Channel_Setup setup{nullptr, Link_Timing{}.Scaled(0.1)};
    common::Result<std::unique_ptr<Can_Channel>> channel =
        Channel_For(std::string(common::updater::Interface_Info(GetParam()).prefix) + sim_->Port(), {}, setup);
    ASSERT_TRUE(channel.ok()) << channel.error().message;
    can_ = std::make_unique<TUSB_CAN>(std::move(*channel));
    can_->Start();
    ASSERT_TRUE(can_->Wait_Port_Opened(kHangGuard));
    ASSERT_TRUE(can_->Port_Open()) << can_->Open_Error().message;
  }

  fs::path Make_File(const std::string& name, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + i / 256);
    return Write(name, bytes);
  }

  // Writes `file` into `area` and waits for the end.
  void Write_Area(Area area, const fs::path& file, std::uint32_t& size) {
    ASSERT_EQ(can_->Start_File_Write(area, file, size), Start_Result::kStarted);
    ASSERT_TRUE(can_->Wait_Idle(kHangGuard));
  }

  // Reads the area back beside `file` and compares.
  bool Read_Back_Equal(Area area, const fs::path& file, std::uint32_t size) {
    const fs::path copy = file.string() + "ParGen_1.b79";
    EXPECT_EQ(can_->Start_File_Read(area, size, copy), Start_Result::kStarted);
    EXPECT_TRUE(can_->Wait_Idle(kHangGuard));
    const bool equal = Compare_Files(file, copy).verdict == Comparison::Verdict::kEqual;
    EXPECT_FALSE(fs::exists(copy));
    return equal;
  }

  std::unique_ptr<testing::Simulator_Process> sim_;
  std::unique_ptr<TUSB_CAN> can_;
};

TEST_P(Through_Simulator, SearchProtectionWritesReadBacksAndGoToApplication) {
  Connect({"--can-rate", "50000"});
  const common::Result<std::int32_t> found = can_->Enter_Boot(0);
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(*found, 4);

  ASSERT_EQ(can_->Start_Protection_Read(), Start_Result::kStarted);
  ASSERT_TRUE(can_->Wait_Idle(kHangGuard));
  EXPECT_TRUE(can_->Last_Operation().Succeeded());
  EXPECT_EQ(can_->Protection_Word(), 0x48);

  const fs::path firmware = Make_File("sim52830.sim", 1000);
  std::uint32_t size = 0;
  Write_Area(Area::kFirmware, firmware, size);
  EXPECT_TRUE(can_->Last_Operation().Succeeded());
  EXPECT_EQ(can_->Progress().block_count, 16);
  ASSERT_EQ(can_->Start_Memory_Write(Memory_Kind::kFirmwareInformation, {}), Start_Result::kStarted);
  ASSERT_TRUE(can_->Wait_Idle(kHangGuard));
  EXPECT_TRUE(can_->Last_Operation().Succeeded());
  EXPECT_TRUE(Read_Back_Equal(Area::kFirmware, firmware, size));

  const fs::path project = Make_File("bank1.bin", 4096);
  Write_Area(Area::kProject, project, size);
  EXPECT_TRUE(can_->Last_Operation().Succeeded());
  EXPECT_EQ(can_->Progress().block_count, 65);
  EXPECT_TRUE(Read_Back_Equal(Area::kProject, project, size));

  ASSERT_TRUE(can_->Go_To_Application().ok());
  EXPECT_TRUE(sim_->Wait_For_Log("BOOT: go-to-application", kHangGuard));
  can_->Stop();
  ASSERT_EQ(sim_->Stop(), 0) << sim_->Log();
  const testing::Converter_Report report = sim_->Report();
  EXPECT_EQ(report["state"], "application");
  EXPECT_EQ(report["go_to_application"], "1");
  EXPECT_EQ(report["firmware_info_written"], "1");
  EXPECT_EQ(report["firmware_start"], "0x00008000");
  EXPECT_EQ(report["firmware_end"], "0x000083E8");
  EXPECT_EQ(report["violations"], "0");
}

TEST_P(Through_Simulator, LostAndSpoiltRepliesAreRetried) {
  Connect({"--drop-reply", "write:2", "--corrupt-reply", "write:5", "--drop-reply", "read:3", "--corrupt-reply",
           "read:6", "--corrupt-count", "2"});
  const common::Result<std::int32_t> found = can_->Enter_Boot(8);
  ASSERT_TRUE(found.ok()) << found.error().message;
  ASSERT_EQ(*found, 8);
  const fs::path project = Make_File("bank1.bin", 700);
  std::uint32_t size = 0;
  Write_Area(Area::kProject, project, size);
  EXPECT_TRUE(can_->Last_Operation().Succeeded());
  EXPECT_TRUE(Read_Back_Equal(Area::kProject, project, size));
  can_->Stop();
  EXPECT_EQ(sim_->Stop(), 0) << sim_->Log();
  const std::string log = sim_->Log();
  for (const char* fault : {"write #2 dropped", "write #5 corrupted", "read #3 dropped", "read #6 corrupted"}) {
    EXPECT_NE(log.find(fault), std::string::npos) << fault << "\n" << log;
  }
}

TEST_P(Through_Simulator, UnpluggedAdapterEndsAnEndlessTransfer) {
  Connect({"--hangup-after", "4"});
  const common::Result<std::int32_t> found = can_->Enter_Boot(8);
  ASSERT_TRUE(found.ok()) << found.error().message;
  ASSERT_EQ(*found, 8);
  ASSERT_EQ(can_->Max_Tries(), 0);
  const fs::path firmware = Make_File("sim52830.sim", 2000);
  std::uint32_t size = 0;
  Write_Area(Area::kFirmware, firmware, size);
  EXPECT_TRUE(can_->Last_Operation().failed);
  EXPECT_EQ(can_->Last_Operation().end, Operation_End::kPortFailure);
  EXPECT_EQ(can_->Progress().block_count, 3);
  EXPECT_NE(can_->Port_Error().find("(Error: "), std::string::npos);
  EXPECT_FALSE(can_->Go_To_Application().ok());
}

// converter-sim serves a serial line only.
INSTANTIATE_TEST_SUITE_P(Interfaces, Through_Simulator, ::testing::ValuesIn(testing::Serial_Interface_Kinds()),
                         [](const auto& info) { return testing::Test_Name(info.param); });

}  // namespace
}  // namespace busflash
