// The program as the updater's tests use it: started as a process, its port
// read from the first line of its output, spoken to with plain POSIX calls,
// and stopped with SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "busflash/testing/simulator_process.h"
#include "common/testing/temp_folder.h"
#include "updater_side.h"

namespace {

namespace fs = std::filesystem;
namespace up = updater_side;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(5);

std::string Read_File(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads from fd until `enough` says the bytes suffice, the line closes, or
// the patience runs out.
template <typename Enough>
std::string Read_Until(int fd, Enough enough) {
  std::string bytes;
  const auto deadline = Clock::now() + kPatience;
  while (!enough(bytes)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

std::string Read_Bytes(int fd, std::size_t count) {
  return Read_Until(fd, [count](const std::string& b) { return b.size() >= count; });
}

void Write_All(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

class Sim_Process : public common::testing_support::Temp_Folder_Test {
 protected:
  void TearDown() override {
    if (port_ >= 0) ::close(port_);
    sim_.reset();
    Temp_Folder_Test::TearDown();
  }

  void Launch(const std::vector<std::string>& options) {
    sim_ = std::make_unique<busflash::testing::Simulator_Process>(CONVERTER_SIM_PATH, dir_, options);
    ASSERT_TRUE(sim_->Port().starts_with("/dev/")) << sim_->Port();
  }
  void Open_Port() {
    port_ = ::open(sim_->Port().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(port_, 0) << sim_->Port();
  }
  void Close_Port() {
    ::close(port_);
    port_ = -1;
  }
  std::optional<int> Stop() { return sim_->Stop(); }
  std::string Log() const { return sim_->Log(); }

  std::unique_ptr<busflash::testing::Simulator_Process> sim_;
  int port_ = -1;
};

TEST_F(Sim_Process, ServesTheWorkedExamplesAcrossReopeningsAndReportsOnExit) {
  Launch({});
  Open_Port();
  Write_All(port_, up::Boot_Entry(250000) + up::Identify());
  EXPECT_EQ(up::Records(Read_Bytes(port_, 60)).size(), 2u);

  Write_All(port_, up::Write(0x8000, "02", {0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(Read_Bytes(port_, 30), "PR=220559FF 2E4B2E4F30303030\r\n");

  // The updater closes the port between runs; the next run finds the line as before.
  Close_Port();
  Open_Port();
  Write_All(port_, up::Data_Line(0x22055000, "3030303030303038") + up::Data_Line(0x22055008, "3030333030303034") +
                       up::Data_Line(0x220559FE, "3034313030303030"));
  const std::string read = Read_Bytes(port_, 16 * 30);
  ASSERT_EQ(read.size(), 16u * 30u);
  EXPECT_EQ(read.substr(0, 30), "PR=220559FF 3433323138373635\r\n");

  EXPECT_EQ(Stop(), 0);
  const std::string memory = Read_File(dir_ / "memory.txt");
  EXPECT_NE(memory.find("written firmware 0x00008000 0x00008003\n"), std::string::npos) << memory;
  EXPECT_EQ(Read_File(sim_->Dump_File("firmware")), "\x12\x34\x56\x78");
  const std::string log = Log();
  EXPECT_NE(log.find("BOOT: read #1 address=0x008000 count=64\n"), std::string::npos) << log;
  EXPECT_NE(log.find("SUMMARY: "), std::string::npos) << log;
}

TEST_F(Sim_Process, StrictRunEndsWithStatus3AfterAViolation) {
  Launch({"--reply-delay", "0"});
  Open_Port();
  // The identify answer shows that the bad line before it has been seen.
  Write_All(port_, up::Line("bogus") + up::Boot_Entry(250000) + up::Identify());
  EXPECT_EQ(up::Records(Read_Bytes(port_, 60)).size(), 2u);
  EXPECT_EQ(Stop(), 3);
  EXPECT_NE(Log().find("VIOLATION: line: unknown command: \"bogus\"\n"), std::string::npos) << Log();
}

// The unplugged adapter: the block request goes unanswered, the updater's
// side of the line fails, and the simulator ends by itself.
TEST_F(Sim_Process, HangupCutsTheLineAndEnds) {
  Launch({"--hangup-after", "1"});
  Open_Port();
  Write_All(port_, up::Boot_Entry(250000) + up::Identify());
  EXPECT_EQ(up::Records(Read_Bytes(port_, 60)).size(), 2u);
  Write_All(port_, up::Write(0x8000, "02", {1, 2, 3, 4}));
  EXPECT_EQ(Read_Bytes(port_, 1), "");
  char byte = 0;
  EXPECT_LT(::write(port_, &byte, 1), 0) << "the line is gone";
  // It ends by itself; the stop finds it gone.
  EXPECT_EQ(Stop(), 0);
  const std::string memory = Read_File(dir_ / "memory.txt");
  EXPECT_NE(memory.find("write_requests 1\n"), std::string::npos) << memory;
  EXPECT_EQ(memory.find("\nwritten "), std::string::npos) << memory;
}

}  // namespace
