// busflash-cli listen against converter-sim on a real pseudo-terminal, with
// other nodes' frames on the simulated bus: the adapter opened listen-only
// and nothing sent, the frames with their lengths, data, counts and
// periods, the refusal of the USB-CAN adapter before its port is opened, a
// Ctrl-C, and an adapter that goes away.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "busflash/testing/child_process.h"
#include "busflash/testing/simulator_process.h"

namespace busflash::end_to_end {
namespace {

using testing::Child_Process;
using testing::Read_Text_File;
using testing::Simulator_Process;
using testing::Wait_For_Text;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the other nodes send: every frame's data is its number among those
// of its identifier that the adapter reported, from 0.
const std::vector<std::string> kTraffic = {"--bus-traffic",     "0x123:8:20",    "--bus-traffic",
                                           "0x18FF0001:3:50:x", "--bus-traffic", "0x7DF:2:100:r"};

struct Heard_Entry {
  std::uint32_t id = 0;
  bool extended = false;
  int dlc = 0;
  std::uint64_t count = 0;
  std::optional<double> period_ms;
  std::string data;
  bool remote = false;
};

struct Heard_Json {
  std::uint32_t bit_rate = 0;
  std::string seconds;
  std::vector<Heard_Entry> frames;
  bool well_formed = false;
};

// busflash-cli's JSON object, read by its known form.
Heard_Json Parse(const std::string& json) {
  Heard_Json heard;
  std::smatch head;
  if (!std::regex_match(json, head,
                        std::regex(R"re(\{"bit_rate":(\d+),"seconds":([0-9.]+),"frames":\[(.*)\]\}\n)re"))) {
    return heard;
  }
  heard.bit_rate = static_cast<std::uint32_t>(std::stoul(head[1]));
  heard.seconds = head[2];
  const std::string list = head[3];
  const std::regex entry(
      R"re(\{"id":(\d+),"extended":(true|false),"dlc":(\d),"count":(\d+),"period_ms":([0-9.]+|null),"data":"([0-9A-F]*)"(,"remote":true)?\},?)re");
  std::size_t parsed = 0;
  for (auto it = std::sregex_iterator(list.begin(), list.end(), entry); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    Heard_Entry frame;
    frame.id = static_cast<std::uint32_t>(std::stoul(m[1]));
    frame.extended = m[2] == "true";
    frame.dlc = std::stoi(m[3]);
    frame.count = std::stoull(m[4]);
    if (m[5] != "null") frame.period_ms = std::stod(m[5]);
    frame.data = m[6];
    frame.remote = m[7].matched;
    heard.frames.push_back(frame);
    parsed += static_cast<std::size_t>(m.length());
  }
  heard.well_formed = parsed == list.size();
  return heard;
}

class Listen_End_To_End : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process in the name: test runs of other build trees on the same
    // machine use the same temporary folder.
    folder_ = fs::path(::testing::TempDir()) /
              ("busflash_listen_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ::setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(folder_);
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // The simulator, logging every link event, with the bus traffic above.
  std::unique_ptr<Simulator_Process> Simulator(const std::vector<std::string>& options) {
    std::vector<std::string> all = {"--reply-delay", "1"};
    all.insert(all.end(), options.begin(), options.end());
    all.insert(all.end(), kTraffic.begin(), kTraffic.end());
    auto sim = std::make_unique<Simulator_Process>(CONVERTER_SIM_PATH, folder_, all);
    EXPECT_FALSE(sim->Port().empty()) << "the simulator printed no terminal";
    return sim;
  }

  std::unique_ptr<Child_Process> Start_Cli(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--time-scale", "0.05"});
    return std::make_unique<Child_Process>(BUSFLASH_CLI_PATH, arguments, Path("cli.out"), Path("cli.err"));
  }

  fs::path folder_;
};

TEST_F(Listen_End_To_End, OpensTheAdapterListenOnlyAndCountsWhatTheOtherNodesSend) {
  const auto sim = Simulator({"--protocol", "slcan"});
  const std::optional<int> exit_code =
      Start_Cli({"listen", "slcan:" + sim->Port(), "8", "--seconds", "2", "--json"})->Wait(30s);
  const std::optional<int> sim_exit = sim->Stop();
  const std::string out = Read_Text_File(Path("cli.out"));
  const std::string errors = Read_Text_File(Path("cli.err"));
  ASSERT_EQ(exit_code, 0) << errors;
  // --strict: a frame sent while listening, or any other line out of
  // form, would have made it 3.
  EXPECT_EQ(sim_exit, 0) << sim->Log();
  EXPECT_NE(sim->Log().find("ADAPTER: L (channel open listen-only at 250000 bit/s)"), std::string::npos);
  EXPECT_EQ(sim->Log().find("ADAPTER: O"), std::string::npos) << sim->Log();
  EXPECT_NE(errors.find("busflash-cli: listening on slcan:" + sim->Port() + " at 250000 bit/s for 2 s"),
            std::string::npos)
      << errors;

  const Heard_Json heard = Parse(out);
  ASSERT_TRUE(heard.well_formed) << out;
  EXPECT_EQ(heard.bit_rate, 250000u);
  EXPECT_EQ(heard.seconds, "2");
  const struct {
    std::uint32_t id;
    bool extended, remote;
    int dlc;
    double period_ms;
    const char* reported;
  } expected[] = {
      {0x123, false, false, 8, 20, "0x00000123"},
      {0x7DF, false, true, 2, 100, "0x000007DF"},
      {0x18FF0001, true, false, 3, 50, "0x38FF0001"},
  };
  ASSERT_EQ(heard.frames.size(), std::size(expected)) << out;
  const testing::Converter_Report report = sim->Report();
  for (std::size_t i = 0; i < heard.frames.size(); ++i) {
    const Heard_Entry& frame = heard.frames[i];
    SCOPED_TRACE(frame.id);
    EXPECT_EQ(frame.id, expected[i].id);
    EXPECT_EQ(frame.extended, expected[i].extended);
    EXPECT_EQ(frame.remote, expected[i].remote);
    EXPECT_EQ(frame.dlc, expected[i].dlc);
    // Two seconds of frames: at least half of them, whatever the machine's
    // pace, and never more than the adapter reported.
    const auto nominal = static_cast<std::uint64_t>(2000 / expected[i].period_ms);
    EXPECT_GE(frame.count, nominal / 2);
    const std::string reported = report.bus_traffic.count(expected[i].reported) == 0
                                     ? std::string("(missing)")
                                     : report.bus_traffic.at(expected[i].reported);
    const std::uint64_t reported_count = std::stoull(reported.substr(reported.find(' ') + 1));
    EXPECT_LE(frame.count, reported_count) << reported;
    // The adapter reports the periods the nodes keep; the listener's times
    // differ only by how late it read the first and the last frame.
    ASSERT_TRUE(frame.period_ms.has_value());
    EXPECT_NEAR(*frame.period_ms, expected[i].period_ms, expected[i].period_ms * 0.15);
    if (frame.remote) {
      EXPECT_EQ(frame.data, "");
    } else {
      // The last frame heard is frame count - 1 of its identifier: none
      // was lost or taken twice.
      EXPECT_EQ(frame.data.size(), 2u * static_cast<std::size_t>(frame.dlc));
      EXPECT_EQ(std::stoull(frame.data, nullptr, 16), frame.count - 1) << frame.data;
    }
  }
}

TEST_F(Listen_End_To_End, TheTableAnotherBitRateThanTheBusAndTheUsbCanAdapterRefused) {
  {
    const auto sim = Simulator({"--protocol", "slcan"});
    const std::string port = "slcan:" + sim->Port();
    ASSERT_EQ(Start_Cli({"listen", port, "8", "--seconds", "1"})->Wait(30s), 0);
    const std::string table = Read_Text_File(Path("cli.out"));
    EXPECT_TRUE(table.starts_with("Heard at 250000 bit/s in 1 s: ")) << table;
    EXPECT_NE(table.find("\nID        Format  DLC     Count  Period ms  Last data\n123       11-bit    8 "),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("\n7DF       11-bit    2 "), std::string::npos) << table;
    EXPECT_NE(table.find("remote frame\n18FF0001  29-bit    3 "), std::string::npos) << table;

    // The bus runs at 250000 bit/s: at 500000 nothing is heard.
    ASSERT_EQ(Start_Cli({"listen", port, "9", "--seconds", "1", "--json"})->Wait(30s), 0);
    EXPECT_EQ(Read_Text_File(Path("cli.out")), "{\"bit_rate\":500000,\"seconds\":1,\"frames\":[]}\n");
    EXPECT_EQ(sim->Stop(), 0) << sim->Log();
  }
  const auto sim = Simulator({});
  ASSERT_EQ(Start_Cli({"listen", sim->Port(), "8"})->Wait(30s), 2);
  EXPECT_EQ(Read_Text_File(Path("cli.err")),
            "busflash-cli: the USB-CAN adapter cannot listen to the bus: its reception records carry no data "
            "length, and the identifier maps that would open it to every frame are not known; listen through an "
            "slcan adapter (slcan:DEVICE) or a SocketCAN interface (can:IFNAME)\n");
  EXPECT_EQ(Read_Text_File(Path("cli.out")), "");
  EXPECT_EQ(sim->Stop(), 0);
  // The port was never even opened.
  EXPECT_EQ(sim->Log().find("LINK: port opened"), std::string::npos) << sim->Log();
}

// A Ctrl-C ends the listening early and still prints what was heard; an
// adapter that goes away ends it at once with the port class.
TEST_F(Listen_End_To_End, ACtrlCPrintsWhatWasHeardAndAnAdapterThatGoesAwayIsAPortError) {
  {
    const auto sim = Simulator({"--protocol", "slcan"});
    const auto cli = Start_Cli({"listen", "slcan:" + sim->Port(), "8", "--seconds", "60", "--json"});
    ASSERT_TRUE(Wait_For_Text(Path("cli.err"), "busflash-cli: listening: 1 of 60 s", 20s))
        << Read_Text_File(Path("cli.err"));
    cli->Signal(SIGINT);
    EXPECT_EQ(cli->Wait(20s), 0) << Read_Text_File(Path("cli.err"));
    const Heard_Json heard = Parse(Read_Text_File(Path("cli.out")));
    ASSERT_TRUE(heard.well_formed) << Read_Text_File(Path("cli.out"));
    EXPECT_LT(std::stod(heard.seconds), 60);
    ASSERT_FALSE(heard.frames.empty());
    EXPECT_GE(heard.frames.front().count, 1u);
    EXPECT_EQ(sim->Stop(), 0) << sim->Log();
  }
  const auto sim = Simulator({"--protocol", "slcan"});
  const auto cli = Start_Cli({"listen", "slcan:" + sim->Port(), "8", "--seconds", "60", "--json"});
  ASSERT_TRUE(Wait_For_Text(Path("cli.err"), "busflash-cli: listening: 1 of 60 s", 20s))
      << Read_Text_File(Path("cli.err"));
  // The simulator ends and its terminal with it, as an unplugged adapter's.
  sim->Stop();
  EXPECT_EQ(cli->Wait(20s), 3);
  const std::string errors = Read_Text_File(Path("cli.err"));
  EXPECT_NE(errors.find("busflash-cli: listening on slcan:" + sim->Port() + " ended after "), std::string::npos)
      << errors;
  EXPECT_EQ(Read_Text_File(Path("cli.out")), "");
}

}  // namespace
}  // namespace busflash::end_to_end
