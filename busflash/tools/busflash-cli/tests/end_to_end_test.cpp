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
#include <sys/stat.h>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#include "busflash/testing/child_process.h"
#include "busflash/testing/simulator_process.h"
#include "common/updater_contract.h"

namespace busflash::end_to_end {
namespace {

// A pseudo-terminal whose other end nobody serves; its master end, closed
// with the object.
struct Unserved_Terminal {
  // The order is fixed: the other end can be opened only after grantpt and unlockpt. Each step
  // runs only if the one before succeeded, so `path` stays empty after a failure, which the tests
  // assert on. ptsname may return a static buffer, so its text is copied at once.
  Unserved_Terminal() : master(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) path = ::ptsname(master);
  }
  ~Unserved_Terminal() {
    if (master >= 0) ::close(master);
  }
  // A copy would close the same descriptor a second time, by then perhaps another file's.
  Unserved_Terminal(const Unserved_Terminal&) = delete;
  Unserved_Terminal& operator=(const Unserved_Terminal&) = delete;

  int master;
  // Empty when none could be made.
  std::string path;
};

using testing::Child_Process;
using testing::Converter_Report;
using testing::Read_Text_File;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Handed to busflash-cli as --time-scale, which multiplies the pauses: one of 100 ms takes 5 ms.
constexpr const char* kTimeScale = "0.05";

constexpr const char* kStart = "INIT: Waiting... | FIRMWARE: Waiting... | PROJECT: Waiting...";

// What one run leaves behind on both sides. An empty exit code compares unequal to any number, so
// a plain EXPECT_EQ also catches a process that gave no exit status.
struct Cli_Run {
  std::optional<int> exit_code;
  std::vector<std::string> lines;
  std::string errors;
  std::optional<int> sim_exit_code;
  Converter_Report converter;
  std::string sim_log;
};

// Byte i is seed + 13 * i + i / 256, cut to eight bits. As 13 is odd, 256 bytes in a row are all
// different, and the last term shifts each further 256 bytes by one: with seed 0x21, byte 0 is
// 0x21, byte 1 is 0x2E and byte 256 is 0x22. Data that lands 256 bytes off is thus noticed.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13 + i / 256);
  return bytes;
}

