// busflash-cli against converter-sim: the whole sequence on a real
// pseudo-terminal with every pause scaled down. Checks the simulator's
// memory and counters afterwards, the rows, the exit codes, and that no
// read-back file is left behind.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace busflash::end_to_end {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kTimeScale = "0.05";

constexpr const char* kStart = "INIT: Waiting... | FIRMWARE: Waiting... | PROJECT: Waiting...";

// What the simulator's --memory-out file says.
struct Converter_Report {
  std::map<std::string, std::string> values;
  std::vector<std::string> written_areas;  // "firmware", "project", ...

  static Converter_Report Parse(const std::string& text) {
    Converter_Report report;
    std::istringstream lines(text);
    std::string key;
    while (lines >> key) {
      std::string rest;
      std::getline(lines, rest);
      rest.erase(0, rest.find_first_not_of(' '));
      if (key == "written") {
        report.written_areas.push_back(rest.substr(0, rest.find(' ')));
      } else {
        report.values[key] = rest;
      }
    }
    return report;
  }
  bool Wrote(const std::string& area) const {
    return std::find(written_areas.begin(), written_areas.end(), area) != written_areas.end();
  }
  std::string operator[](const std::string& key) const {
    const auto found = values.find(key);
    return found == values.end() ? std::string("(missing)") : found->second;
  }
};

struct Cli_Run {
  std::optional<int> exit_code;
  std::vector<std::string> lines;
  std::string errors;
  std::optional<int> sim_exit_code;
  Converter_Report converter;
  std::string sim_log;
};

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13 + i / 256);
  return bytes;
}

std::string Hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

class End_To_End_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("busflash_cli_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    firmware_file_ = Path("sim52830.sim");
    project_file_ = Path("bank1.bin");
    Write(firmware_file_, firmware_);
    Write(project_file_, project_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(folder_);
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  static void Write(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::vector<std::uint8_t> Dump(const std::string& area) const {
    const std::string text = Read_Text_File(Path(area + ".dump"));
    return {text.begin(), text.end()};
  }

  static bool Starts_With(const std::vector<std::uint8_t>& dump, const std::vector<std::uint8_t>& file) {
    return dump.size() >= file.size() && std::equal(file.begin(), file.end(), dump.begin());
  }

  std::vector<std::string> Codes(const char* c1, const char* c2, const char* c3, const char* c4) const {
    return {c1, c2, c3, c4, firmware_file_, project_file_};
  }

  // Starts the simulator with `sim_options`, runs busflash-cli on its
  // terminal with `baud` and `rest` (codes and files), then ends the
  // simulator and collects what both left.
  Cli_Run Run(const std::vector<std::string>& sim_options, const std::string& baud,
              const std::vector<std::string>& rest, const std::vector<std::string>& cli_options = {}) {
    std::vector<std::string> sim_arguments = {"--strict", "--quiet", "--reply-delay", "1", "--memory-out",
                                              Path("memory.txt"), "--dump-area", "firmware", Path("firmware.dump"),
                                              "--dump-area", "project", Path("project.dump")};
    sim_arguments.insert(sim_arguments.end(), sim_options.begin(), sim_options.end());
    Child_Process sim(CONVERTER_SIM_PATH, sim_arguments, "", Path("sim.log"));
    EXPECT_TRUE(sim.Started());
    const std::optional<std::string> terminal = sim.First_Line(10s);
    EXPECT_TRUE(terminal.has_value()) << "the simulator printed no terminal";

    std::vector<std::string> cli_arguments = {"--time-scale", kTimeScale};
    cli_arguments.insert(cli_arguments.end(), cli_options.begin(), cli_options.end());
    cli_arguments.push_back(terminal.value_or("/dev/null"));
    cli_arguments.push_back(baud);
    cli_arguments.insert(cli_arguments.end(), rest.begin(), rest.end());
    Cli_Run run;
    {
      Child_Process cli(BUSFLASH_CLI_PATH, cli_arguments, Path("cli.out"), Path("cli.err"));
      run.exit_code = cli.Wait(60s);
    }
    sim.Signal(SIGTERM);
    run.sim_exit_code = sim.Wait(10s);

    std::istringstream out(Read_Text_File(Path("cli.out")));
    for (std::string line; std::getline(out, line);) run.lines.push_back(line);
    run.errors = Read_Text_File(Path("cli.err"));
    run.converter = Converter_Report::Parse(Read_Text_File(Path("memory.txt")));
    run.sim_log = Read_Text_File(Path("sim.log"));
    return run;
  }

  std::vector<fs::path> Read_Back_Files() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      if (entry.path().extension() == ".b79") found.push_back(entry.path());
    }
    return found;
  }

  void Expect_Clean_Run(const Cli_Run& run) {
    EXPECT_EQ(run.sim_exit_code, 0) << "the simulator saw a violation:\n" << run.sim_log;
    EXPECT_EQ(run.converter["violations"], "0");
    EXPECT_TRUE(Read_Back_Files().empty());
  }

  fs::path folder_;
  std::string firmware_file_;
  std::string project_file_;
  std::vector<std::uint8_t> firmware_ = Pattern(1000, 0x21);
  std::vector<std::uint8_t> project_ = Pattern(700, 0x7C);
};

