// The automatic sequence against converter-sim's converter in-process, over
// every kind of interface (the serial ones in virtual time): the outcome
// table, the refusals before anything is sent, and the read-back files.
#include "busflash/auto/auto_sequence.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <vector>

#include "busflash/boot/boot_protocol.h"
#include "busflash/testing/byte_pattern.h"
#include "busflash/testing/simulated_interface.h"
#include "common/testing/temp_folder.h"

namespace busflash {
namespace {

namespace fs = std::filesystem;

using common::updater::Interface_Kind;

// How a run ended: the failure's kind, nothing for success.
std::optional<Failure_Kind> Kind(const Auto_Result& result) {
  if (!result.failure) return std::nullopt;
  return result.failure->kind;
}

std::string Message(const Auto_Result& result) { return result.failure ? result.failure->message : std::string(); }
using testing::All_Interface_Kinds;
using testing::Pattern;

// Lowest byte first: 0x12345678 gives 78 56 34 12. The cast keeps the low eight bits of each
// shifted value.
std::string Little_Endian(std::uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

// A test changes the settings, the files or the interface kind first, then calls Run, which builds
// a new simulated converter from them. The converter outlives the run, so its memory and request
// counts can be examined afterwards.
class Auto_Sequence_Test : public common::testing_support::Temp_Folder_Test {
 protected:
  void SetUp() override {
    Temp_Folder_Test::SetUp();
    firmware_file_ = Write("sim52830.sim", firmware_).string();
    project_file_ = Write("bank1.bin", project_).string();
  }

  // Replacing the converter starts its request counts and its drops afresh, so loops over
  // interface kinds can expect the same figures each time. The setup must be wrapped before it is
  // moved into the sequence.
  Auto_Result Run(std::vector<std::string> arguments, int max_tries = 0) {
    converter_ = std::make_unique<testing::Simulated_Interface>(interface_, settings_);
    // Zero means the port opens; otherwise this is the errno value the opening fails with.
    if (refuse_open_ != 0) converter_->Serial()->Refuse_Open(refuse_open_);
    Session_Setup setup = converter_->Session(max_tries);
    if (setup.factories.serial_ports) {
      // The capture copies the original factory before the assignment replaces it; a wrapper that
      // looked it up later would call itself.
      setup.factories.serial_ports = [this, ports = setup.factories.serial_ports] {
        ++ports_made_;
        return ports();
      };
    }
    // An interface kind may come with either factory, so both are wrapped and share one counter.
    if (setup.factories.can_sockets.open) {
      setup.factories.can_sockets.open = [this, open = setup.factories.can_sockets.open](const std::string& name) {
        ++ports_made_;
        return open(name);
      };
    }
    shown_.clear();
    searched_.clear();
    Auto_Sequence sequence(Read_Command_Line(arguments), std::move(setup));
    sequence.On_Status([this](const Status_Rows& rows) {
      // Recorded before the hook runs, so a state in which the hook stops the sequence is still
      // among those shown.
      shown_.push_back(rows);
      if (on_status_) on_status_(rows);
    });
    sequence.On_Search([this](const Search_Event& event) { searched_.push_back(event); });
    // Lets a status hook reach the local sequence. It is cleared after the run because the
    // sequence is destroyed on return.
    running_ = &sequence;
    const Auto_Result result = sequence.Run_Auto_Sequence();
    running_ = nullptr;
    return result;
  }

  // The arguments stand in command-line order. A temporary interface supplies the port argument,
  // because converter_ is not made until Run.
  std::vector<std::string> Line(const char* baud, const char* c1, const char* c2, const char* c3,
                                const char* c4) const {
    return {
        testing::Simulated_Interface(interface_).Port_Argument(), baud, c1, c2, c3, c4, firmware_file_, project_file_};
  }

  // Looks into the simulated converter's memory directly rather than through the protocol, so it
  // does not add to the read count. Needs a Run before it.
  bool Area_Holds(std::uint32_t address, const std::string& bytes) const {
    return converter_->Memory(address, bytes.size()) == bytes;
  }

  // Erased memory reads as 0xFF bytes, so this holds as long as nothing was written there.
  bool Area_Erased(std::uint32_t address, std::size_t size) const {
    return converter_->Memory(address, size) == std::string(size, '\xFF');
  }

  // The folder holds the two files and nothing else: no read-back copy.
  bool Only_The_Files() const {
    // Counts the folder's entries against those of the two files that still exist, as some tests
    // remove one. With the firmware file removed one entry is expected, and a leftover copy would
    // make two.
    return std::distance(fs::directory_iterator(dir_), fs::directory_iterator()) ==
           static_cast<std::ptrdiff_t>(fs::exists(firmware_file_)) +
               static_cast<std::ptrdiff_t>(fs::exists(project_file_));
  }

  // Requests of a kind are counted from 1 within a run. Replies are lost from number `first` on,
  // `times` in a row; zero times means from there to the end.
  void Drop(sim::Request_Kind kind, std::uint32_t first, std::uint32_t times) {
    settings_.converter.drops.push_back({kind, first, times});
  }

  Interface_Kind interface_ = Interface_Kind::kUsbCanAdapter;
  // Kept between runs of one test, so a loop over interface kinds meets the same faults each time.
  sim::Sim_Settings settings_;
  int refuse_open_ = 0;
  // Not reset by Run: it adds up over the runs of one test, so a final zero covers them together.
  int ports_made_ = 0;
  std::unique_ptr<testing::Simulated_Interface> converter_;
  std::string firmware_ = Pattern(1000, 0x11);
  std::string project_ = Pattern(4096, 0x5A);
  std::string firmware_file_;
  std::string project_file_;
  std::vector<Status_Rows> shown_;
  // Called at each change of the rows, on the sequence's thread.
  std::function<void(const Status_Rows&)> on_status_;
  std::vector<Search_Event> searched_;
  // The sequence while Run runs it.
  Auto_Sequence* running_ = nullptr;
};

// One line of the outcome table: the four operation codes, which files to remove beforehand, and
// the state expected at the end. An empty outcome means success.
struct Outcome_Case {
  const char* name;
  const char* codes[4];
  bool remove_firmware;
  bool remove_project;
  Status_Rows rows;
  std::optional<Failure_Kind> outcome;
  bool go_to_application;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const Outcome_Case& c, std::ostream* os) { *os << c.name; }

class Outcome_Table_Test : public Auto_Sequence_Test, public ::testing::WithParamInterface<Outcome_Case> {};

TEST_P(Outcome_Table_Test, Ends_With_The_Rows_And_Go_To_Application_Of_The_Table) {
  const Outcome_Case& c = GetParam();
  // Removed once before the loop and not written again, so the file is missing for each interface
  // kind.
  if (c.remove_firmware) fs::remove(firmware_file_);
  if (c.remove_project) fs::remove(project_file_);
  for (const Interface_Kind kind : All_Interface_Kinds()) {
    interface_ = kind;
    SCOPED_TRACE(testing::Test_Name(kind));
    const Auto_Result result = Run(Line("8", c.codes[0], c.codes[1], c.codes[2], c.codes[3]));
    EXPECT_EQ(result.rows, c.rows);
    EXPECT_EQ(Kind(result), c.outcome) << Message(result);
    EXPECT_EQ(result.found_index, 8);
    EXPECT_EQ(result.went_to_application, c.go_to_application);
    // The result's own claim is checked against what the converter received: exactly one request,
    // or none.
    EXPECT_EQ(converter_->Counts().go_to_application, c.go_to_application ? 1 : 0);
    EXPECT_EQ(converter_->In_Boot_Loader(), !c.go_to_application);
    // Ties the row to the memory in both directions: an OK row needs the file's bytes in place,
    // and another row must not have them.
    EXPECT_EQ(Area_Holds(kFirmwareAddress, firmware_), c.rows.firmware == kRowOk);
    EXPECT_EQ(Area_Holds(kProjectAddress, project_), c.rows.project == kRowOk);
    // Holds for the failing cases too, so a read-back copy must be gone however the run ended.
    EXPECT_TRUE(Only_The_Files());
    EXPECT_EQ(converter_->Violations(), 0) << ::testing::PrintToString(converter_->Log());
  }
}

// A successful firmware-only run leaves the converter in its boot-loader, while a run that
// completes the project sends it to its application. A missing file of either sort also sends it
// there, and a missing firmware file leaves the project untried. The lower-case codes show that
// case does not matter.
INSTANTIATE_TEST_SUITE_P(
    Table, Outcome_Table_Test,
    ::testing::Values(
        Outcome_Case{"firmware_and_project_read_back",
                     {"FW", "FR", "PW", "PR"},
                     false,
                     false,
                     {kInitOk, kRowOk, kRowOk},
                     std::nullopt,
                     true},
        Outcome_Case{"firmware_only_stays_in_the_boot_loader",
                     {"FW", "FR", "NO", "NO"},
                     false,
                     false,
                     {kInitOk, kRowOk, kRowNotUsed},
                     std::nullopt,
                     false},
        Outcome_Case{"firmware_only_without_read_back",
                     {"fw", "no", "no", "no"},
                     false,
                     false,
                     {kInitOk, kRowOk, kRowNotUsed},
                     std::nullopt,
                     false},
        Outcome_Case{
            "project_only", {"NO", "NO", "PW", "PR"}, false, false, {kInitOk, kRowNotUsed, kRowOk}, std::nullopt, true},
        Outcome_Case{"firmware_file_missing_leaves_the_project",
                     {"FW", "FR", "PW", "PR"},
                     true,
                     false,
                     {kInitOk, kRowFileMissing, kRowWaiting},
                     Failure_Kind::kFileMissing,
                     true},
        Outcome_Case{"project_file_missing",
                     {"FW", "NO", "PW", "PR"},
                     false,
                     true,
                     {kInitOk, kRowOk, kRowFileMissing},
                     Failure_Kind::kFileMissing,
                     true}),
    [](const ::testing::TestParamInfo<Outcome_Case>& info) { return std::string(info.param.name); });

TEST_F(Auto_Sequence_Test, Shows_Every_Step_And_Writes_The_Firmware_Information) {
  const Auto_Result result = Run(Line("8", "FW", "FR", "PW", "PR"));
  ASSERT_EQ(Kind(result), std::nullopt) << Message(result);
  // Eight states, starting with the one before the converter answers. The vectors are compared
  // whole, so a state shown twice or in another order fails as well.
  const std::vector<Status_Rows> expected = {
      {kInitWaiting, kRowWaiting, kRowWaiting}, {kInitOk, kRowWaiting, kRowWaiting},
      {kInitOk, kRowWriting, kRowWaiting},      {kInitOk, kRowReading, kRowWaiting},
      {kInitOk, kRowOk, kRowWaiting},           {kInitOk, kRowOk, kRowWriting},
      {kInitOk, kRowOk, kRowReading},           {kInitOk, kRowOk, kRowOk}};
  EXPECT_EQ(shown_, expected);
  // Each byte is added as unsigned, because a plain char may be signed: 0xFF would then count as
  // -1 instead of 255.
  const std::uint32_t sum = std::accumulate(firmware_.begin(), firmware_.end(), std::uint32_t{0},
                                            [](std::uint32_t s, char c) { return s + static_cast<unsigned char>(c); });
  // Three words of four bytes each: start address, end address and byte sum. The end is the
  // address just after the last byte, here the start plus 1000.
  EXPECT_EQ(converter_->Memory(kFirmwareInfoAddress, 12),
            Little_Endian(kFirmwareAddress) + Little_Endian(kFirmwareAddress + 1000) + Little_Endian(sum));
}

TEST_F(Auto_Sequence_Test, A_Differing_Project_Read_Back_Stays_In_The_Boot_Loader) {
  // One address among the project's 4096 bytes answers differently on reading, so the writes go
  // through and the comparison fails.
  settings_.converter.readback_flips = {kProjectAddress + 100};
  const Auto_Result result = Run(Line("8", "FW", "FR", "PW", "PR"));
  // The firmware was finished before the project began, so its row keeps OK.
  EXPECT_EQ(result.rows, (Status_Rows{kInitOk, kRowOk, kRowReadBackError}));
  EXPECT_EQ(Kind(result), Failure_Kind::kReadBackDiffers);
  EXPECT_FALSE(result.went_to_application);
  // A copy that differs is removed as well, not kept for inspection.
  EXPECT_TRUE(Only_The_Files());
}

TEST_F(Auto_Sequence_Test, The_Read_Back_Is_Compared_With_What_Was_Sent_Not_With_The_File_Again) {
  // The firmware is read once, before its write starts; by the comparison
  // it is gone.
  on_status_ = [this](const Status_Rows& rows) {
    // The hook runs on the sequence's own thread, so the file is gone before the writing
    // continues.
    if (rows.firmware == kRowWriting) fs::remove(firmware_file_);
  };
  const Auto_Result result = Run(Line("8", "FW", "FR", "PW", "PR"));
  EXPECT_EQ(Kind(result), std::nullopt) << Message(result);
  EXPECT_EQ(result.rows, (Status_Rows{kInitOk, kRowOk, kRowOk}));
  EXPECT_TRUE(Area_Holds(kFirmwareAddress, firmware_));
  // With the firmware file deleted, the project file alone may remain.
  EXPECT_TRUE(Only_The_Files());
}

TEST_F(Auto_Sequence_Test, Refuses_Empty_And_Oversized_Files_Before_Sending) {
  struct Refusal {
    const char* codes[4];
    std::size_t firmware_size, project_size;
    Status_Rows rows;
    bool go_to_application;
  };
  // The oversized files are exactly as long as the distance from the start address to the area's
  // end, so a file of that length already counts as too large.
  const Refusal cases[] = {
      // A failed firmware sends the converter back and leaves the project.
      {{"FW", "FR", "PW", "PR"}, 0, 4096, {kInitOk, kRowError, kRowWaiting}, true},
      {{"FW", "NO", "NO", "NO"}, kFirmwareAreaEnd - kFirmwareAddress, 4096, {kInitOk, kRowError, kRowNotUsed}, true},
      // A failed project stays in the boot-loader, as a differing one does.
      {{"NO", "NO", "PW", "PR"}, 1000, 0, {kInitOk, kRowNotUsed, kRowError}, false},
      {{"NO", "NO", "PW", "NO"}, 1000, kProjectAreaEnd - kProjectAddress, {kInitOk, kRowNotUsed, kRowError}, false},
  };
  for (const Refusal& c : cases) {
    // Both files are rewritten for each case, so no size carries over from the one before.
    Write(firmware_file_, std::string(c.firmware_size, '\x33'));
    Write(project_file_, std::string(c.project_size, '\x44'));
    const Auto_Result result = Run(Line("8", c.codes[0], c.codes[1], c.codes[2], c.codes[3]));
    SCOPED_TRACE(::testing::Message() << c.firmware_size << " / " << c.project_size);
    EXPECT_EQ(result.rows, c.rows);
    EXPECT_EQ(Kind(result), Failure_Kind::kFileRefused);
    EXPECT_NE(Message(result).find("nothing was sent"), std::string::npos) << Message(result);
    EXPECT_EQ(result.went_to_application, c.go_to_application);
    // The init row is OK, so the converter was reached; the refusal must come between that and the
    // first write.
    EXPECT_EQ(converter_->Counts().write, 0u);
  }
}

TEST_F(Auto_Sequence_Test, A_File_That_Is_No_Regular_File_Is_Refused_Before_The_Port_Opens) {
  // Opening a FIFO for reading normally blocks until a writer comes, so the kind of file has to be
  // found out without opening it.
  const fs::path fifo = File("firmware.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The init row stays at waiting because the refusal comes before the port. An unusable project
  // file stops the firmware too, whose row is left waiting.
  const struct {
    std::string firmware, project;
    Status_Rows rows;
    const char* says;
  } cases[] = {
      {fifo.string(), project_file_, {kInitWaiting, kRowError, kRowWaiting}, "is a FIFO"},
      {dir_.string(), project_file_, {kInitWaiting, kRowError, kRowWaiting}, "is a folder"},
      {firmware_file_, "/dev/null", {kInitWaiting, kRowWaiting, kRowError}, "is a device"},
  };
  for (const auto& c : cases) {
    firmware_file_ = c.firmware;
    project_file_ = c.project;
    const Auto_Result result = Run(Line("8", "FW", "FR", "PW", "PR"));
    EXPECT_EQ(Kind(result), Failure_Kind::kFileRefused);
    EXPECT_NE(Message(result).find(c.says), std::string::npos) << Message(result);
    EXPECT_EQ(result.rows, c.rows);
    // The counter runs on over the three cases, so one port made in an earlier case would show
    // here too.
    EXPECT_EQ(ports_made_, 0) << "the converter must not be touched";
  }
}

TEST_F(Auto_Sequence_Test, A_Silent_Converter_Ends_The_Write_After_Max_Tries) {
  // The first block is acknowledged, none after it.
  Drop(sim::Request_Kind::Write, 2, 0);
  const Auto_Result result = Run(Line("8", "FW", "FR", "PW", "PR"), 4);
  // The project is not tried after a failed firmware, so its row stays at waiting.
  EXPECT_EQ(result.rows, (Status_Rows{kInitOk, kRowError, kRowWaiting}));
  EXPECT_EQ(Kind(result), Failure_Kind::kTransfer);
  EXPECT_NE(Message(result).find("4 times"), std::string::npos) << Message(result);
  // The acknowledged first block counts once and the second is sent four times, which is the limit
  // given to Run: five writes.
  EXPECT_EQ(converter_->Counts().write, 1u + 4u);
  // Even after the converter stopped acknowledging writes, it is sent to its application once.
  EXPECT_EQ(converter_->Counts().go_to_application, 1);
}

TEST_F(Auto_Sequence_Test, Lost_Replies_Are_Tried_Again) {
  // The second firmware block's acknowledgement and the first read-back
  // block's data are lost once each.
  Drop(sim::Request_Kind::Write, 2, 1);
  // Read 1 is the protection word, so read 2 is the first block of the read-back.
  Drop(sim::Request_Kind::Read, 2, 1);
  for (const Interface_Kind kind : All_Interface_Kinds()) {
    interface_ = kind;
    SCOPED_TRACE(testing::Test_Name(kind));
    // A limit of three tries leaves room for the single loss of each kind.
    const Auto_Result result = Run(Line("8", "FW", "FR", "NO", "NO"), 3);
    EXPECT_EQ(Kind(result), std::nullopt) << Message(result);
    EXPECT_EQ(result.rows, (Status_Rows{kInitOk, kRowOk, kRowNotUsed}));
    EXPECT_TRUE(Area_Holds(kFirmwareAddress, firmware_));
    // 16 blocks of 1000 bytes and the information; the protection read and
    // 16 read-back blocks; one try again each.
    EXPECT_EQ(converter_->Counts().write, 16u + 1u + 1u);
    EXPECT_EQ(converter_->Counts().read, 1u + 16u + 1u);
  }
}

// A single request is asked again as a block is: a spoilt reply to the
// protection read and a lost acknowledgement of the firmware information
// end nothing.
TEST_F(Auto_Sequence_Test, A_Lost_Reply_To_A_Single_Request_Is_Asked_Again) {
  settings_.converter.corruptions = {{sim::Request_Kind::Read, 1, 1}};
  // 1000 bytes of firmware are 16 blocks: the information is write 17.
  Drop(sim::Request_Kind::Write, 17, 1);
  for (const Interface_Kind kind : All_Interface_Kinds()) {
    interface_ = kind;
    SCOPED_TRACE(testing::Test_Name(kind));
    const Auto_Result result = Run(Line("8", "FW", "NO", "PW", "NO"), 3);
    EXPECT_EQ(Kind(result), std::nullopt) << Message(result);
    EXPECT_EQ(result.rows, (Status_Rows{kInitOk, kRowOk, kRowOk}));
    // The protection word is asked for twice. Neither file is read back here, so there are no
    // other reads.
    EXPECT_EQ(converter_->Counts().read, 2u);
    // Sixteen firmware blocks, the information sent twice, and 65 writes for the project make 83.
    EXPECT_EQ(converter_->Counts().write, 16u + 2u + 65u);
    EXPECT_TRUE(result.went_to_application);
  }
}

// No converter answered: a row that was not to be used stays so; the
// failure's message says what happened.
TEST_F(Auto_Sequence_Test, Not_Found_Leaves_An_Unused_Row_As_Not_Used) {
  settings_.converter_present = false;
  const Auto_Result result = Run(Line("8", "NO", "NO", "PW", "PR"));
  EXPECT_EQ(Kind(result), Failure_Kind::kNotFound);
  // A requested row takes its protection code even though no converter was found, while the unused
  // firmware row is left alone.
  EXPECT_EQ(result.rows, (Status_Rows{kInitNotFound, kRowNotUsed, kRowProjectProtection}));
}

// A run that ends while the converter is being found or its protection word checked. `found` is
// the expected bit-rate index, with -1 when none was found.
struct Entry_Case {
  const char* name;
  const char* baud;
  bool present;
  std::uint32_t converter_rate;
  std::uint32_t protection;
  Status_Rows rows;
  Failure_Kind outcome;
  std::int32_t found;
};

void PrintTo(const Entry_Case& c, std::ostream* os) { *os << c.name; }

class Entry_Test : public Auto_Sequence_Test, public ::testing::WithParamInterface<Entry_Case> {};

TEST_P(Entry_Test, Ends_Before_Any_Transfer) {
  const Entry_Case& c = GetParam();
  settings_.converter_present = c.present;
  settings_.converter.application_rate = c.converter_rate;
  settings_.converter.protection_word = c.protection;
  // Both files are requested in each case, so neither row may end as not used.
  const Auto_Result result = Run(Line(c.baud, "FW", "FR", "PW", "PR"));
  EXPECT_EQ(result.rows, c.rows);
  EXPECT_EQ(Kind(result), c.outcome);
  EXPECT_EQ(result.found_index, c.found);
  EXPECT_FALSE(result.went_to_application);
  // The firmware would be written first, so an area still erased over its length shows that no
  // transfer began.
  EXPECT_TRUE(Area_Erased(kFirmwareAddress, 1000));
}

constexpr Status_Rows kNotFoundRows{kInitNotFound, kRowFirmwareProtection, kRowProjectProtection};
constexpr Status_Rows kProtectionRows{kInitProtection, kRowFirmwareProtection, kRowProjectProtection};

// Index 8 stands for 250000 bit/s, so a converter at 500000 is not found with it. The two refused
// words come from a converter that did answer, which is why those cases still report index 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, Entry_Test,
    ::testing::Values(
        Entry_Case{"absent_converter", "8", false, 250000, 0x48, kNotFoundRows, Failure_Kind::kNotFound, -1},
        Entry_Case{"other_bit_rate", "8", true, 500000, 0x48, kNotFoundRows, Failure_Kind::kNotFound, -1},
        // One try at 250000 bit/s, which never counts as found.
        Entry_Case{"index_no_integer", "COM", true, 250000, 0x48, kNotFoundRows, Failure_Kind::kNotFound, -1},
        Entry_Case{"protection_rejected", "8", true, 250000, 0x1234, kProtectionRows, Failure_Kind::kProtection, 8},
        Entry_Case{"protection_erased", "8", true, 250000, 0xFFFFFFFF, kProtectionRows, Failure_Kind::kProtection, 8}),
    [](const ::testing::TestParamInfo<Entry_Case>& info) { return std::string(info.param.name); });

TEST_F(Auto_Sequence_Test, A_Search_Finds_The_Converter_And_A_Zero_Word_Is_Accepted) {
  // Index 7 stands for 125000 bit/s. The run is given index 0, so it has to find this rate by
  // searching.
  settings_.converter.application_rate = 125000;
  settings_.converter.protection_word = 0;
  for (const Interface_Kind kind : All_Interface_Kinds()) {
    interface_ = kind;
    SCOPED_TRACE(testing::Test_Name(kind));
    const Auto_Result result = Run(Line("0", "NO", "NO", "PW", "NO"));
    EXPECT_EQ(result.found_index, 7);
    EXPECT_EQ(Kind(result), std::nullopt) << Message(result);
    EXPECT_EQ(result.rows, (Status_Rows{kInitOk, kRowNotUsed, kRowOk}));
    EXPECT_TRUE(result.went_to_application);
    // slcan passes 62500 over, saying so once.
    const auto skipped = std::count_if(searched_.begin(), searched_.end(),
                                       [](const Search_Event& e) { return e.kind == Search_Event::Kind::kSkipped; });
    // The search meets 62500 before it reaches 125000, so on slcan one skip is recorded ahead of
    // the find.
    EXPECT_EQ(skipped, kind == Interface_Kind::kSlcan ? 1 : 0);
  }
}

TEST_F(Auto_Sequence_Test, Slcan_Refuses_62500_Before_The_Port_Opens) {
  interface_ = Interface_Kind::kSlcan;
  // Index 5 stands for 62500 bit/s. A search passes this rate over on slcan, but asking for it
  // outright is a failure.
  const Auto_Result result = Run(Line("5", "FW", "FR", "PW", "PR"));
  EXPECT_EQ(Kind(result), Failure_Kind::kBitRateRefused);
  EXPECT_NE(Message(result).find("62500"), std::string::npos) << Message(result);
  EXPECT_NE(Message(result).find("slcan"), std::string::npos) << Message(result);
  // A refused bit rate is no fault of either file, so the rows keep their starting state and the
  // message alone explains the end.
  EXPECT_EQ(result.rows, (Status_Rows{kInitWaiting, kRowWaiting, kRowWaiting}));
  EXPECT_EQ(ports_made_, 0);
}

TEST_F(Auto_Sequence_Test, A_Port_That_Does_Not_Open_Says_Why_And_Stops) {
  refuse_open_ = ENOENT;
  const Auto_Result result = Run(Line("8", "FW", "FR", "PW", "PR"));
  EXPECT_EQ(Kind(result), Failure_Kind::kPort);
  EXPECT_EQ(Message(result), "/dev/ttyUSB0: no such device");
  // The starting rows are shown once and no change follows: a port failure is told by its message,
  // not by a row.
  EXPECT_EQ(shown_, (std::vector<Status_Rows>{{kInitWaiting, kRowWaiting, kRowWaiting}}));
}

TEST_F(Auto_Sequence_Test, An_Empty_Port_Is_No_Port_Chosen) {
  std::vector<std::string> line = Line("8", "FW", "FR", "PW", "PR");
  // The port is the line's first argument; emptying it keeps the others in their places.
  line[0].clear();
  const Auto_Result result = Run(line);
  EXPECT_EQ(Kind(result), Failure_Kind::kPort);
  EXPECT_NE(Message(result).find("no port chosen"), std::string::npos) << Message(result);
  EXPECT_EQ(ports_made_, 0);
}

// The window is closed, or Ctrl-C pressed, the moment the sequence starts:
// the stop holds, and the converter hears nothing.
TEST_F(Auto_Sequence_Test, A_Stop_Before_The_Port_Opens_Ends_The_Run) {
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "abort" : "stop");
    // The first status is shown before the port is opened, so the request arrives at the earliest
    // moment a caller can make it. running_ is already set by then.
    on_status_ = [this, abort](const Status_Rows&) {
      if (abort) {
        running_->Abort();
      } else {
        running_->Request_Stop();
      }
    };
    const Auto_Result result = Run(Line("8", "FW", "FR", "PW", "PR"));
    // Both ways of stopping end in the same failure kind.
    EXPECT_EQ(Kind(result), Failure_Kind::kStopped);
    // No boot entry was counted, so the stop took effect before the converter was addressed, not
    // merely before the first write.
    EXPECT_EQ(converter_->Counts().boot_entries, 0);
    EXPECT_EQ(converter_->Counts().write, 0u);
  }
}

TEST_F(Auto_Sequence_Test, Nothing_Requested_Touches_Nothing) {
  // The read-back codes request nothing by themselves: without "FW" or "PW" there is no data sent
  // to compare with, and the run ends before a port is made.
  const Auto_Result result = Run(Line("8", "NO", "FR", "NO", "PR"));
  EXPECT_EQ(Kind(result), Failure_Kind::kNothingRequested);
  EXPECT_EQ(ports_made_, 0);
}

}  // namespace
}  // namespace busflash
