// The automatic sequence against the converter model behind a fake port, in
// virtual time: the outcome table, the mended faults and the read-back files.
#include "busflash/auto/auto_sequence.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <vector>

#include "busflash/boot/boot_protocol.h"
#include "common/serial/testing/fake_port.h"
#include "converter_model.h"

namespace busflash {
namespace {

namespace fs = std::filesystem;
using common::serial::testing::Fake_Port;
using common::serial::testing::Virtual_Clock;

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

std::uint32_t Little_Endian_At(const std::vector<std::uint8_t>& memory, std::uint32_t address) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | memory[address + static_cast<std::uint32_t>(i)];
  return value;
}

class Auto_Sequence_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("auto_sequence_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    firmware_file_ = (folder_ / "sim52830.sim").string();
    project_file_ = (folder_ / "bank1.bin").string();
    firmware_ = Pattern(1000, 0x11);
    project_ = Pattern(4096, 0x5A);
    Write(firmware_file_, firmware_);
    Write(project_file_, project_);
    model_->Set_Protection_Word(0x48);
  }
  void TearDown() override { fs::remove_all(folder_); }

  static void Write(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  Auto_Result Run(std::vector<std::string> arguments, int max_tries = 0) {
    Auto_Setup setup;
    setup.clock = &clock_;
    setup.max_tries = max_tries;
    setup.port_factory = [this] {
      auto port = std::make_unique<Fake_Port>(clock_);
      model_->Attach(*port);
      return port;
    };
    sequence_ = std::make_unique<Auto_Sequence>(Read_Command_Line(arguments), std::move(setup));
    sequence_->On_Status([this](const Status_Rows& rows) {
      shown_.push_back(rows);
      last_rows_ = rows;
    });
    sequence_->On_Progress([this](int position) {
      if (corrupt_before_project_read_back_ && position == 0 && last_rows_.project == kRowWriting) {
        // The worker is idle here: the write has ended, the read-back not begun.
        model_->memory[kProjectAddress + 100] ^= 0xFF;
      }
    });
    return sequence_->Run_Auto_Sequence();
  }

  std::vector<std::string> Line(const char* baud, const char* c1, const char* c2, const char* c3, const char* c4) {
    return {"ttyUSB0", baud, c1, c2, c3, c4, firmware_file_, project_file_};
  }

  bool Area_Holds(std::uint32_t address, const std::vector<std::uint8_t>& bytes) const {
    return std::equal(bytes.begin(), bytes.end(), model_->memory.begin() + address);
  }

  bool Area_Erased(std::uint32_t address, std::size_t size) const {
    return std::all_of(model_->memory.begin() + address, model_->memory.begin() + address + size,
                       [](std::uint8_t b) { return b == 0xFF; });
  }

  std::vector<fs::path> Read_Back_Files() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.path().extension() == ".b79") found.push_back(entry.path());
    }
    return found;
  }

  Virtual_Clock clock_;
  std::unique_ptr<fixtures::Converter_Model> model_ = std::make_unique<fixtures::Converter_Model>();
  fs::path folder_;
  std::string firmware_file_;
  std::string project_file_;
  std::vector<std::uint8_t> firmware_;
  std::vector<std::uint8_t> project_;
  std::unique_ptr<Auto_Sequence> sequence_;
  std::vector<Status_Rows> shown_;
  Status_Rows last_rows_;
  bool corrupt_before_project_read_back_ = false;
};

struct Outcome_Case {
  const char* name;
  const char* codes[4];
  bool remove_firmware;
  bool remove_project;
  Status_Rows rows;
  Auto_Outcome outcome;
  bool go_to_application;
};

void PrintTo(const Outcome_Case& c, std::ostream* os) { *os << c.name; }

class Outcome_Table_Test : public Auto_Sequence_Test, public ::testing::WithParamInterface<Outcome_Case> {};