// The simulator's report is compared as text, so the spelling has to match to the digit: 0x8000
// becomes "0x00008000".
std::string Hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Each test gets a folder with both input files. Run starts a simulator for one update, Calls
// makes several runs against one simulator, and Run_Alone starts none. A test that wants other
// file contents rewrites or removes the files after SetUp, and one that wants slcan sets slcan_
// before it calls Run or Calls.
class End_To_End_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process in the name: test runs of other build trees on the same
    // machine use the same temporary folder.
    folder_ = fs::path(::testing::TempDir()) /
              ("busflash_cli_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
    // Process ids come round again: a folder kept by an earlier failure could otherwise bring old
    // dumps or remembered bit rates into this test. Removing a folder that does not exist is no
    // error.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Each test remembers bit rates in a folder of its own, and no
    // configured bit rate reaches it from outside.
    state_ = folder_ / "state";
    ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
    ::unsetenv(std::string(common::updater::kConfiguredBitRateVariable).c_str());
    firmware_file_ = Path("sim52830.sim");
    project_file_ = Path("bank1.bin");
    Write(firmware_file_, firmware_);
    Write(project_file_, project_);
  }
  void TearDown() override {
    // After a failure the folder stays, with the dumps, the outputs and the input files in it.
    if (!HasFailure()) fs::remove_all(folder_);
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  static void Write(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Reads the memory image that the simulator leaves as `<area>.dump` in the test's folder. The
  // tests call this after Run, which has stopped the simulator by then.
  std::vector<std::uint8_t> Dump(const std::string& area) const {
    const std::string text = Read_Text_File(Path(area + ".dump"));
    return {text.begin(), text.end()};
  }

  // A dump may be longer than the file, so only its beginning counts. The size is compared first
  // because std::equal takes its length from the file and would read beyond a shorter dump.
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
    std::vector<std::string> options = {"--quiet", "--reply-delay", "1"};
    options.insert(options.end(), sim_options.begin(), sim_options.end());
    if (slcan_) options.insert(options.end(), {"--protocol", "slcan"});
    testing::Simulator_Process sim(CONVERTER_SIM_PATH, folder_, options);
    EXPECT_FALSE(sim.Port().empty()) << "the simulator printed no terminal";

    std::vector<std::string> cli_arguments = {"--time-scale", kTimeScale};
    cli_arguments.insert(cli_arguments.end(), cli_options.begin(), cli_options.end());
    // Without a terminal the test has already failed above; /dev/null merely fills the PORT place,
    // so the arguments after it keep their positions.
    cli_arguments.push_back((slcan_ ? "slcan:" : "") + (sim.Port().empty() ? std::string("/dev/null") : sim.Port()));
    cli_arguments.push_back(baud);
    cli_arguments.insert(cli_arguments.end(), rest.begin(), rest.end());
    Cli_Run run;
    {
      // The inner block ends the child object before the simulator is stopped, so the two are
      // taken down in that order.
      Child_Process cli(BUSFLASH_CLI_PATH, cli_arguments, Path("cli.out"), Path("cli.err"));
      run.exit_code = cli.Wait(60s);
    }
    // Stopped before its report and log are read, so both cover the whole run.
    run.sim_exit_code = sim.Stop();

    std::istringstream out(Read_Text_File(Path("cli.out")));
    for (std::string line; std::getline(out, line);) run.lines.push_back(line);
    run.errors = Read_Text_File(Path("cli.err"));
    run.converter = sim.Report();
    run.sim_log = sim.Log();
    return run;
  }

  // Runs busflash-cli alone; its exit status, stdout and stderr.
  std::tuple<std::optional<int>, std::string, std::string> Run_Alone(const std::vector<std::string>& arguments) {
    // Uses the same two output files as Run and Calls, so a second run in one test overwrites the
    // first one's text; the returned strings are copies.
    Child_Process cli(BUSFLASH_CLI_PATH, arguments, Path("cli.out"), Path("cli.err"));
    const std::optional<int> exit_code = cli.Wait(20s);
    return {exit_code, Read_Text_File(Path("cli.out")), Read_Text_File(Path("cli.err"))};
  }

  // One simulator, several busflash-cli runs against it in turn (the port
  // argument goes in where an argument is "PORT"); each run's exit status
  // and output, then what the simulator left.
  struct Call {
    std::optional<int> exit_code;
    std::string out;
    std::string errors;
  };
  // The simulator lives through all the runs, so its state carries over from one to the next and
  // the counters in `after` are sums: three updates give boot_entries 3. Of `after`, the
  // simulator's exit code, report and log are filled; exit_code, lines and errors stay as they
  // were, since those are in the returned list.
  std::vector<Call> Calls(const std::vector<std::string>& sim_options,
                          const std::vector<std::vector<std::string>>& calls, Cli_Run& after) {
    std::vector<std::string> options = {"--quiet", "--reply-delay", "1"};
    options.insert(options.end(), sim_options.begin(), sim_options.end());
    if (slcan_) options.insert(options.end(), {"--protocol", "slcan"});
    testing::Simulator_Process sim(CONVERTER_SIM_PATH, folder_, options);
    EXPECT_FALSE(sim.Port().empty()) << "the simulator printed no terminal";
    std::vector<Call> results;
    // Taken by value, because the loop puts the real port in and adds options to its own copy.
    for (std::vector<std::string> arguments : calls) {
      for (std::string& argument : arguments) {
        if (argument == "PORT") argument = (slcan_ ? "slcan:" : "") + sim.Port();
      }
      // Goes to the front, so a call may begin with a subcommand, an option or the port.
      arguments.insert(arguments.begin(), {"--time-scale", kTimeScale});
      Child_Process cli(BUSFLASH_CLI_PATH, arguments, Path("cli.out"), Path("cli.err"));
      const std::optional<int> exit_code = cli.Wait(60s);
      // Read before the next run starts, which writes to the same two files.
      results.push_back({exit_code, Read_Text_File(Path("cli.out")), Read_Text_File(Path("cli.err"))});
    }
    after.sim_exit_code = sim.Stop();
    after.converter = sim.Report();
    after.sim_log = sim.Log();
    return results;
  }

  // Looks through the test's folder and all folders below it; a file left anywhere else would not
  // be seen.
  std::vector<fs::path> Read_Back_Files() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      if (entry.path().extension() == ".b79") found.push_back(entry.path());
    }
    return found;
  }

  // Asks for a simulator that ended well, counted no violation of the protocol, and for no
  // leftover read-back file. Runs that unplug the adapter leave this check out and test what still
  // applies by themselves.
  void Expect_Clean_Run(const Cli_Run& run) {
    EXPECT_EQ(run.sim_exit_code, 0) << "the simulator saw a violation:\n" << run.sim_log;
    EXPECT_EQ(run.converter["violations"], "0");
    EXPECT_TRUE(Read_Back_Files().empty());
  }

  fs::path folder_;
  // The test's $XDG_STATE_HOME.
  fs::path state_;
  std::string firmware_file_;
  std::string project_file_;
  // The two images differ in size and seed, so a firmware written to the project area, or the
  // reverse, fails the dump checks. Neither size is a multiple of 256.
  std::vector<std::uint8_t> firmware_ = Pattern(1000, 0x21);
  std::vector<std::uint8_t> project_ = Pattern(700, 0x7C);
  // The simulator and busflash-cli speak slcan instead of the USB-CAN
  // adapter's command set.
  bool slcan_ = false;
};