TEST_F(End_To_End_Test, Writes_And_Reads_Back_Firmware_And_Project) {
  const Cli_Run run = Run({}, "8", Codes("FW", "FR", "PW", "PR"));
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  const std::vector<std::string> expected = {
      kStart,
      "INIT: OK | FIRMWARE: Waiting... | PROJECT: Waiting...",
      "INIT: OK | FIRMWARE: Write in Progress... | PROJECT: Waiting...",
      "INIT: OK | FIRMWARE: Read in Progress... | PROJECT: Waiting...",
      "INIT: OK | FIRMWARE: OK | PROJECT: Waiting...",
      "INIT: OK | FIRMWARE: OK | PROJECT: Write in Progress...",
      "INIT: OK | FIRMWARE: OK | PROJECT: Read in Progress...",
      "INIT: OK | FIRMWARE: OK | PROJECT: OK",
  };
  EXPECT_EQ(run.lines, expected);
  EXPECT_TRUE(Starts_With(Dump("firmware"), firmware_));
  EXPECT_TRUE(Starts_With(Dump("project"), project_));
  EXPECT_EQ(run.converter["firmware_info_written"], "1");
  EXPECT_EQ(run.converter["firmware_start"], Hex8(0x8000));
  EXPECT_EQ(run.converter["firmware_end"], Hex8(0x8000 + 1000));
  std::uint32_t sum = 0;
  for (const std::uint8_t b : firmware_) sum += b;
  EXPECT_EQ(run.converter["firmware_byte_sum"], Hex8(sum));
  EXPECT_EQ(run.converter["go_to_application"], "1");
  EXPECT_EQ(run.converter["state"], "application");
  Expect_Clean_Run(run);
}

struct Outcome_Case {
  const char* name;
  std::vector<std::string> sim_options;
  const char* codes[4];
  bool firmware_missing;
  int exit_code;
  const char* last_line;
  bool firmware_written, project_written;
  bool go_to_application;
  const char* sim_log_says = "";
};

void PrintTo(const Outcome_Case& c, std::ostream* os) { *os << c.name; }

class Outcome_Test : public End_To_End_Test, public ::testing::WithParamInterface<Outcome_Case> {};