TEST_P(Outcome_Table_Test, Ends_With_The_Rows_And_Go_To_Application_Of_The_Table) {
  const Outcome_Case& c = GetParam();
  if (c.remove_firmware) fs::remove(firmware_file_);
  if (c.remove_project) fs::remove(project_file_);
  const Auto_Result result = Run(Line("8", c.codes[0], c.codes[1], c.codes[2], c.codes[3]));

  EXPECT_EQ(result.rows, c.rows);
  EXPECT_EQ(result.outcome, c.outcome) << result.message;
  EXPECT_EQ(result.found_index, 8);
  EXPECT_EQ(result.went_to_application, c.go_to_application);
  EXPECT_EQ(model_->Go_To_Application_Count(), c.go_to_application ? 1 : 0);
  EXPECT_EQ(model_->In_Boot_Loader(), !c.go_to_application);
  EXPECT_EQ(Area_Holds(kFirmwareAddress, firmware_), c.rows.firmware == kRowOk);
  EXPECT_EQ(Area_Holds(kProjectAddress, project_), c.rows.project == kRowOk);
  EXPECT_TRUE(Read_Back_Files().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Outcome_Table_Test,
    ::testing::Values(
        Outcome_Case{"firmware_and_project_read_back", {"FW", "FR", "PW", "PR"}, false, false, {1, 2, 2},
                     Auto_Outcome::kSuccess, true},
        Outcome_Case{"firmware_only_stays_in_the_boot_loader", {"FW", "FR", "NO", "NO"}, false, false, {1, 2, 0},
                     Auto_Outcome::kSuccess, false},
        Outcome_Case{"firmware_only_without_read_back", {"fw", "no", "no", "no"}, false, false, {1, 2, 0},
                     Auto_Outcome::kSuccess, false},
        Outcome_Case{"project_only", {"NO", "NO", "PW", "PR"}, false, false, {1, 0, 2}, Auto_Outcome::kSuccess, true},
        Outcome_Case{"firmware_file_missing_leaves_the_project", {"FW", "FR", "PW", "PR"}, true, false, {1, 7, 1},
                     Auto_Outcome::kFileMissing, true},
        Outcome_Case{"project_file_missing", {"FW", "NO", "PW", "PR"}, false, true, {1, 2, 7},
                     Auto_Outcome::kFileMissing, true}),
    [](const ::testing::TestParamInfo<Outcome_Case>& info) { return std::string(info.param.name); });

TEST_F(Auto_Sequence_Test, Shows_Every_Step_And_Writes_The_Firmware_Information) {
  const Auto_Result result = Run(Line("8", "FW", "FR", "PW", "PR"));
  ASSERT_EQ(result.outcome, Auto_Outcome::kSuccess) << result.message;
  const std::vector<Status_Rows> expected = {{0, 1, 1}, {1, 1, 1}, {1, 3, 1}, {1, 4, 1}, {1, 2, 1},
                                             {1, 2, 3}, {1, 2, 4}, {1, 2, 2}};
  EXPECT_EQ(shown_, expected);

  EXPECT_EQ(Little_Endian_At(model_->memory, kFirmwareInfoAddress), kFirmwareAddress);
  EXPECT_EQ(Little_Endian_At(model_->memory, kFirmwareInfoAddress + 4), kFirmwareAddress + firmware_.size());
  EXPECT_EQ(Little_Endian_At(model_->memory, kFirmwareInfoAddress + 8),
            std::accumulate(firmware_.begin(), firmware_.end(), std::uint32_t{0}));
}

TEST_F(Auto_Sequence_Test, A_Differing_Project_Read_Back_Stays_In_The_Boot_Loader) {
  corrupt_before_project_read_back_ = true;
  const Auto_Result result = Run(Line("8", "FW", "FR", "PW", "PR"));
  EXPECT_EQ(result.rows, (Status_Rows{1, 2, 6}));
  EXPECT_EQ(result.outcome, Auto_Outcome::kReadBackMismatch);
  EXPECT_FALSE(result.went_to_application);
  EXPECT_TRUE(Read_Back_Files().empty());
}

TEST_F(Auto_Sequence_Test, Refuses_Empty_And_Oversized_Files_Before_Sending) {
  struct Refusal {
    const char* codes[4];
    std::size_t firmware_size, project_size;
    Status_Rows rows;
    bool go_to_application;
  };
  const Refusal cases[] = {
      // A failed firmware sends the converter back and leaves the project.
      {{"FW", "FR", "PW", "PR"}, 0, 4096, {1, 5, 1}, true},
      {{"FW", "NO", "NO", "NO"}, kFirmwareAreaEnd - kFirmwareAddress, 4096, {1, 5, 0}, true},
      // A failed project stays in the boot-loader, as a differing one does.
      {{"NO", "NO", "PW", "PR"}, 1000, 0, {1, 0, 5}, false},
      {{"NO", "NO", "PW", "NO"}, 1000, kProjectAreaEnd - kProjectAddress, {1, 0, 5}, false},
  };
  for (const Refusal& c : cases) {
    model_ = std::make_unique<fixtures::Converter_Model>();
    model_->Set_Protection_Word(0x48);
    Write(firmware_file_, std::vector<std::uint8_t>(c.firmware_size, 0x33));
    Write(project_file_, std::vector<std::uint8_t>(c.project_size, 0x44));
    const Auto_Result result = Run(Line("8", c.codes[0], c.codes[1], c.codes[2], c.codes[3]));
    SCOPED_TRACE(::testing::Message() << c.firmware_size << " / " << c.project_size);
    EXPECT_EQ(result.rows, c.rows);
    EXPECT_EQ(result.outcome, Auto_Outcome::kTransferError);
    EXPECT_NE(result.message.find("nothing was sent"), std::string::npos) << result.message;
    EXPECT_EQ(result.went_to_application, c.go_to_application);
    // Identify, protection read and at most the go-to-application: no write.
    for (const std::string& message : model_->Messages()) EXPECT_NE(message.substr(8, 2), "02") << message;
    EXPECT_TRUE(Area_Erased(kFirmwareAddress, 4096));
    EXPECT_TRUE(Area_Erased(kProjectAddress, 4096));
  }
}

TEST_F(Auto_Sequence_Test, A_Silent_Converter_Ends_The_Write_After_Max_Tries) {
  // Message 0 is the identify request, 1 the protection read, 2 the first block.
  model_->silent_from = 3;
  const Auto_Result result = Run(Line("8", "FW", "FR", "PW", "PR"), 4);
  EXPECT_EQ(result.rows, (Status_Rows{1, 5, 1}));
  EXPECT_EQ(result.outcome, Auto_Outcome::kTransferError);
  EXPECT_NE(result.message.find("4 times"), std::string::npos) << result.message;
  EXPECT_EQ(model_->Messages().size(), 3u + 4u + 1u);  // four tries of block 2, then go-to-application
  EXPECT_EQ(model_->Go_To_Application_Count(), 1);
}

TEST_F(Auto_Sequence_Test, Lost_Replies_Are_Tried_Again) {
  // The second firmware block's acknowledgement and the first read-back
  // block's data are lost once each.
  model_->drop_replies = {3, 2 + 16 + 1 + 0 + 1};
  const Auto_Result result = Run(Line("8", "FW", "FR", "NO", "NO"), 3);
  EXPECT_EQ(result.outcome, Auto_Outcome::kSuccess) << result.message;
  EXPECT_EQ(result.rows, (Status_Rows{1, 2, 0}));
  EXPECT_TRUE(Area_Holds(kFirmwareAddress, firmware_));
  // Identify, protection, 16 blocks of 1000 bytes, the information, 16
  // read-back blocks, and the two tries again.
  EXPECT_EQ(model_->Messages().size(), 1u + 1u + 16u + 1u + 16u + 2u);
}

struct Entry_Case {
  const char* name;
  const char* baud;
  std::uint32_t converter_rate;  // 0: no converter
  std::uint32_t protection;
  Status_Rows rows;
  Auto_Outcome outcome;
  std::int32_t found;
};

void PrintTo(const Entry_Case& c, std::ostream* os) { *os << c.name; }

class Entry_Test : public Auto_Sequence_Test, public ::testing::WithParamInterface<Entry_Case> {};

TEST_P(Entry_Test, Ends_Before_Any_Transfer) {
  const Entry_Case& c = GetParam();
  model_->application_bit_rate = c.converter_rate;
  model_->Set_Protection_Word(c.protection);
  const Auto_Result result = Run(Line(c.baud, "FW", "FR", "PW", "PR"));
  EXPECT_EQ(result.rows, c.rows);
  EXPECT_EQ(result.outcome, c.outcome);
  EXPECT_EQ(result.found_index, c.found);
  EXPECT_FALSE(result.went_to_application);
  EXPECT_TRUE(Area_Erased(kFirmwareAddress, 1000));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Entry_Test,
    ::testing::Values(
        Entry_Case{"absent_converter", "8", 0, 0x48, {2, 8, 9}, Auto_Outcome::kNotFound, -1},
        Entry_Case{"other_bit_rate", "8", 500000, 0x48, {2, 8, 9}, Auto_Outcome::kNotFound, -1},
        // One try at 250000 bit/s, which never counts as found.
        Entry_Case{"index_no_integer", "COM", 250000, 0x48, {2, 8, 9}, Auto_Outcome::kNotFound, -1},
        Entry_Case{"protection_rejected", "8", 250000, 0x1234, {3, 8, 9}, Auto_Outcome::kProtectionRejected, 8},
        Entry_Case{"protection_erased", "8", 250000, 0xFFFFFFFF, {3, 8, 9}, Auto_Outcome::kProtectionRejected, 8}),
    [](const ::testing::TestParamInfo<Entry_Case>& info) { return std::string(info.param.name); });

TEST_F(Auto_Sequence_Test, A_Search_Finds_The_Converter_And_A_Zero_Word_Is_Accepted) {
  model_->application_bit_rate = 125000;
  model_->Set_Protection_Word(0);
  const Auto_Result result = Run(Line("0", "NO", "NO", "PW", "NO"));
  EXPECT_EQ(result.found_index, 7);
  EXPECT_EQ(result.outcome, Auto_Outcome::kSuccess) << result.message;
  EXPECT_EQ(result.rows, (Status_Rows{1, 0, 2}));
  EXPECT_TRUE(result.went_to_application);
}

TEST_F(Auto_Sequence_Test, A_Port_That_Does_Not_Open_Says_Why_And_Stops) {
  Auto_Setup setup;
  setup.clock = &clock_;
  setup.port_factory = [this] {
    auto port = std::make_unique<Fake_Port>(clock_);
    port->Refuse_Open(ENOENT);
    return port;
  };
  Auto_Sequence sequence(Read_Command_Line(Line("8", "FW", "FR", "PW", "PR")), std::move(setup));
  std::vector<Status_Rows> shown;
  sequence.On_Status([&shown](const Status_Rows& rows) { shown.push_back(rows); });
  const Auto_Result result = sequence.Run_Auto_Sequence();
  EXPECT_EQ(result.outcome, Auto_Outcome::kPortError);
  EXPECT_EQ(result.message, "/dev/ttyUSB0: no such device");
  EXPECT_EQ(shown, (std::vector<Status_Rows>{{0, 1, 1}}));
}

TEST_F(Auto_Sequence_Test, Nothing_Requested_Touches_Nothing) {
  bool opened = false;
  Auto_Setup setup;
  setup.port_factory = [&opened]() -> std::unique_ptr<common::serial::Serial_Port> {
    opened = true;
    return nullptr;
  };
  Auto_Sequence sequence(Read_Command_Line(Line("8", "NO", "FR", "NO", "PR")), std::move(setup));
  EXPECT_EQ(sequence.Run_Auto_Sequence().outcome, Auto_Outcome::kNothingRequested);
  EXPECT_FALSE(opened);
  EXPECT_EQ(sequence.Worker(), nullptr);
}

}  // namespace
}  // namespace busflash
