/*
 * Drives TUSB_CAN from end to end, from the text lines it writes to the serial port down to the
 * bytes that land in the converter's memory. A test sets switches on the model, connects, enters
 * the boot-loader, starts one operation, waits until the worker is idle and then compares the
 * worker's public fields with what the model recorded. The model numbers the messages it receives
 * from 0, and the identify message of the boot entry takes number 0, so the first block of a
 * transfer is message 1. Starts return before the transfer is done, so results are read after
 * Wait_Idle.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "busflash/boot/boot_protocol.h"
#include "busflash/boot/compare_files.h"
#include "busflash/boot/usb_can.h"
#include "common/serial/testing/fake_port.h"
#include "converter_model.h"

using namespace busflash;
using namespace std::chrono_literals;
using common::serial::testing::Fake_Port;
using common::serial::testing::Virtual_Clock;
namespace fs = std::filesystem;

namespace {

// Guards against a hang only; on the virtual clock every operation here
// ends in well under a second.
constexpr auto kHangGuard = std::chrono::milliseconds(20000);

// A file that cannot be opened reads as an empty string, so a missing copy shows up as a size or
// content mismatch and not as an error of its own.
std::string Read_File(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The worker on a fake port with a converter model behind it; the pauses
// are the real ones on a virtual clock.
class Worker : public testing::Test {
 protected:
  // The process id keeps parallel runs apart. In a parameterised test the name holds a slash, as
  // in "Name/0", so the path gains a level and create_directories is needed to make both folders.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("usb_can_" + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // The worker goes first, while the model and the clock still exist and before its files are
  // removed. This also ends a transfer that a test left retrying.
  void TearDown() override {
    can_.reset();
    fs::remove_all(dir_);
  }

  // The factory hands the port to the worker and keeps a raw pointer for the test. fail_open_ and
  // the model's application rate must be set before this call. The wait also returns true when the
  // open was refused, so it means that the attempt is over, not that the port works. A failed
  // ASSERT here leaves only this function; the test body goes on.
  void Connect() {
    Link_Setup setup;
    setup.port_factory = [this] {
      auto port = std::make_unique<Fake_Port>(clock_);
      port_ = port.get();
      model_.Attach(*port);
      if (fail_open_ != 0) port->Refuse_Open(fail_open_);
      return port;
    };
    setup.clock = &clock_;
    can_ = std::make_unique<TUSB_CAN>("ttyUSB0", setup);
    can_->Start();
    ASSERT_TRUE(can_->Wait_Port_Opened(kHangGuard));
  }

  // Index 8 has to match the rate the model starts with, so tests that use this helper leave
  // application_bit_rate alone. The identify message is answered here, which is why tests silence
  // the model only afterwards.
  void Connect_And_Boot() {
    Connect();
    const common::Result<std::int32_t> found = can_->Enter_Boot(8);
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(*found, 8);
  }

  fs::path Make_File(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  // The values run 3, 10, 17 and so on, modulo 256, and repeat after 256 bytes. Neighbouring
  // 64-byte blocks therefore differ (block 0 starts with 3, block 1 with 451 - 256 = 195), so a
  // block written to the wrong place or sent twice in a row is noticed.
  static std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 3);
    return s;
  }

  // Copies straight from the model's memory with no range check; address + n must stay inside it.
  std::string Memory(std::uint32_t address, std::size_t n) const {
    return std::string(model_.memory.begin() + address, model_.memory.begin() + address + n);
  }

  void Wait_Idle() { ASSERT_TRUE(can_->Wait_Idle(kHangGuard)); }

  fs::path dir_;
  Virtual_Clock clock_;
  fixtures::Converter_Model model_;
  // Not owned: the port was moved out through the factory. It is null until Connect has run and
  // must not be used once can_ is reset.
  Fake_Port* port_ = nullptr;
  // An errno value with which the next open is refused; 0 lets it succeed.
  int fail_open_ = 0;
  std::unique_ptr<TUSB_CAN> can_;
};

// Cuts the two-character line end from each write, which relies on the worker sending one whole
// line per write.
std::vector<std::string> Lines(const std::vector<std::string>& writes) {
  std::vector<std::string> lines;
  for (const std::string& w : writes) lines.push_back(w.substr(0, w.size() - 2));
  return lines;
}

// Index 1 stands for 250000 bit/s, which is 0003D090 in the rate line. Since the index is known,
// one attempt is made: set-up, frames at the application's rate, then the switch to the
// boot-loader's rate and the identify message.
TEST_F(Worker, EnterBootAtAKnownRateSendsTheSetUpAndOneAttempt) {
  model_.application_bit_rate = 250000;
  Connect();
  // Forgets what was recorded during the open, so that the list below starts with the first line
  // of Enter_Boot.
  port_->Clear_Events();
  const auto start = clock_.Now();
  const common::Result<std::int32_t> found = can_->Enter_Boot(1);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, 1);
  // A frame line is 12 characters of "SEND_PACKET=", 8 of identifier, 16 of data and 2 of length,
  // 38 in all. Cutting Frame_Line there drops its line end, to match what Lines returns.
  const std::vector<std::string> expected = {
      "DISABLE BIN MODE",
      "DISABLE INFO MESSAGE",
      "BAUDRATE_CAN=0003D090",
      "ENABLE CAN RXTX",
      Map_29_Line(),
      Map_11_Line(),
      "SEND_PACKET=2FFFFFFF000000000000000008",
      "SEND_PACKET=2FFFFFFF000000000000000008",
      "SEND_PACKET=2FFFFFFF000000000000000008",
      "SEND_PACKET=220559FF424F4F54424F4F5408",
      "BAUDRATE_CAN=000F4240",
      Frame_Line(0x22055000, Frame_Data_Of_Text("00000000")).substr(0, 38),
      Frame_Line(0x22055008, Frame_Data_Of_Text("50000000")).substr(0, 38),
      Frame_Line(0x220559FE, Frame_Data_Of_Text("01400000")).substr(0, 38),
  };
  EXPECT_EQ(Lines(port_->Writes()), expected);
  EXPECT_TRUE(model_.In_Boot_Loader());
  // Six lines, four frames, 1 s, 100 ms + 3 s, the identify message (30 ms).
  EXPECT_GE(clock_.Now() - start, 60ms + 40ms + 1000ms + 3100ms + 30ms);
}

// The converter does enter its boot-loader once, yet the result is still -1, so a caller cannot
// take an unreadable index for a rate that was found.
TEST_F(Worker, EnterBootWithUnreadableIndexTriesOnceAndNeverReportsSuccess) {
  model_.application_bit_rate = 250000;
  Connect();
  const common::Result<std::int32_t> found = can_->Enter_Boot(-1);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, -1);
  EXPECT_EQ(model_.Boot_Entries(), 1);
  // The third line of the set-up sequence; it carries 250000 as for a known index.
  EXPECT_EQ(Lines(port_->Writes())[2], "BAUDRATE_CAN=0003D090");
}

// No answer is a valid result holding -1, not an error. Errors are kept for the port itself, so
// callers have to check both ok() and the value.
TEST_F(Worker, EnterBootWithoutAnswerReturnsMinusOne) {
  model_.application_bit_rate = 125000;
  Connect();
  const common::Result<std::int32_t> found = can_->Enter_Boot(9);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, -1);
  EXPECT_EQ(model_.Boot_Entries(), 0);
}

// Index 0 asks for a search. 62500 is 0000F424 and belongs to index 5, so indices 3 and 4 (20000
// and 50000) are tried in vain first.
TEST_F(Worker, SearchReturnsTheFirstIndexThatAnswers) {
  model_.application_bit_rate = 62500;
  Connect();
  port_->Clear_Events();
  const common::Result<std::int32_t> found = can_->Enter_Boot(0);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, 5);
  std::vector<std::string> rates;
  for (const std::string& line : Lines(port_->Writes())) {
    // The prefix is 13 characters long; rfind with position 0 accepts it only at the start of the
    // line.
    if (line.rfind("BAUDRATE_CAN=", 0) == 0) rates.push_back(line.substr(13));
  }
  // The set-up's 250000, then index 3, 4 and 5, each followed by the switch
  // to the boot-loader's rate.
  const std::vector<std::string> expected = {"0003D090", "00004E20", "000F4240", "0000C350",
                                             "000F4240", "0000F424", "000F4240"};
  EXPECT_EQ(rates, expected);
}

// A rate of 0 matches none that the search tries, so it runs to its end. One boot frame goes out
// per rate tried, which makes the frames a count of the attempts.
TEST_F(Worker, SearchWithoutConverterTriesNineRates) {
  model_.application_bit_rate = 0;
  Connect();
  const common::Result<std::int32_t> found = can_->Enter_Boot(0);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, -1);
  int boot_frames = 0;
  for (const std::string& line : Lines(port_->Writes())) boot_frames += line.find("220559FF424F4F54") != std::string::npos;
  EXPECT_EQ(boot_frames, 9);
}

// The cause of the refused open is kept in Open_Error, while the later write reports 9 (EBADF on
// Linux). Whoever wants to show why the port is missing has to read Open_Error.
TEST_F(Worker, EnterBootOnAPortThatDidNotOpenIsThePortsError) {
  fail_open_ = ENOENT;
  Connect();
  EXPECT_EQ(can_->Port_Open.load(), 0u);
  EXPECT_EQ(can_->Open_Error().error_number, ENOENT);
  const common::Result<std::int32_t> found = can_->Enter_Boot(0);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().message, "Write error (Error: 9) ");
}

// The rate line has to come first, because the request must reach the converter at the rate its
// boot-loader listens on. The other three lines carry the request.
TEST_F(Worker, GoToApplicationSwitchesToTheBootLoaderRateAndSendsTheRequest) {
  Connect_And_Boot();
  port_->Clear_Events();
  ASSERT_TRUE(can_->Go_To_Application().ok());
  const auto lines = Lines(port_->Writes());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "BAUDRATE_CAN=000F4240");
  EXPECT_EQ(model_.Go_To_Application_Count(), 1);
  EXPECT_FALSE(model_.In_Boot_Loader());
}

// The expected number of blocks is size / 64 + 1 in integer division: 100 gives 2, and 128 gives
// 3, not 2.
struct Size_Case {
  std::size_t size;
  int blocks;
};

class FileWrite : public Worker, public testing::WithParamInterface<Size_Case> {};

// With 128 bytes the end address is 0x8080, and blocks go to 0x8000, 0x8040 and 0x8080. The last
// equals the end and is still sent, all zeros. A size that is a multiple of 64 therefore costs one
// block more than its data.
TEST_P(FileWrite, WritesEveryBlockWhileTheAddressIsNotAboveTheEnd) {
  Connect_And_Boot();
  const std::string data = Pattern(GetParam().size);
  can_->File_Name = Make_File("firmware.sim", data).string();
  std::uint32_t size = 0;
  ASSERT_EQ(can_->Start_File_Write(kFirmwareArea, size), kStarted);
  // The size is filled in by the start itself, before the transfer has finished.
  EXPECT_EQ(size, GetParam().size);
  Wait_Idle();
  EXPECT_FALSE(can_->Failed.load());
  EXPECT_EQ(can_->Last_End.load(), Operation_End::kCompleted);
  EXPECT_EQ(can_->Block_Count.load(), GetParam().blocks);
  EXPECT_EQ(Memory(0x8000, data.size()), data);
  // The rest of the last block is zeros.
  EXPECT_EQ(Memory(0x8000 + static_cast<std::uint32_t>(data.size()), 64 * GetParam().blocks - data.size()),
            std::string(64 * GetParam().blocks - data.size(), '\0'));
  EXPECT_EQ(can_->Firmware_Start, 0x8000u);
  // The end is one past the last data byte and leaves out the padding: 100 bytes give 0x8064.
  EXPECT_EQ(can_->Firmware_End, 0x8000u + data.size());
  std::uint32_t sum = 0;
  // Read as unsigned char, since a plain char of 0x80 or more could be negative and would lower
  // the sum.
  for (unsigned char c : data) sum += c;
  EXPECT_EQ(can_->Byte_Sum, sum);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileWrite,
                         testing::Values(Size_Case{100, 2}, Size_Case{128, 3}, Size_Case{1, 1}, Size_Case{64, 2}));

// The worker builds these 12 bytes from the figures of the preceding firmware write, so the order
// of the two operations matters: start, end and byte sum, four bytes each.
TEST_F(Worker, FirmwareInformationFollowsTheLastWrite) {
  Connect_And_Boot();
  can_->File_Name = Make_File("firmware.sim", Pattern(100)).string();
  std::uint32_t size = 0;
  ASSERT_EQ(can_->Start_File_Write(kFirmwareArea, size), kStarted);
  Wait_Idle();
  ASSERT_EQ(can_->Start_Memory_Write(12, 0, kFirmwareInformation), kStarted);
  Wait_Idle();
  EXPECT_FALSE(can_->Failed.load());
  const std::string info = Memory(0x78100, 12);
  // Joins four bytes with the lowest first, so 64 80 00 00 becomes 0x8064. The cast to unsigned
  // char keeps bytes from 0x80 up from spreading their sign into the higher bits.
  auto le = [&](int at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(info[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(info[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(info[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(info[at + 3])) << 24;
  };
  EXPECT_EQ(le(0), 0x8000u);
  EXPECT_EQ(le(4), 0x8000u + 100);
  EXPECT_EQ(le(8), can_->Byte_Sum);
  // The message starts with 8 digits of address, 2 of command and 4 of count: 00078100, 0B, 000C
  // for 12 bytes.
  EXPECT_EQ(model_.Messages().back().substr(0, 14), "000781000B000C");
}

// Reading follows the same block rule as writing, so 128 bytes come back as 3 blocks or 192 bytes.
// The comparison has to accept the 64 bytes after the source's end.
TEST_F(Worker, ReadBackGetsTheExtraBlockAndComparesEqual) {
  Connect_And_Boot();
  const std::string data = Pattern(128);
  const fs::path source = Make_File("bank1.bin", data);
  can_->File_Name = source.string();
  std::uint32_t size = 0;
  ASSERT_EQ(can_->Start_File_Write(kProjectArea, size), kStarted);
  Wait_Idle();
  const fs::path copy = dir_ / "bank1.binParGen_1.b79";
  can_->File_Name = copy.string();
  ASSERT_EQ(can_->Start_File_Read(kProjectArea, size), kStarted);
  Wait_Idle();
  EXPECT_FALSE(can_->Failed.load());
  EXPECT_EQ(can_->Block_Count.load(), 3);
  // Checked before the comparison, because Compare_Files removes the copy when the two are equal.
  EXPECT_EQ(Read_File(copy).size(), 192u);
  EXPECT_TRUE(Compare_Files(source, copy));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(model_.Messages()[1].substr(0, 14), "00067800020040");
}

// 150 bytes make 3 blocks; with the identify message and one repeat that is 5 messages. The
// repeated block must count once in Block_Count and once in Byte_Sum, and a write that recovers
// this way ends without Failed.
TEST_F(Worker, LostAcknowledgementResendsTheSameBlock) {
  Connect_And_Boot();
  // Messages: 0 identify, 1 block 0, 2 block 1 (reply lost), 3 block 1 again.
  model_.drop_replies = {2};
  const std::string data = Pattern(150);
  can_->File_Name = Make_File("firmware.sim", data).string();
  std::uint32_t size = 0;
  ASSERT_EQ(can_->Start_File_Write(kFirmwareArea, size), kStarted);
  Wait_Idle();
  EXPECT_FALSE(can_->Failed.load());
  EXPECT_EQ(can_->Block_Count.load(), 3);
  const auto messages = model_.Messages();
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[2], messages[3]);
  EXPECT_EQ(Memory(0x8000, data.size()), data);
  std::uint32_t sum = 0;
  for (unsigned char c : data) sum += c;
  EXPECT_EQ(can_->Byte_Sum, sum);
}

// A length of 100 takes two blocks, so the file holds 128 bytes, including the 28 past the
// requested end. Message 2 asks for the second block and message 3 repeats it.
TEST_F(Worker, LostReadReplyAsksForTheSameBlockAgain) {
  Connect_And_Boot();
  model_.drop_replies = {2};
  for (std::uint32_t i = 0; i < 128; ++i) model_.memory[0x8000 + i] = static_cast<std::uint8_t>(i);
  can_->File_Name = (dir_ / "back.b79").string();
  ASSERT_EQ(can_->Start_File_Read(kFirmwareArea, 100), kStarted);
  Wait_Idle();
  EXPECT_EQ(Read_File(dir_ / "back.b79"), Memory(0x8000, 128));
  EXPECT_EQ(model_.Messages()[2], model_.Messages()[3]);
  // A read keeps Failed once a block had to be asked for again.
  EXPECT_TRUE(can_->Failed.load());
  EXPECT_EQ(can_->Last_End.load(), Operation_End::kCompleted);
}

struct Give_Up_Case {
  bool write;
};

class GiveUp : public Worker, public testing::WithParamInterface<Give_Up_Case> {};

// Messages 0 and 1 (identify and block 0) are answered, and everything from number 2 on is not.
// Block 1 is tried 3 times, which gives 2 + 3 messages. Block_Count counts finished blocks, and
// Address stays on the one that failed, 0x8000 + 64.
TEST_P(GiveUp, ABlockFailingMaxTriesTimesEndsTheTransfer) {
  Connect_And_Boot();
  model_.silent_from = 2;
  can_->Max_Tries = 3;
  std::uint32_t size = 300;
  can_->File_Name = GetParam().write ? Make_File("f.sim", Pattern(size)).string() : (dir_ / "r.b79").string();
  const int started =
      GetParam().write ? can_->Start_File_Write(kFirmwareArea, size) : can_->Start_File_Read(kFirmwareArea, size);
  ASSERT_EQ(started, kStarted);
  Wait_Idle();
  EXPECT_TRUE(can_->Failed.load());
  EXPECT_EQ(can_->Last_End.load(), Operation_End::kTriesExhausted);
  EXPECT_EQ(can_->Block_Count.load(), 1);
  EXPECT_EQ(model_.Messages().size(), 2u + 3u);
  EXPECT_EQ(can_->Address.load(), 0x8040u);
}

INSTANTIATE_TEST_SUITE_P(Both, GiveUp, testing::Values(Give_Up_Case{true}, Give_Up_Case{false}));

// Blocks 0 and 1 are answered and block 2 is not, so the port breaks while the worker waits for an
// acknowledgement with most of the 11 blocks still to send.
TEST_F(Worker, UnpluggedAdapterEndsTheTransferWithFailed) {
  Connect_And_Boot();
  model_.silent_from = 3;
  can_->File_Name = Make_File("f.sim", Pattern(640)).string();
  std::uint32_t size = 0;
  ASSERT_EQ(can_->Start_File_Write(kFirmwareArea, size), kStarted);
  while (model_.Messages().size() < 4) std::this_thread::sleep_for(1ms);
  port_->Fail(EIO);
  Wait_Idle();
  EXPECT_TRUE(can_->Failed.load());
  EXPECT_EQ(can_->Last_End.load(), Operation_End::kPortFailure);
  EXPECT_TRUE(can_->Port_Failed());
  EXPECT_NE(can_->Port_Error().find("(Error: 5) "), std::string::npos);
  std::uint32_t again = 0;
  // A start on a broken port is still accepted; the failure shows in how the operation ends.
  EXPECT_EQ(can_->Start_File_Write(kFirmwareArea, again), kStarted);
  Wait_Idle();
  EXPECT_EQ(can_->Last_End.load(), Operation_End::kPortFailure);
}

// Max_Tries is left as it is, and block 0 is then repeated without end. Five messages mean the
// identify and at least four attempts, so Stop falls into the retries.
TEST_F(Worker, StopEndsAnEndlesslyRetryingTransfer) {
  Connect_And_Boot();
  model_.silent_from = 1;
  can_->File_Name = Make_File("f.sim", Pattern(64)).string();
  std::uint32_t size = 0;
  ASSERT_EQ(can_->Start_File_Write(kFirmwareArea, size), kStarted);
  while (model_.Messages().size() < 5) std::this_thread::sleep_for(1ms);
  can_->Stop();
  EXPECT_EQ(can_->State.load(), Worker_State::Idle);
  EXPECT_TRUE(can_->Failed.load());
  EXPECT_EQ(can_->Last_End.load(), Operation_End::kStopped);
  can_->Stop();
}

// A path that cannot be read or created is kFileError, while an empty file or 65 bytes, one more
// than a block, is kRefused. All of this is decided before anything reaches the port.
TEST_F(Worker, RefusedStartsSendNothing) {
  Connect_And_Boot();
  port_->Clear_Events();
  std::uint32_t size = 0;
  can_->File_Name = (dir_ / "missing.sim").string();
  EXPECT_EQ(can_->Start_File_Write(kFirmwareArea, size), kFileError);
  can_->File_Name = dir_.string();
  EXPECT_EQ(can_->Start_File_Write(kFirmwareArea, size), kFileError);
  can_->File_Name = Make_File("empty.sim", "").string();
  EXPECT_EQ(can_->Start_File_Write(kFirmwareArea, size), kRefused);
  can_->File_Name = (dir_ / "no" / "such" / "folder.b79").string();
  EXPECT_EQ(can_->Start_File_Read(kFirmwareArea, 64), kFileError);
  EXPECT_EQ(can_->Start_Memory_Write(65, 0, kProtectionWord), kRefused);
  EXPECT_EQ(can_->State.load(), Worker_State::Idle);
  EXPECT_TRUE(port_->Events().empty());
}

struct Area_Case {
  int area;
  std::size_t size;
  bool fits;
};

class AreaLimit : public Worker, public testing::WithParamInterface<Area_Case> {};

// The firmware area runs from 0x8000 to 0x67800, 0x5F800 bytes. One byte less puts the last block
// at 0x677C0, ending exactly at the limit. A file of the full size would need its extra block at
// 0x67800, so it is refused. The silent model keeps an accepted transfer from finishing before its
// addresses are read.
TEST_P(AreaLimit, LastBlockMustEndInsideTheArea) {
  Connect();
  model_.silent_from = 0;
  can_->File_Name = Make_File("f.bin", std::string(GetParam().size, 'x')).string();
  std::uint32_t size = 0;
  const int started = can_->Start_File_Write(GetParam().area, size);
  EXPECT_EQ(started, GetParam().fits ? kStarted : kRefused);
  EXPECT_EQ(size, GetParam().size);
  if (started == kStarted) {
    // The last block starts at the last address not above the end and
    // still ends at or below the area's limit.
    const std::uint32_t end = can_->End_Address.load();
    const std::uint32_t last = can_->Start_Address.load() + (end - can_->Start_Address.load()) / 64 * 64;
    EXPECT_LE(last + 64, GetParam().area == kFirmwareArea ? 0x67800u : 0x78000u);
    can_->Stop();
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, AreaLimit,
                         testing::Values(Area_Case{kFirmwareArea, 0x5F800 - 1, true},
                                         Area_Case{kFirmwareArea, 0x5F800 - 64, true},
                                         Area_Case{kFirmwareArea, 0x5F800, false},
                                         Area_Case{kProjectArea, 4096, true},
                                         Area_Case{kProjectArea, 0x10800 - 1, true},
                                         Area_Case{kProjectArea, 0x10800, false}));

// The unanswered write keeps the worker busy for the whole test, and TearDown ends it. The refused
// starts must not touch the addresses or the state that the running transfer uses.
TEST_F(Worker, StartWhileBusyChangesNothing) {
  Connect_And_Boot();
  model_.silent_from = 1;
  can_->File_Name = Make_File("f.sim", Pattern(64)).string();
  std::uint32_t size = 0;
  ASSERT_EQ(can_->Start_File_Write(kFirmwareArea, size), kStarted);
  const std::uint32_t start = can_->Start_Address.load();
  EXPECT_EQ(can_->Start_File_Read(kProjectArea, 64), kBusy);
  EXPECT_EQ(can_->Start_Protection_Read(), kBusy);
  EXPECT_EQ(can_->Start_Header_Read(), kBusy);
  EXPECT_EQ(can_->Start_Memory_Write(4, 0, kProtectionWord), kBusy);
  EXPECT_EQ(can_->Start_File_Write(kProjectArea, size), kBusy);
  EXPECT_EQ(can_->Start_Address.load(), start);
  EXPECT_EQ(can_->State.load(), Worker_State::Write_From_File);
}

// The request asks for 16 bytes (0010) at 0x78000, although the word takes up four.
TEST_F(Worker, ProtectionWordIsReadMostSignificantByteFirst) {
  Connect_And_Boot();
  model_.Set_Protection_Word(0x00000048);
  ASSERT_EQ(can_->Start_Protection_Read(), kStarted);
  Wait_Idle();
  EXPECT_FALSE(can_->Failed.load());
  EXPECT_EQ(can_->Protection_Word.load(), 0x48);
  EXPECT_EQ(model_.Messages().back(), "00078000030010");

  model_.Set_Protection_Word(0x12345678);
  // Silences the model from the next message on, whatever its number. The new word 0x12345678
  // therefore never arrives.
  model_.silent_from = static_cast<int>(model_.Messages().size());
  ASSERT_EQ(can_->Start_Protection_Read(), kStarted);
  Wait_Idle();
  // No retry; the word holds what the last good reply left in Payload.
  EXPECT_TRUE(can_->Failed.load());
  EXPECT_EQ(can_->Protection_Word.load(), 0x48);
  EXPECT_EQ(model_.Messages().size(), 3u);
}

// The header is taken from Memory_Image, which has to be filled before the start. Writing it first
// gives the read known contents.
TEST_F(Worker, ProjectHeaderReadAndWrite) {
  Connect_And_Boot();
  for (int i = 0; i < 16; ++i) can_->Memory_Image[i] = static_cast<std::uint8_t>(0xA0 + i);
  ASSERT_EQ(can_->Start_Memory_Write(16, 0, kProjectHeader), kStarted);
  Wait_Idle();
  EXPECT_FALSE(can_->Failed.load());
  EXPECT_EQ(model_.Messages().back().substr(0, 14), "00067800020010");
  ASSERT_EQ(can_->Start_Header_Read(), kStarted);
  Wait_Idle();
  EXPECT_FALSE(can_->Failed.load());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(can_->Project_Header[i], 0xA0 + i) << i;
}

TEST_F(Worker, ProtectionWordWriteUsesTheWordCommand) {
  Connect_And_Boot();
  // Fills the whole image with FF, so a byte taken from beyond the four given would show in the
  // message.
  can_->Memory_Image.fill(0xFF);
  can_->Memory_Image[0] = 0;
  can_->Memory_Image[1] = 0;
  can_->Memory_Image[2] = 0;
  can_->Memory_Image[3] = 0x48;
  ASSERT_EQ(can_->Start_Memory_Write(4, 0, kProtectionWord), kStarted);
  Wait_Idle();
  EXPECT_FALSE(can_->Failed.load());
  EXPECT_EQ(model_.Messages().back(), "000780000B00040000004848");
  // The length is given because the text starts with zero bytes and would otherwise end at the
  // first.
  EXPECT_EQ(Memory(0x78000, 4), std::string("\0\0\0\x48", 4));
  EXPECT_EQ(can_->Block_Count.load(), 1);
}

// A worker without Start has no open to wait for, so the wait runs out and returns false, and Stop
// must return even so.
TEST_F(Worker, IdleWaitsReturnAtOnceAndStopIsSafeWithoutStart) {
  Connect();
  EXPECT_TRUE(can_->Wait_Idle(0ms));
  TUSB_CAN never_started("ttyUSB9");
  never_started.Stop();
  EXPECT_FALSE(never_started.Wait_Port_Opened(1ms));
}

}  // namespace