TEST_F(End_To_End_Test, Writes_And_Reads_Back_Firmware_And_Project) {
  const Cli_Run run = Run({}, "8", Codes("FW", "FR", "PW", "PR"));
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  // The list is compared as a whole, so a missing, repeated or misplaced row fails. It also fixes
  // the order: the firmware is written, read back and OK before the project starts.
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
  // The end is exclusive: 0x8000 + 1000 is 0x83E8, and the last byte lies at 0x83E7.
  EXPECT_EQ(run.converter["firmware_end"], Hex8(0x8000 + 1000));
  // The plain sum of the file's bytes, at most 1000 * 255 = 255000, so 32 bits cannot overflow. It
  // has to equal the sum that the update wrote along with start and end.
  std::uint32_t sum = 0;
  for (const std::uint8_t b : firmware_) sum += b;
  EXPECT_EQ(run.converter["firmware_byte_sum"], Hex8(sum));
  EXPECT_EQ(run.converter["go_to_application"], "1");
  EXPECT_EQ(run.converter["state"], "application");
  Expect_Clean_Run(run);
}

// One row of the table: the simulator's faults and the four codes go in; exit code, last status
// line, the areas written and whether the converter was sent back are expected. The two `written`
// fields say that writing took place, not that it was complete, as the case that runs out of tries
// shows.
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

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it the struct would appear as raw bytes.
void PrintTo(const Outcome_Case& c, std::ostream* os) { *os << c.name; }

class Outcome_Test : public End_To_End_Test, public ::testing::WithParamInterface<Outcome_Case> {};

TEST_P(Outcome_Test, Ends_As_The_Outcome_Table_Says) {
  const Outcome_Case& c = GetParam();
  // SetUp has already written the file, so this case takes it away again; its name is still passed
  // on the command line.
  if (c.firmware_missing) fs::remove(firmware_file_);
  // With three tries the case that drops two write replies in a row succeeds on the third. The
  // case that drops them without end from write 4 on gives up after writes 4, 5 and 6, which is
  // why its log must name write #6.
  const Cli_Run run = Run(c.sim_options, "8", Codes(c.codes[0], c.codes[1], c.codes[2], c.codes[3]), {"--max-tries", "3"});
  EXPECT_EQ(run.exit_code, c.exit_code) << run.errors;
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), c.last_line);
  EXPECT_EQ(run.converter.Wrote("firmware"), c.firmware_written);
  EXPECT_EQ(run.converter.Wrote("project"), c.project_written);
  EXPECT_EQ(run.converter["go_to_application"], c.go_to_application ? "1" : "0");
  // Without a go-to-application the converter must still sit in its boot-loader, so counter and
  // state have to agree.
  EXPECT_EQ(run.converter["state"], c.go_to_application ? "application" : "boot-loader");
  EXPECT_NE(run.sim_log.find(c.sim_log_says), std::string::npos) << run.sim_log;
  Expect_Clean_Run(run);
}

// The cases also fix when the converter is sent back: after a project that ends OK, and after a
// firmware that fails. It stays in the boot-loader when the project is not used or fails, and when
// the protection word is rejected. The flipped addresses lie inside the written data: 0x8010 is
// byte 16 of the firmware, and 0x67900 is byte 256 of the 700-byte project that starts at 0x67800.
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

// Exactly two rows: the start and the failure. The other two rows show PROTECTION although no
// protection word was ever read, as identify_requests 0 confirms.
TEST_F(End_To_End_Test, No_Converter_At_The_Given_Rate) {
  const Cli_Run run = Run({"--absent"}, "8", Codes("FW", "FR", "PW", "PR"));
  EXPECT_EQ(run.exit_code, 4) << run.errors;
  const std::vector<std::string> expected = {
      kStart, "INIT: Device Not Found | FIRMWARE: PROTECTION | PROJECT: PROTECTION"};
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(run.converter["identify_requests"], "0");
  Expect_Clean_Run(run);
}

// Index 0 asks for a search. One boot entry in total means that the rates tried before 62500 did
// not put the converter into its boot-loader, and application_rate shows that it is back at the
// rate it had.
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

