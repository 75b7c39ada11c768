#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "busflash/boot/boot_protocol.h"
#include "busflash/boot/compare_files.h"
#include "busflash/boot/usb_can.h"

extern char** environ;

using namespace busflash;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr auto kHangGuard = std::chrono::milliseconds(60000);

// The simulator as a child process: its first output line is the
// pseudo-terminal to open; its log goes to a file beside the test data.
class Simulator {
 public:
  Simulator(const fs::path& dir, std::vector<std::string> options) : dir_(dir) {
    options.insert(options.begin(), {CONVERTER_SIM, "--strict", "--memory-out", (dir / "memory.txt").string()});
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir / "sim.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv;
    for (std::string& o : options) argv.push_back(o.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, CONVERTER_SIM, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') path_ += c;
    ::close(out[0]);
  }
  ~Simulator() { Stop(); }

  const std::string& Path() const { return path_; }

  // Ends the simulator; its exit status (3: it saw a line or message out of
  // form).
  int Stop() {
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

  std::map<std::string, std::string> Memory_Report() const {
    std::map<std::string, std::string> report;
    std::ifstream in(dir_ / "memory.txt");
    std::string key, value;
    while (in >> key && std::getline(in, value)) report[key] = value.substr(value.find_first_not_of(' '));
    return report;
  }

  std::string Log() const {
    std::ifstream in(dir_ / "sim.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string path_;
};

class ThroughSimulator : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(CONVERTER_SIM)) GTEST_SKIP() << "converter-sim is not built";
    dir_ = fs::temp_directory_path() /
           ("sim_" + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    can_.reset();
    sim_.reset();
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
  }

  void Connect(std::vector<std::string> options) {
    sim_ = std::make_unique<Simulator>(dir_, std::move(options));
    ASSERT_FALSE(sim_->Path().empty());
    Link_Setup setup;
    setup.timing = Link_Timing{}.Scaled(0.1);
    can_ = std::make_unique<TUSB_CAN>(sim_->Path(), setup);
    can_->Start();
    ASSERT_TRUE(can_->Wait_Port_Opened(kHangGuard));
    ASSERT_EQ(can_->Port_Open.load(), 1u) << can_->Open_Error().message;
  }

  fs::path Make_File(const std::string& name, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + i / 256);
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  // Writes `file` into `area` and waits for the end.
  void Write(int area, const fs::path& file, std::uint32_t& size) {
    can_->File_Name = file.string();
    ASSERT_EQ(can_->Start_File_Write(area, size), kStarted);
    ASSERT_TRUE(can_->Wait_Idle(kHangGuard));
  }

  // Reads the area back beside `file` and compares.
  bool Read_Back_Equal(int area, const fs::path& file, std::uint32_t size) {
    const fs::path copy = file.string() + "ParGen_1.b79";
    can_->File_Name = copy.string();
    EXPECT_EQ(can_->Start_File_Read(area, size), kStarted);
    EXPECT_TRUE(can_->Wait_Idle(kHangGuard));
    const bool equal = Compare_Files(file, copy);
    EXPECT_FALSE(fs::exists(copy));
    return equal;
  }

  fs::path dir_;
  std::unique_ptr<Simulator> sim_;
  std::unique_ptr<TUSB_CAN> can_;
};

TEST_F(ThroughSimulator, SearchProtectionWritesReadBacksAndGoToApplication) {
  Connect({"--can-rate", "50000"});
  const common::Result<std::int32_t> found = can_->Enter_Boot(0);
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(*found, 4);

  ASSERT_EQ(can_->Start_Protection_Read(), kStarted);
  ASSERT_TRUE(can_->Wait_Idle(kHangGuard));
  EXPECT_FALSE(can_->Failed.load());
  EXPECT_EQ(can_->Protection_Word.load(), 0x48);

  const fs::path firmware = Make_File("sim52830.sim", 1000);
  std::uint32_t size = 0;
  Write(kFirmwareArea, firmware, size);
  EXPECT_FALSE(can_->Failed.load());
  EXPECT_EQ(can_->Block_Count.load(), 16);
  ASSERT_EQ(can_->Start_Memory_Write(12, 0, kFirmwareInformation), kStarted);
  ASSERT_TRUE(can_->Wait_Idle(kHangGuard));
  EXPECT_FALSE(can_->Failed.load());
  EXPECT_TRUE(Read_Back_Equal(kFirmwareArea, firmware, size));

  const fs::path project = Make_File("bank1.bin", 4096);
  Write(kProjectArea, project, size);
  EXPECT_FALSE(can_->Failed.load());
  EXPECT_EQ(can_->Block_Count.load(), 65);
  EXPECT_TRUE(Read_Back_Equal(kProjectArea, project, size));

  ASSERT_TRUE(can_->Go_To_Application().ok());
  std::this_thread::sleep_for(50ms);
  can_->Stop();
  ASSERT_EQ(sim_->Stop(), 0) << sim_->Log();
  auto report = sim_->Memory_Report();
  EXPECT_EQ(report["state"], "application");
  EXPECT_EQ(report["go_to_application"], "1");
  EXPECT_EQ(report["firmware_info_written"], "1");
  EXPECT_EQ(report["firmware_start"], "0x00008000");
  EXPECT_EQ(report["firmware_end"], "0x000083E8");
  EXPECT_EQ(report["violations"], "0");
}

TEST_F(ThroughSimulator, LostAndSpoiltRepliesAreRetried) {
  Connect({"--drop-reply", "write:2", "--corrupt-reply", "write:5", "--drop-reply", "read:3", "--corrupt-reply",
           "read:6", "--corrupt-count", "2"});
  const common::Result<std::int32_t> found = can_->Enter_Boot(8);
  ASSERT_TRUE(found.ok()) << found.error().message;
  ASSERT_EQ(*found, 8);
  const fs::path project = Make_File("bank1.bin", 700);
  std::uint32_t size = 0;
  Write(kProjectArea, project, size);
  EXPECT_FALSE(can_->Failed.load());
  EXPECT_TRUE(Read_Back_Equal(kProjectArea, project, size));
  can_->Stop();
  EXPECT_EQ(sim_->Stop(), 0) << sim_->Log();
  const std::string log = sim_->Log();
  for (const char* fault : {"write #2 dropped", "write #5 corrupted", "read #3 dropped", "read #6 corrupted"}) {
    EXPECT_NE(log.find(fault), std::string::npos) << fault << "\n" << log;
  }
}

TEST_F(ThroughSimulator, UnpluggedAdapterEndsAnEndlessTransfer) {
  Connect({"--hangup-after", "4"});
  const common::Result<std::int32_t> found = can_->Enter_Boot(8);
  ASSERT_TRUE(found.ok()) << found.error().message;
  ASSERT_EQ(*found, 8);
  ASSERT_EQ(can_->Max_Tries.load(), 0);
  const fs::path firmware = Make_File("sim52830.sim", 2000);
  std::uint32_t size = 0;
  Write(kFirmwareArea, firmware, size);
  EXPECT_TRUE(can_->Failed.load());
  EXPECT_EQ(can_->Last_End.load(), Operation_End::kPortFailure);
  EXPECT_EQ(can_->Block_Count.load(), 3);
  EXPECT_NE(can_->Port_Error().find("(Error: "), std::string::npos);
  const common::Status after = can_->Go_To_Application();
  EXPECT_FALSE(after.ok());
}

}  // namespace