TEST_P(Outcome_Test, Ends_As_The_Outcome_Table_Says) {
  const Outcome_Case& c = GetParam();
  if (c.firmware_missing) fs::remove(firmware_file_);
  const Cli_Run run = Run(c.sim_options, "8", Codes(c.codes[0], c.codes[1], c.codes[2], c.codes[3]), {"--max-tries", "3"});
  EXPECT_EQ(run.exit_code, c.exit_code) << run.errors;
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), c.last_line);
  EXPECT_EQ(run.converter.Wrote("firmware"), c.firmware_written);
  EXPECT_EQ(run.converter.Wrote("project"), c.project_written);
  EXPECT_EQ(run.converter["go_to_application"], c.go_to_application ? "1" : "0");
  EXPECT_EQ(run.converter["state"], c.go_to_application ? "application" : "boot-loader");
  EXPECT_NE(run.sim_log.find(c.sim_log_says), std::string::npos) << run.sim_log;
  Expect_Clean_Run(run);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Outcome_Test,
    ::testing::Values(
        Outcome_Case{"project_only", {}, {"NO", "NO", "PW", "PR"}, false, 0,
                     "INIT: OK | FIRMWARE: Not Used | PROJECT: OK", false, true, true},
        Outcome_Case{"firmware_only_stays_in_the_boot_loader", {}, {"FW", "FR", "NO", "NO"}, false, 0,
                     "INIT: OK | FIRMWARE: OK | PROJECT: Not Used", true, false, false},
        Outcome_Case{"firmware_file_missing", {}, {"FW", "FR", "PW", "PR"}, true, 6,
                     "INIT: OK | FIRMWARE: File Firmware not found | PROJECT: Waiting...", false, false, true},
        Outcome_Case{"firmware_read_back_differs", {"--readback-flip", "0x8010"}, {"FW", "FR", "PW", "PR"}, false, 8,
                     "INIT: OK | FIRMWARE: Error After Read | PROJECT: Waiting...", true, false, true},
        Outcome_Case{"project_read_back_differs", {"--readback-flip", "0x67900"}, {"FW", "FR", "PW", "PR"}, false, 8,
                     "INIT: OK | FIRMWARE: OK | PROJECT: Error After Read", true, true, false},
        Outcome_Case{"protection_rejected", {"--protection", "0x1234"}, {"FW", "FR", "PW", "PR"}, false, 5,
                     "INIT: PROTECTION | FIRMWARE: PROTECTION | PROJECT: PROTECTION", false, false, false},
        // Every reply lost and corrupted once: the tries recover.
        Outcome_Case{"lost_replies_are_tried_again",
                     {"--drop-reply", "write:3", "--drop-count", "2", "--drop-reply", "read:20", "--corrupt-reply",
                      "read:5", "--corrupt-reply", "write:30"},
                     {"FW", "FR", "PW", "PR"}, false, 0, "INIT: OK | FIRMWARE: OK | PROJECT: OK", true, true, true,
                     "FAULT: reply to write #30 corrupted"},
        // A converter that falls silent during the firmware: three tries,
        // then the row is "Error" and the converter is sent back.
        Outcome_Case{"max_tries_exhausted", {"--drop-reply", "write:4", "--drop-count", "0"}, {"FW", "FR", "PW", "PR"},
                     false, 7, "INIT: OK | FIRMWARE: Error | PROJECT: Waiting...", true, false, true,
                     "FAULT: reply to write #6 dropped"}),
    [](const ::testing::TestParamInfo<Outcome_Case>& info) { return std::string(info.param.name); });

TEST_F(End_To_End_Test, No_Converter_At_The_Given_Rate) {
  const Cli_Run run = Run({"--absent"}, "8", Codes("FW", "FR", "PW", "PR"));
  EXPECT_EQ(run.exit_code, 4) << run.errors;
  const std::vector<std::string> expected = {
      kStart, "INIT: Device Not Found | FIRMWARE: PROTECTION | PROJECT: PROTECTION"};
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(run.converter["identify_requests"], "0");
  Expect_Clean_Run(run);
}