// --max-tries 0 repeats a block without limit, so this run can end only if a failed port is told
// apart from a lost reply. Were it counted as one more try, the wait for the exit code would run
// out.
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
  // The larger size is 0x10800, that is 67584 bytes, the whole span from 0x67800 to 0x78000; it
  // must already be refused. INIT is OK in both cases, so the refusal comes after the converter
  // was identified but before the first write request. Each pass has a simulator of its own, so
  // the counters start at zero.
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
  const Unserved_Terminal terminal;
  ASSERT_FALSE(terminal.path.empty());
  const std::string& held_port = terminal.path;
  const int held = ::open(held_port.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  // An flock lock belongs to this open descriptor, so the child's own open of the same terminal
  // meets it as a foreign one. It has to last until the loop below is done; closing `held` gives
  // it up.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  const std::string missing_port = Path("no-such-port");
  const std::pair<std::string, std::string> cases[] = {
      {missing_port, missing_port + ": no such device"},
      {held_port, held_port + ": busy"},
      // Looked up before any CAN socket is opened, and refused by name.
      {"can:nosuchcan9", "no CAN interface nosuchcan9"},
      {"can:lo", "lo is not a CAN interface"},
  };
  // No simulator runs here: each port must fail with the port error's exit code 3, and with words
  // that tell the causes apart. The loopback interface `lo` does exist, so its refusal has to come
  // from its type and not from a failed lookup.
  for (const auto& [port, says] : cases) {
    Child_Process cli(BUSFLASH_CLI_PATH, {port, "8", "FW", "FR", "PW", "PR", firmware_file_, project_file_},
                      Path("cli.out"), Path("cli.err"));
    EXPECT_EQ(cli.Wait(10s), 3) << port;
    EXPECT_NE(Read_Text_File(Path("cli.err")).find(says), std::string::npos) << Read_Text_File(Path("cli.err"));
  }
  ::close(held);
}

// An slcan adapter with the converter behind it, in the answer styles slcan
// adapters use.
TEST_F(End_To_End_Test, Over_Slcan_Writes_And_Reads_Back_Firmware_And_Project) {
  // Switches both ends together: Run then starts the simulator with `--protocol slcan` and puts
  // `slcan:` before the port.
  slcan_ = true;
  const std::vector<std::vector<std::string>> styles = {
      {}, {"--slcan-ack", "cr"}, {"--slcan-time-stamps"}, {"--slcan-lower-case", "--slcan-time-stamps"}};
  for (const std::vector<std::string>& style : styles) {
    // Names the style in each failure message, since the same checks run once for each of the
    // four.
    SCOPED_TRACE(::testing::PrintToString(style));
    const Cli_Run run = Run(style, "8", Codes("FW", "FR", "PW", "PR"));
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "INIT: OK | FIRMWARE: OK | PROJECT: OK");
    EXPECT_TRUE(Starts_With(Dump("firmware"), firmware_));
    EXPECT_TRUE(Starts_With(Dump("project"), project_));
    EXPECT_EQ(run.converter["firmware_info_written"], "1");
    EXPECT_EQ(run.converter["state"], "application");
    Expect_Clean_Run(run);
  }
}

TEST_F(End_To_End_Test, Over_Slcan_Lost_Replies_Are_Tried_Again_And_An_Unplug_Ends_With_Error) {
  slcan_ = true;
  // Write reply 3 is lost and read reply 5 is damaged, each once, so a second try gets through,
  // well within the limit of three.
  const Cli_Run recovered = Run({"--drop-reply", "write:3", "--corrupt-reply", "read:5"}, "8",
                                Codes("FW", "FR", "NO", "NO"), {"--max-tries", "3"});
  EXPECT_EQ(recovered.exit_code, 0) << recovered.errors;
  Expect_Clean_Run(recovered);
  // The same fault as in the USB-CAN adapter's test: with unlimited tries, only a noticed port
  // failure can end the run.
  const Cli_Run unplugged = Run({"--hangup-after", "5"}, "8", Codes("FW", "FR", "PW", "PR"), {"--max-tries", "0"});
  EXPECT_EQ(unplugged.exit_code, 7) << unplugged.errors;
  EXPECT_EQ(unplugged.lines.back(), "INIT: OK | FIRMWARE: Error | PROJECT: Waiting...");
}

TEST_F(End_To_End_Test, Slcan_Refuses_62500_Before_Anything_Is_Sent) {
  slcan_ = true;
  // Index 5 stands for 62500 bit/s, a rate for which slcan's numbered bit rate commands have no
  // entry. The refusal counts as a usage error, exit code 2.
  const Cli_Run run = Run({}, "5", Codes("FW", "FR", "PW", "PR"));
  EXPECT_EQ(run.exit_code, 2) << run.errors;
  // One newline, so one line: the reason stands alone, without the usage text that other usage
  // errors bring along.
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  EXPECT_NE(run.errors.find("62500"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("slcan"), std::string::npos) << run.errors;
  for (const std::string& line : run.lines) EXPECT_EQ(line.find("OK"), std::string::npos) << line;
  EXPECT_EQ(run.converter["boot_entries"], "0");
  // No adapter line in the log and no boot entry above: the refusal came before the first command
  // went down the wire.
  EXPECT_EQ(run.sim_log.find("ADAPTER:"), std::string::npos) << run.sim_log;
}

TEST_F(End_To_End_Test, A_Search_Names_Each_Rate_It_Tries_And_Slcan_Passes_62500_Over_In_One_Line) {
  for (const bool slcan : {false, true}) {
    slcan_ = slcan;
    const Cli_Run run = Run({"--can-rate", "125000"}, "0", Codes("NO", "NO", "PW", "NO"));
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    // There are nine rates. 20000 is tried first, which leaves 8, or 7 over slcan, because the
    // count leaves out the rate that will be passed over.
    EXPECT_NE(run.errors.find("trying 20000 bit/s (" + std::string(slcan ? "7" : "8") + " more"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("trying 125000 bit/s"), std::string::npos) << run.errors;
    // One comparison for both passes: the text must be missing with slcan and present without it.
    // The converter sits at 125000, which comes after 62500 in the search, so the search does get
    // that far.
    EXPECT_EQ(run.errors.find("trying 62500") == std::string::npos, slcan) << run.errors;
    std::size_t passed_over = 0;
    // Counts the occurrences, starting each search one character after the last find, so a second
    // line about the same rate would be noticed.
    for (std::size_t at = run.errors.find("passed over"); at != std::string::npos;
         at = run.errors.find("passed over", at + 1)) {
      ++passed_over;
    }
    EXPECT_EQ(passed_over, slcan ? 1u : 0u) << run.errors;
  }
}

TEST_F(End_To_End_Test, Refuses_Before_Opening_Anything) {
  const fs::path fifo = folder_ / "firmware.fifo";
  // Opening a FIFO for reading blocks until somebody opens it for writing, and nobody does here.
  // If busflash-cli opened it like a plain file, it would hang until Run_Alone's 20 seconds are
  // over.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    const char* says;
  } cases[] = {
      {{"", "8", "FW", "FR", "PW", "PR", firmware_file_, project_file_}, 3, "no port chosen"},
      {{Path("no-such-port"), "8", "FW", "FR", "PW", "PR", fifo.string(), project_file_}, 7, "is a FIFO"},
      {{"--time-scale", "0", Path("no-such-port"), "8", "FW", "NO", "NO", "NO", "f", "p"}, 2, "0.001 to 1000"},
      {{"--time-scale", "5000", Path("no-such-port"), "8", "FW", "NO", "NO", "NO", "f", "p"}, 2, "0.001 to 1000"},
  };
  for (const auto& c : cases) {
    const auto [exit_code, out, errors] = Run_Alone(c.arguments);
    EXPECT_EQ(exit_code, c.exit_code) << errors;
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    // The ports named here do not exist, so an attempt to open one would bring this message. Its
    // absence shows that the arguments and files were checked first.
    EXPECT_EQ(errors.find("no such device"), std::string::npos) << "the port must not be opened: " << errors;
  }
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
    // Help goes to stdout and errors go to stderr; joined, both can be searched in the same way.
    const std::string text = Read_Text_File(Path("cli.out")) + Read_Text_File(Path("cli.err"));
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
}

// --- Where a search starts ---------------------------------------------

TEST_F(End_To_End_Test, A_Second_Search_Starts_At_The_Rate_Found_Before_And_No_Memory_Keeps_The_Plain_Order) {
  // Cuts out the first "search: trying" line, from those words to the end of the line. Without
  // such a line the result is empty and the comparisons below fail instead of throwing.
  auto first_try = [](const std::string& errors) {
    const std::size_t at = errors.find("search: trying ");
    return at == std::string::npos ? std::string() : errors.substr(at, errors.find('\n', at) - at);
  };
  Cli_Run after;
  // All three runs use one simulator, so the port keeps its name and the rate remembered by the
  // first run applies to the second. The third has the same memory at hand and must not use it.
  const std::vector<Call> calls =
      Calls({"--can-rate", "125000"},
            {{"PORT", "0", "NO", "NO", "PW", "NO", firmware_file_, project_file_},
             {"PORT", "0", "NO", "NO", "PW", "NO", firmware_file_, project_file_},
             {"--no-memory", "PORT", "0", "NO", "NO", "PW", "NO", firmware_file_, project_file_}},
            after);
  for (const Call& call : calls) EXPECT_EQ(call.exit_code, 0) << call.errors;
  EXPECT_EQ(first_try(calls[0].errors), "search: trying 20000 bit/s (8 more bit rates after this one)");
  EXPECT_EQ(first_try(calls[1].errors),
            "search: trying 125000 bit/s, the last rate found on this port (8 more bit rates after this one)");
  EXPECT_EQ(calls[1].errors.find("trying 20000"), std::string::npos) << calls[1].errors;
  EXPECT_EQ(first_try(calls[2].errors), "search: trying 20000 bit/s (8 more bit rates after this one)");
  // One boot entry each: a search enters the boot-loader only where the
  // converter answers.
  EXPECT_EQ(after.converter["boot_entries"], "3");
  // The file begins with a line that names its format, and an entry begins with the rate followed
  // by a space.
  const std::string kept = Read_Text_File((state_ / "busflash" / "bit-rates").string());
  EXPECT_EQ(kept.substr(0, kept.find('\n')), "busflash bit rates 1");
  EXPECT_NE(kept.find("125000 "), std::string::npos) << kept;
}

TEST_F(End_To_End_Test, The_Configured_Rate_Comes_Next_And_A_Damaged_Memory_Is_Ignored) {
  fs::create_directories(state_ / "busflash");
  // The first line is not the heading that a good file begins with, so the memory must count as
  // empty without the run failing. The configured rate then moves up to first place.
  Write((state_ / "busflash" / "bit-rates").string(), {0x01, 0xFF, 'P', 'K', '\n', '9'});
  ::setenv(std::string(common::updater::kConfiguredBitRateVariable).c_str(), "100000", 1);
  const Cli_Run run = Run({"--can-rate", "100000"}, "0", Codes("NO", "NO", "PW", "NO"));
  ::unsetenv(std::string(common::updater::kConfiguredBitRateVariable).c_str());
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_NE(run.errors.find("busflash-cli: search: trying 100000 bit/s, the configuration's bit rate (8 more"),
            std::string::npos)
      << run.errors;
  // The configured rate is the right one, so the search ends with its first try and never comes to
  // 20000, where the plain order starts.
  EXPECT_EQ(run.errors.find("trying 20000"), std::string::npos) << run.errors;
  // Replaced by what this search found.
  const std::string kept = Read_Text_File((state_ / "busflash" / "bit-rates").string());
  EXPECT_EQ(kept.substr(0, kept.find('\n')), "busflash bit rates 1");
  Expect_Clean_Run(run);
}

// An slcan adapter answers each command; a port where nothing answers is
// reported at once, before any search.
TEST_F(End_To_End_Test, A_Port_Where_No_Slcan_Adapter_Answers_Is_A_Port_Error_At_Once) {
  // This port opens without trouble but never answers, so the error can come only from the
  // silence. It is exit code 3, a port error, and not 4, which stands for a converter that was not
  // found.
  const Unserved_Terminal terminal;
  ASSERT_FALSE(terminal.path.empty());
  const std::string& silent = terminal.path;
  const auto [exit_code, out, errors] = Run_Alone(
      {"--time-scale", kTimeScale, "slcan:" + silent, "0", "NO", "NO", "PW", "NO", firmware_file_, project_file_});
  EXPECT_EQ(exit_code, 3) << errors;
  EXPECT_NE(errors.find("no slcan adapter answers on " + silent), std::string::npos) << errors;
  EXPECT_EQ(errors.find("search: trying"), std::string::npos) << errors;
  // The rows stay as for a port that cannot be used.
  EXPECT_EQ(out, "INIT: Waiting... | FIRMWARE: Not Used | PROJECT: Waiting...\n");
}

// An slcan adapter on a port given as the USB-CAN adapter's: the update
// ends as not found, and the message suggests the slcan form of the port.
TEST_F(End_To_End_Test, An_Slcan_Adapter_On_The_Usb_Can_Adapters_Port_Is_Named) {
  // Started directly, since Run with slcan_ set would also put `slcan:` before the port; here the
  // simulator alone speaks slcan.
  testing::Simulator_Process sim(CONVERTER_SIM_PATH, folder_, {"--quiet", "--protocol", "slcan"});
  ASSERT_FALSE(sim.Port().empty());
  const auto [exit_code, out, errors] =
      Run_Alone({"--time-scale", kTimeScale, sim.Port(), "8", "NO", "NO", "PW", "NO", firmware_file_, project_file_});
  EXPECT_EQ(exit_code, 4) << errors;
  // Compared in full: the hint must be the whole of stderr, and it names the argument to try next.
  EXPECT_EQ(errors, "busflash-cli: no converter answered at 250000 bit/s: an slcan adapter seems to answer on " +
                        sim.Port() + " (it refuses this adapter's commands with BEL): try slcan:" + sim.Port() + "\n");
  sim.Stop();
}

// --- Single operations ------------------------------------------------

// What the simulated converter holds before the single operations look.
class Single_Operation_Test : public End_To_End_Test, public ::testing::WithParamInterface<bool> {
 protected:
  // The base class goes first, because it creates the folder that the two images are written to.
  // The parameter picks the adapter: true for slcan, false for the USB-CAN adapter.
  void SetUp() override {
    End_To_End_Test::SetUp();
    slcan_ = GetParam();
    // Other seeds than the files of the update tests, so what is read back can come only from the
    // simulated converter.
    held_firmware_ = Pattern(1000, 0x31);
    held_project_ = Pattern(4096, 0x42);
    Write(Path("held_firmware.bin"), held_firmware_);
    Write(Path("held_project.bin"), held_project_);
  }

  // Gives the options that load both held images, with a test's own options after them.
  std::vector<std::string> Held(std::vector<std::string> more = {}) const {
    std::vector<std::string> options = {"--preset-firmware", Path("held_firmware.bin"), "--preset-project",
                                        Path("held_project.bin")};
    options.insert(options.end(), more.begin(), more.end());
    return options;
  }

  std::uint32_t Sum(const std::vector<std::uint8_t>& bytes) const {
    std::uint32_t sum = 0;
    for (const std::uint8_t b : bytes) sum += b;
    return sum;
  }

  std::vector<std::uint8_t> File_Bytes(const std::string& file) const {
    const std::string text = Read_Text_File(file);
    return {text.begin(), text.end()};
  }

  std::vector<std::uint8_t> held_firmware_;
  std::vector<std::uint8_t> held_project_;
};

TEST_P(Single_Operation_Test, Identify_Tells_What_The_Converter_Holds_And_Sends_It_Back) {
  Cli_Run after;
  const std::vector<Call> calls =
      Calls(Held(), {{"identify", "PORT", "8", "--json"}, {"identify", "PORT", "0"}}, after);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].exit_code, 0) << calls[0].errors;
  // The header is the held image's first 16 bytes, least significant first.
  auto le = [this](std::size_t at) {
    // Puts four bytes together, lowest first: bytes 0x42, 0x4F, 0x5C and 0x69 at offset 0 make
    // 0x695C4F42, or 1767657282. The cast keeps a top byte of 0x80 or more out of the sign bit and
    // makes the whole value unsigned, so it prints as a positive number.
    return std::to_string(held_project_[at] | held_project_[at + 1] << 8 | held_project_[at + 2] << 16 |
                          static_cast<std::uint32_t>(held_project_[at + 3]) << 24);
  };
  // The exact text, with numbers in decimal: protection word 72 is the 0x48 of the text form
  // below, and the firmware ends at 32768 + 1000 = 33768.
  EXPECT_EQ(calls[0].out,
            "{\"bit_rate\":250000,\"protection_word\":72,\"protection_accepted\":true,"
            "\"project_header\":{\"can0_bit_rate\":" +
                le(0) + ",\"can1_bit_rate\":" + le(4) + ",\"board\":" + le(8) +
                "},\"firmware\":{\"start\":32768,\"end\":33768,"
                "\"checksum\":" +
                std::to_string(Sum(held_firmware_)) + "}}\n");
  EXPECT_EQ(calls[1].exit_code, 0) << calls[1].errors;
  EXPECT_NE(calls[1].out.find("bit rate: 250000 bit/s\nprotection word: 0x00000048 (accepted)\n"), std::string::npos)
      << calls[1].out;
  EXPECT_NE(calls[1].out.find("firmware: start 0x00008000, end 0x000083E8, checksum " + Hex8(Sum(held_firmware_))),
            std::string::npos)
      << calls[1].out;
  // The search said what it tried.
  EXPECT_NE(calls[1].errors.find("trying 250000 bit/s"), std::string::npos) << calls[1].errors;
  // Sums over both calls: each enters the boot-loader once and leaves it once.
  EXPECT_EQ(after.converter["boot_entries"], "2");
  EXPECT_EQ(after.converter["go_to_application"], "2");
  EXPECT_EQ(after.converter["state"], "application");
  EXPECT_EQ(after.converter["write_requests"], "0");
  EXPECT_EQ(after.sim_exit_code, 0) << after.sim_log;
}