TEST_F(End_To_End_Test, A_Search_Finds_The_Converter_At_Its_Rate) {
  const Cli_Run run = Run({"--can-rate", "62500"}, "0", Codes("NO", "NO", "PW", "NO"));
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(run.lines.back(), "INIT: OK | FIRMWARE: Not Used | PROJECT: OK");
  EXPECT_EQ(run.converter["boot_entries"], "1");
  EXPECT_TRUE(Starts_With(Dump("project"), project_));
  EXPECT_EQ(run.converter["state"], "application");
  EXPECT_EQ(run.converter["application_rate"], "62500");
  Expect_Clean_Run(run);
}

TEST_F(End_To_End_Test, An_Unplugged_Adapter_Ends_The_Row_With_Error) {
  const Cli_Run run = Run({"--hangup-after", "5"}, "8", Codes("FW", "FR", "PW", "PR"), {"--max-tries", "0"});
  EXPECT_EQ(run.exit_code, 7) << run.errors;
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "INIT: OK | FIRMWARE: Error | PROJECT: Waiting...");
  EXPECT_NE(run.errors.find("the port failed: Read error (Error: "), std::string::npos) << run.errors;
  EXPECT_TRUE(Read_Back_Files().empty());
}

TEST_F(End_To_End_Test, Refuses_Empty_And_Oversized_Files_Before_Sending) {
  struct Refusal {
    std::size_t project_size;
    const char* why;
  };
  for (const Refusal c : {Refusal{0, "empty"}, Refusal{0x78000 - 0x67800, "do not fit the project area"}}) {
    Write(project_file_, std::vector<std::uint8_t>(c.project_size, 0x44));
    const Cli_Run run = Run({}, "8", Codes("NO", "NO", "PW", "PR"));
    EXPECT_EQ(run.exit_code, 7) << run.errors;
    EXPECT_EQ(run.lines.back(), "INIT: OK | FIRMWARE: Not Used | PROJECT: Error");
    EXPECT_NE(run.errors.find(c.why), std::string::npos) << run.errors;
    EXPECT_EQ(run.converter["write_requests"], "0");
    EXPECT_EQ(run.converter["go_to_application"], "0");
    Expect_Clean_Run(run);
  }
}

TEST_F(End_To_End_Test, Says_Why_The_Port_Does_Not_Open) {
  // A pseudo-terminal that another program holds locked.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string held_port = ::ptsname(master);
  const int held = ::open(held_port.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  const std::string missing_port = Path("no-such-port");
  const std::pair<std::string, std::string> cases[] = {
      {missing_port, missing_port + ": no such device"},
      {held_port, held_port + ": busy"},
  };
  for (const auto& [port, says] : cases) {
    Child_Process cli(BUSFLASH_CLI_PATH, {port, "8", "FW", "FR", "PW", "PR", firmware_file_, project_file_},
                      Path("cli.out"), Path("cli.err"));
    EXPECT_EQ(cli.Wait(10s), 3) << port;
    EXPECT_NE(Read_Text_File(Path("cli.err")).find(says), std::string::npos) << Read_Text_File(Path("cli.err"));
  }
  ::close(held);
  ::close(master);
}

TEST_F(End_To_End_Test, Usage_Errors_And_Help) {
  struct Usage {
    std::vector<std::string> arguments;
    int exit_code;
    const char* says;  // in stdout or stderr
  };
  const Usage cases[] = {
      {{"ttyUSB0", "8", "NO", "FR", "NO", "PR", "f", "p"}, 2, "nothing was requested"},
      {{}, 2, "Usage:"},
      {{"--max-tries", "x", "ttyUSB0"}, 2, "--max-tries"},
      {{"--help"}, 0, "read-back differs from the file"},
  };
  for (const Usage& c : cases) {
    Child_Process cli(BUSFLASH_CLI_PATH, c.arguments, Path("cli.out"), Path("cli.err"));
    EXPECT_EQ(cli.Wait(10s), c.exit_code) << ::testing::PrintToString(c.arguments);
    const std::string text = Read_Text_File(Path("cli.out")) + Read_Text_File(Path("cli.err"));
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace busflash::end_to_end