TEST_P(Single_Operation_Test, Reads_The_Project_And_The_Firmware_Into_Files) {
  const std::string project = Path("backup.bin");
  // The target already exists with other contents, so the test also shows that a successful read
  // replaces it.
  Write(project, {'o', 'l', 'd'});
  Cli_Run after;
  const std::vector<Call> calls = Calls(
      Held(), {{"read-project", "PORT", "8", project}, {"read-firmware", "PORT", "8", Path("firmware.bin")}}, after);
  for (const Call& call : calls) EXPECT_EQ(call.exit_code, 0) << call.errors;
  // Whole files are compared, not just their beginnings: the project file must have all 4096
  // bytes, and the firmware file must stop after 1000.
  EXPECT_EQ(File_Bytes(project), held_project_);
  EXPECT_EQ(File_Bytes(Path("firmware.bin")), held_firmware_);
  EXPECT_EQ(after.converter["write_requests"], "0");
  EXPECT_EQ(after.converter["state"], "application");
  EXPECT_EQ(after.sim_exit_code, 0) << after.sim_log;
}

TEST_P(Single_Operation_Test, Boot_Leaves_The_Converter_In_Its_Boot_Loader_And_Go_To_Application_Ends_That) {
  Cli_Run after;
  // The second call searches while the converter is still in the boot-loader from the first, so a
  // search has to recognise it in that state too.
  const std::vector<Call> calls =
      Calls(Held(), {{"boot", "PORT", "8"}, {"go-to-application", "PORT", "0"}, {"boot", "PORT", "8"}}, after);
  for (const Call& call : calls) EXPECT_EQ(call.exit_code, 0) << call.errors;
  // Nothing but the boot entry, the identify, and the one go-to-application.
  EXPECT_EQ(after.converter["read_requests"], "0");
  EXPECT_EQ(after.converter["write_requests"], "0");
  // One for three calls: `boot` does not send the converter back, and as it also comes last, the
  // boot-loader is the final state.
  EXPECT_EQ(after.converter["go_to_application"], "1");
  EXPECT_EQ(after.converter["state"], "boot-loader");
  EXPECT_EQ(after.sim_exit_code, 0) << after.sim_log;
}

// `call` holds placeholders: the test replaces FILE and NOFOLDER, and Calls replaces PORT once the
// simulator has named its terminal.
struct Refusal_Case {
  const char* name;
  std::vector<std::string> sim_options;
  std::vector<std::string> call;
  int exit_code;
  const char* says;
  // identify prints what it read of the converter.
  const char* out;
};

TEST_P(Single_Operation_Test, Refusals_Give_Their_Exit_Class_And_Write_Nothing) {
  // The firmware information is tested on both sides: a start of 0x7000 lies below the firmware's
  // 0x8000, and an end of 0x70000 lies beyond 0x67800, where the project begins. The number 4660
  // in the JSON is the rejected word 0x1234.
  const Refusal_Case cases[] = {
      {"protected read-project",
       {"--protection", "0x1234"},
       {"read-project", "PORT", "8", "FILE"},
       5,
       "protection word was not accepted",
       ""},
      {"protected read-firmware",
       {"--protection", "0x1234"},
       {"read-firmware", "PORT", "8", "FILE"},
       5,
       "protection word was not accepted",
       ""},
      {"protected identify",
       {"--protection", "0x1234"},
       {"identify", "PORT", "8", "--json"},
       5,
       "protection word was not accepted",
       "{\"bit_rate\":250000,\"protection_word\":4660,\"protection_accepted\":false,\"project_header\":null,"
       "\"firmware\":null}\n"},
      {"absent", {"--absent"}, {"read-project", "PORT", "8", "FILE"}, 4, "no converter answered", ""},
      {"information before the area",
       {"--preset-firmware-info", "0x7000:0x8000:0"},
       {"read-firmware", "PORT", "8", "FILE"},
       7,
       "start 0x00007000, end 0x00008000",
       ""},
      {"information beyond the area",
       {"--preset-firmware-info", "0x8000:0x70000:0"},
       {"read-firmware", "PORT", "8", "FILE"},
       7,
       "end 0x00070000",
       ""},
      {"a folder that does not exist", {}, {"read-project", "PORT", "8", "NOFOLDER"}, 6, "does not exist", ""},
      {"an index out of range", {}, {"identify", "PORT", "12"}, 2, "INDEX must be", ""},
  };
  for (const Refusal_Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path("target.bin");
    // Written anew for each case, so a file that one case damaged cannot make the next one fail or
    // pass.
    Write(file, {'o', 'l', 'd'});
    std::vector<std::string> call = c.call;
    for (std::string& argument : call) {
      if (argument == "FILE") argument = file;
      if (argument == "NOFOLDER") argument = Path("no/such/folder.bin");
    }
    std::vector<std::string> options = Held(c.sim_options);
    Cli_Run after;
    const std::vector<Call> calls = Calls(options, {call}, after);
    EXPECT_EQ(calls[0].exit_code, c.exit_code) << calls[0].errors;
    EXPECT_NE(calls[0].errors.find(c.says), std::string::npos) << calls[0].errors;
    EXPECT_EQ(calls[0].out, c.out);
    // A refused or failed read must leave the earlier file as it was, and the check after it wants
    // no missing parent folder created either.
    EXPECT_EQ(Read_Text_File(file), "old");
    EXPECT_FALSE(fs::exists(Path("no")));
    EXPECT_EQ(after.converter["write_requests"], "0");
    // Unlike a refused update, which can leave the converter in its boot-loader, each of these
    // calls must end with it in its application, whether it was sent back or never left.
    EXPECT_EQ(after.converter["state"], "application");
    EXPECT_EQ(after.sim_exit_code, 0) << after.sim_log;
  }
}

// Runs each test of the suite twice, once per adapter, with the same expectations, so the two must
// not differ in output or exit code.
INSTANTIATE_TEST_SUITE_P(Wires, Single_Operation_Test, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // GoogleTest allows letters, digits and underscores in these names,
                           // hence no hyphen in the adapter's.
                           return std::string(info.param ? "slcan" : "USB_CAN_adapter");
                         });

}  // namespace
}  // namespace busflash::end_to_end
