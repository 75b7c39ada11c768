// The worker's block operations over every kind of interface, against
// converter-sim's converter in-process: on the serial kinds the pauses are
// the real ones on a virtual clock; the converter checks every request it
// gets.
#include "busflash/boot/usb_can.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include "busflash/auto/port_argument.h"
#include "busflash/boot/boot_protocol.h"
#include "busflash/boot/compare_files.h"
#include "busflash/testing/simulated_interface.h"
#include "common/testing/temp_folder.h"

namespace busflash {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Guards against a hang only; on the virtual clock every operation here
// ends in well under a second.
constexpr auto kHangGuard = std::chrono::milliseconds(20000);

using common::updater::Interface_Kind;

// Multiplying by 7 makes the bytes run through all 256 values before they repeat, and each block
// differs from the next by 192 at the same position. A shifted or swapped block cannot pass for
// the right one.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 3);
  return s;
}

// A missing file gives an empty string, so tests notice it by size or content.
std::string Read_File(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Adds the bytes as unsigned values, as the worker's byte_sum is expected to. Through plain char,
// bytes from 0x80 up could count as negative.
std::uint32_t Sum(const std::string& bytes) {
  std::uint32_t sum = 0;
  for (const unsigned char c : bytes) sum += c;
  return sum;
}

// Waits, with a deadline, for something the worker's thread brings about.
template <typename Condition>
bool Eventually(Condition condition) {
  // Real time, not the converter's virtual clock: what is waited for depends on when another
  // thread gets to run. The condition is tested before the deadline, so one that already holds
  // returns at once.
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Each test runs once per interface kind. A test puts its wishes into settings_ and refuse_open_,
// connects, and then compares what the worker reports with what the converter counted, logged and
// stored.
class Worker : public common::testing_support::Temp_Folder_Test, public ::testing::WithParamInterface<Interface_Kind> {
 protected:
  // Ends the worker before the base fixture cleans up, along with any transfer that a test left
  // running.
  void TearDown() override {
    can_.reset();
    Temp_Folder_Test::TearDown();
  }

  // Can be called repeatedly in one test: every call builds a new converter from settings_ and a
  // new worker on it, so counts, log and memory start afresh. Settings changed after this call
  // have no effect on the converter already built. With max_tries at 0 a block is repeated without
  // limit.
  void Connect(int max_tries = 0) {
    // The worker goes before the converter whose ports and clock it uses.
    can_.reset();
    converter_ = std::make_unique<testing::Simulated_Interface>(GetParam(), settings_);
    // Has to happen before Start, which opens the port. It goes through the serial side of the
    // converter, so refuse_open_ is set for serial kinds only.
    if (refuse_open_ != 0) converter_->Serial()->Refuse_Open(refuse_open_);
    common::Result<std::unique_ptr<Can_Channel>> channel =
        Channel_For(converter_->Port_Argument(), converter_->Factories(), converter_->Setup());
    ASSERT_TRUE(channel.ok());
    can_ = std::make_unique<TUSB_CAN>(std::move(*channel), max_tries);
    can_->Start();
    // True means that the attempt to open is over, even if it was refused; Port_Open tells the two
    // apart.
    ASSERT_TRUE(can_->Wait_Port_Opened(kHangGuard));
  }

  // Index 8 has to match the application rate in the converter's default settings. The drops set
  // up by tests count block requests, so this step does not use up their numbers.
  void Connect_And_Boot(int max_tries = 0) {
    Connect(max_tries);
    const common::Result<std::int32_t> found = can_->Enter_Boot(8);
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(*found, 8);
  }

  fs::path Make_File(const std::string& name, const std::string& bytes) {
    return Write(name, bytes);
  }

  void Wait_Idle() { ASSERT_TRUE(can_->Wait_Idle(kHangGuard)); }

  // Drops the replies to the requests of `kind` numbered `first` on
  // (`times` of them; 0: every one).
  void Drop(sim::Request_Kind kind, std::uint32_t first, std::uint32_t times) {
    // Takes effect at the next Connect, and entries add up until settings_ is cleared.
    settings_.converter.drops.push_back({kind, first, times});
  }

  // The log is printed with the failure, since the count alone does not tell which request broke a
  // rule.
  void Expect_No_Violation() { EXPECT_EQ(converter_->Violations(), 0) << ::testing::PrintToString(converter_->Log()); }

  bool On_Serial_Line() const { return common::updater::Interface_Info(GetParam()).serial_device; }

  // Outlives the single connection: a test that connects in a loop with different drops has to
  // reset it first, or the earlier drops would still apply.
  sim::Sim_Settings settings_;
  int refuse_open_ = 0;
  // Declared before can_, so that it is destroyed after the worker that uses its ports and clock.
  std::unique_ptr<testing::Simulated_Interface> converter_;
  std::unique_ptr<TUSB_CAN> can_;
};

// A size of n bytes is expected to take n / 64 + 1 blocks, rounded down before the 1 is added.
struct Size_Case {
  std::size_t size;
  int blocks;
};

// A block is sent as long as its address is not above the end. For 64 bytes the end is 0x8040, so
// blocks go to 0x8000 and 0x8040, and the second holds nothing but padding. For 100 bytes the
// second block carries 36 bytes of data and 28 zeros.
TEST_P(Worker, WritesEveryBlockWhileTheAddressIsNotAboveTheEnd) {
  for (const Size_Case c : {Size_Case{100, 2}, Size_Case{128, 3}, Size_Case{1, 1}, Size_Case{64, 2}}) {
    Connect_And_Boot();
    const std::string data = Pattern(c.size);
    std::uint32_t size = 0;
    ASSERT_EQ(can_->Start_File_Write(Area::kFirmware, Make_File("firmware.sim", data), size), Start_Result::kStarted);
    // The start has already measured the file when it returns, so the size is valid while the
    // transfer still runs.
    EXPECT_EQ(size, c.size);
    Wait_Idle();
    EXPECT_TRUE(can_->Last_Operation().Succeeded());
    EXPECT_EQ(can_->Progress().block_count, c.blocks) << c.size;
    EXPECT_EQ(converter_->Memory(0x8000, data.size()), data);
    // The rest of the last block is zeros.
    const std::size_t rest = 64 * static_cast<std::size_t>(c.blocks) - data.size();
    EXPECT_EQ(converter_->Memory(0x8000 + static_cast<std::uint32_t>(data.size()), rest), std::string(rest, '\0'));
    // The figures describe the file and not the blocks: for 100 bytes the end is 0x8064, though
    // memory is written up to 0x8080.
    const Firmware_Figures figures = can_->Figures();
    EXPECT_EQ(figures.start, 0x8000u);
    EXPECT_EQ(figures.end, 0x8000u + data.size());
    EXPECT_EQ(figures.byte_sum, Sum(data));
    Expect_No_Violation();
  }
}

// No data is passed: the worker fills in the figures it kept from the firmware write before, so
// that write has to come first.
TEST_P(Worker, FirmwareInformationFollowsTheLastWrite) {
  Connect_And_Boot();
  std::uint32_t size = 0;
  ASSERT_EQ(can_->Start_File_Write(Area::kFirmware, Make_File("firmware.sim", Pattern(100)), size),
            Start_Result::kStarted);
  Wait_Idle();
  ASSERT_EQ(can_->Start_Memory_Write(Memory_Kind::kFirmwareInformation, {}), Start_Result::kStarted);
  Wait_Idle();
  EXPECT_TRUE(can_->Last_Operation().Succeeded());
  std::string expected;
  for (const std::uint32_t value : {0x8000u, 0x8000u + 100, Sum(Pattern(100))}) {
    // Lowest byte first. For 100 bytes the end 0x8064 becomes 64 80 00 00, and the sum 11910
    // (0x2E86) becomes 86 2E 00 00.
    for (int i = 0; i < 4; ++i) expected += static_cast<char>(value >> (8 * i));
  }
  EXPECT_EQ(converter_->Memory(0x78100, 12), expected);
  EXPECT_NE(converter_->Requests().back().find("command=0B address=0x078100 count=12"), std::string::npos);
}

// The size that the write reported is handed to the read, which fetches 3 blocks for 128 bytes
// just as the write sent them. The verdict has to be equal although the copy is 64 bytes longer.
TEST_P(Worker, ReadBackGetsTheExtraBlockAndComparesEqual) {
  Connect_And_Boot();
  const fs::path source = Make_File("bank1.bin", Pattern(128));
  std::uint32_t size = 0;
  ASSERT_EQ(can_->Start_File_Write(Area::kProject, source, size), Start_Result::kStarted);
  Wait_Idle();
  const fs::path copy = dir_ / "bank1.binParGen_1.b79";
  ASSERT_EQ(can_->Start_File_Read(Area::kProject, size, copy), Start_Result::kStarted);
  Wait_Idle();
  EXPECT_TRUE(can_->Last_Operation().Succeeded());
  EXPECT_EQ(can_->Progress().block_count, 3);
  // Has to come before Compare_Files, which deletes the copy once it is found equal.
  EXPECT_EQ(Read_File(copy).size(), 192u);
  EXPECT_EQ(Compare_Files(source, copy).verdict, Comparison::Verdict::kEqual);
  EXPECT_FALSE(fs::exists(copy));
  Expect_No_Violation();
}

// 150 bytes take 3 blocks, so the converter sees 4 writes. Progress and byte sum must count the
// repeated block once, and the operation still succeeds because the write recovered.
TEST_P(Worker, LostAcknowledgementResendsTheSameBlock) {
  // Write 2 (block 1) gets no acknowledgement; it is sent again as write 3.
  Drop(sim::Request_Kind::Write, 2, 1);
  Connect_And_Boot();
  const std::string data = Pattern(150);
  std::uint32_t size = 0;
  ASSERT_EQ(can_->Start_File_Write(Area::kFirmware, Make_File("firmware.sim", data), size), Start_Result::kStarted);
  Wait_Idle();
  EXPECT_TRUE(can_->Last_Operation().Succeeded());
  EXPECT_EQ(can_->Progress().block_count, 3);
  EXPECT_EQ(converter_->Counts().write, 4u);
  EXPECT_EQ(converter_->Memory(0x8000, data.size()), data);
  EXPECT_EQ(can_->Figures().byte_sum, Sum(data));
}

// 100 bytes need 2 blocks, so one lost reply makes 3 reads. The reads are numbered apart from the
// writes that filled the memory, so read 2 is the second block of the copy.
TEST_P(Worker, LostReadReplyAsksForTheSameBlockAgain) {
  Drop(sim::Request_Kind::Read, 2, 1);
  Connect_And_Boot();
  const std::string data = Pattern(100);
  std::uint32_t size = 0;
  ASSERT_EQ(can_->Start_File_Write(Area::kFirmware, Make_File("firmware.sim", data), size), Start_Result::kStarted);
  Wait_Idle();
  const fs::path copy = dir_ / "back.b79";
  ASSERT_EQ(can_->Start_File_Read(Area::kFirmware, size, copy), Start_Result::kStarted);
  Wait_Idle();
  // Whole blocks are stored, 128 bytes, without cutting the file to the 100 asked for.
  EXPECT_EQ(Read_File(copy), converter_->Memory(0x8000, 128));
  EXPECT_EQ(converter_->Counts().read, 3u);
  // A read keeps Failed once a block had to be asked for again.
  const Operation_Result last = can_->Last_Operation();
  // Both fields are needed to judge a read: it can run to its end with a complete file and still
  // be marked failed.
  EXPECT_TRUE(last.failed);
  EXPECT_EQ(last.end, Operation_End::kCompleted);
}

// The first request is answered, and from the second on none is. With max_tries at 3, block 1 is
// sent three times, so the converter counts 1 + 3. One block is finished, and the address remains
// at the block given up, 0x8000 + 64.
TEST_P(Worker, ABlockFailingMaxTriesTimesEndsTheTransfer) {
  for (const bool write : {true, false}) {
    // Clears the drop of the round before, which would otherwise silence the writes in the read
    // round too.
    settings_ = {};
    Drop(write ? sim::Request_Kind::Write : sim::Request_Kind::Read, 2, 0);
    Connect_And_Boot(3);
    std::uint32_t size = 300;
    const Start_Result started = write ? can_->Start_File_Write(Area::kFirmware, Make_File("f.sim", Pattern(size)), size)
                                       : can_->Start_File_Read(Area::kFirmware, size, dir_ / "r.b79");
    ASSERT_EQ(started, Start_Result::kStarted);
    Wait_Idle();
    const Operation_Result last = can_->Last_Operation();
    EXPECT_TRUE(last.failed);
    EXPECT_EQ(last.end, Operation_End::kTriesExhausted);
    EXPECT_EQ(can_->Progress().block_count, 1);
    EXPECT_EQ(can_->Progress().address, 0x8040u);
    const sim::Converter_Counts counts = converter_->Counts();
    EXPECT_EQ(write ? counts.write : counts.read, 1u + 3u);
  }
}

// 640 bytes take 11 blocks, so the cut at the third falls well inside the transfer, while the
// worker waits for a reply.
TEST_P(Worker, UnpluggedAdapterEndsTheTransferWithFailed) {
  // The line is cut at the third block request.
  settings_.converter.hangup_after = 3;
  Connect_And_Boot();
  std::uint32_t size = 0;
  ASSERT_EQ(can_->Start_File_Write(Area::kFirmware, Make_File("f.sim", Pattern(640)), size), Start_Result::kStarted);
  Wait_Idle();
  EXPECT_TRUE(can_->Last_Operation().failed);
  EXPECT_EQ(can_->Last_Operation().end, Operation_End::kPortFailure);
  EXPECT_TRUE(can_->Port_Failed());
  // The system's own words: EIO on the serial line; on SocketCAN the
  // interface named as gone, or the socket's own error, whichever the
  // cut peer shows first.
  const std::string error = can_->Port_Error();
  if (On_Serial_Line()) {
    EXPECT_NE(error.find("(Error: 5) "), std::string::npos) << error;
  } else {
    EXPECT_TRUE(error.find("can0 is gone or down") == 0 || error.find("can0: receive: ") == 0) << error;
  }
  // A new operation on the lost port ends at once the same way.
  ASSERT_EQ(can_->Start_File_Write(Area::kFirmware, Make_File("f.sim", Pattern(640)), size), Start_Result::kStarted);
  Wait_Idle();
  EXPECT_EQ(can_->Last_Operation().end, Operation_End::kPortFailure);
}

// Abort only asks for the end, so the test waits for idle afterwards; after Stop the worker is
// idle as soon as the call returns. Both must leave the same result behind, and a Stop that
// follows either of them must return.
TEST_P(Worker, StopAndAbortEndAnEndlesslyRetryingTransfer) {
  for (const bool abort : {false, true}) {
    settings_ = {};
    Drop(sim::Request_Kind::Write, 1, 0);
    Connect_And_Boot();
    std::uint32_t size = 0;
    ASSERT_EQ(can_->Start_File_Write(Area::kFirmware, Make_File("f.sim", Pattern(64)), size), Start_Result::kStarted);
    // Three writes of a one-block file mean at least two repeats, so the end comes while the
    // worker is retrying.
    ASSERT_TRUE(Eventually([this] { return converter_->Counts().write >= 3; }));
    if (abort) {
      can_->Abort();
      Wait_Idle();
    } else {
      can_->Stop();
    }
    EXPECT_EQ(can_->Progress().state, Worker_State::Idle);
    EXPECT_TRUE(can_->Last_Operation().failed);
    EXPECT_EQ(can_->Last_Operation().end, Operation_End::kStopped);
    can_->Stop();
  }
}

// With no converter present the search would go on through its rates. An aborted search returns
// the error "Stopped" and not -1, so callers can tell it from a search that found nothing, and the
// port does not count as failed.
TEST_P(Worker, AbortEndsASearchAtOnce) {
  settings_.converter_present = false;
  Connect();
  int tried = 0;
  // Aborted from another thread in real use (the window closes); here from
  // the search's own report, so that the moment is exact.
  const common::Result<std::int32_t> found = can_->Enter_Boot(0, [this, &tried](const Search_Event& event) {
    // Other kinds of event are not counted, as the increment is reached for kTrying alone. If the
    // search went on after the abort, tried would rise above 3.
    if (event.kind == Search_Event::Kind::kTrying && ++tried == 3) can_->Abort();
  });
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().message, "Stopped");
  EXPECT_EQ(tried, 3);
  EXPECT_FALSE(can_->Port_Failed());
}

// Every one of these is decided before the converter hears anything, which the unchanged traffic
// count shows. What is not a regular file, such as a folder or /dev/null, is kFileError; a regular
// but empty file is kRefused.
TEST_P(Worker, RefusedStartsSendNothing) {
  Connect_And_Boot();
  const std::size_t traffic = converter_->Traffic();
  std::uint32_t size = 0;
  EXPECT_EQ(can_->Start_File_Write(Area::kFirmware, dir_ / "missing.sim", size), Start_Result::kFileError);
  EXPECT_EQ(can_->Start_File_Write(Area::kFirmware, dir_, size), Start_Result::kFileError);
  EXPECT_EQ(can_->Start_File_Write(Area::kFirmware, "/dev/null", size), Start_Result::kFileError);
  EXPECT_EQ(can_->Start_File_Write(Area::kFirmware, Make_File("empty.sim", ""), size), Start_Result::kRefused);
  EXPECT_EQ(can_->Start_File_Read(Area::kFirmware, 64, dir_ / "no" / "such" / "folder.b79"),
            Start_Result::kFileError);
  // One byte more than the 64 of a block.
  const std::vector<std::uint8_t> too_long(65);
  EXPECT_EQ(can_->Start_Memory_Write(Memory_Kind::kProtectionWord, too_long), Start_Result::kRefused);
  // A range of no bytes is refused and not treated as an operation that is done at once.
  EXPECT_EQ(can_->Start_Range_Read(0x8000, 0), Start_Result::kRefused);
  // Its end would wrap past the top of the address space to address 0.
  EXPECT_EQ(can_->Start_Range_Read(0xFFFFFFC0, 0x80), Start_Result::kRefused);
  EXPECT_EQ(can_->Progress().state, Worker_State::Idle);
  EXPECT_EQ(converter_->Traffic(), traffic);
}

// Opening a FIFO for reading normally blocks until somebody opens it for writing, and nobody does
// here. The start runs on the caller's thread, so such a wait would hang the test with no guard to
// end it.
TEST_P(Worker, AFifoIsRefusedWithoutBlocking) {
  Connect_And_Boot();
  const fs::path fifo = dir_ / "firmware.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::uint32_t size = 0;
  EXPECT_EQ(can_->Start_File_Write(Area::kFirmware, fifo, size), Start_Result::kFileError);
}

// The project area runs from 0x67800 to 0x78000, 0x10800 bytes. With one byte less, the last block
// starts at 0x77FC0 and ends at the limit. A file that fills the area exactly would need one more
// block at 0x78000, so it is refused, though its size is still reported.
TEST_P(Worker, TheLastBlockMustEndInsideTheArea) {
  struct Area_Case {
    Area area;
    std::size_t size;
    bool fits;
  };
  Connect();
  for (const Area_Case c : {Area_Case{Area::kFirmware, 0x5F800 - 1, true}, Area_Case{Area::kFirmware, 0x5F800 - 64, true},
                            Area_Case{Area::kFirmware, 0x5F800, false}, Area_Case{Area::kProject, 4096, true},
                            Area_Case{Area::kProject, 0x10800 - 1, true}, Area_Case{Area::kProject, 0x10800, false}}) {
    std::uint32_t size = 0;
    const Start_Result started = can_->Start_File_Write(c.area, Make_File("f.bin", std::string(c.size, 'x')), size);
    EXPECT_EQ(started, c.fits ? Start_Result::kStarted : Start_Result::kRefused) << c.size;
    EXPECT_EQ(size, c.size);
    if (started == Start_Result::kStarted) {
      // The last block starts at the last address not above the end and
      // still ends at or below the area's limit.
      const Worker_Progress progress = can_->Progress();
      // Dividing first rounds down to whole blocks: a length of 0x5F7FF becomes 0x5F7C0.
      const std::uint32_t last =
          progress.start_address + (progress.end_address - progress.start_address) / 64 * 64;
      EXPECT_LE(last + 64, c.area == Area::kFirmware ? 0x67800u : 0x78000u);
      can_->Abort();
      Wait_Idle();
      can_.reset();
      // The next case gets a new worker and converter; after a refused start the same connection
      // is used again.
      Connect();
    }
  }
}

// No write is ever acknowledged, so the first transfer keeps the worker busy until TearDown.
TEST_P(Worker, AStartWhileBusyChangesNothing) {
  Drop(sim::Request_Kind::Write, 1, 0);
  Connect_And_Boot();
  std::uint32_t size = 0;
  ASSERT_EQ(can_->Start_File_Write(Area::kFirmware, Make_File("f.sim", Pattern(64)), size), Start_Result::kStarted);
  const std::uint32_t start = can_->Progress().start_address;
  EXPECT_EQ(can_->Start_File_Read(Area::kProject, 64, dir_ / "r.b79"), Start_Result::kBusy);
  EXPECT_EQ(can_->Start_Protection_Read(), Start_Result::kBusy);
  EXPECT_EQ(can_->Start_Header_Read(), Start_Result::kBusy);
  EXPECT_EQ(can_->Start_Memory_Write(Memory_Kind::kProtectionWord, std::vector<std::uint8_t>(4)), Start_Result::kBusy);
  EXPECT_EQ(can_->Start_File_Write(Area::kProject, Make_File("g.sim", Pattern(64)), size), Start_Result::kBusy);
  EXPECT_EQ(can_->Progress().start_address, start);
  EXPECT_EQ(can_->Progress().state, Worker_State::Write_From_File);
  // Busy is checked before the target file is created, so a refused read leaves no empty file
  // behind and cannot wipe an existing one.
  EXPECT_FALSE(fs::exists(dir_ / "r.b79"));
}

// The word takes the first 4 of the 16 bytes read, highest byte first, so 12 34 56 78 gives
// 0x12345678.
TEST_P(Worker, TheProtectionWordIsReadMostSignificantByteFirst) {
  settings_.converter.protection_word = 0x12345678;
  // The second protection read gets no answer.
  Drop(sim::Request_Kind::Read, 2, 1);
  Connect_And_Boot();
  ASSERT_EQ(can_->Start_Protection_Read(), Start_Result::kStarted);
  Wait_Idle();
  EXPECT_TRUE(can_->Last_Operation().Succeeded());
  EXPECT_EQ(can_->Protection_Word(), 0x12345678);
  EXPECT_NE(converter_->Requests().back().find("read #1 address=0x078000 count=16"), std::string::npos);

  ASSERT_EQ(can_->Start_Protection_Read(), Start_Result::kStarted);
  Wait_Idle();
  // No retry, and a word that was not read is one no check accepts.
  EXPECT_TRUE(can_->Last_Operation().failed);
  // The value from the first read must not survive a failed second one, or a caller could act on a
  // word that was not confirmed.
  EXPECT_EQ(can_->Protection_Word(), -1);
  EXPECT_EQ(converter_->Counts().read, 2u);
}

// The header goes through the ordinary write command 02 at the start of the project area, 0x67800.
// Writing before reading gives the read contents that the test knows.
TEST_P(Worker, ProjectHeaderWriteAndRead) {
  Connect_And_Boot();
  std::vector<std::uint8_t> header(16);
  for (std::size_t i = 0; i < header.size(); ++i) header[i] = static_cast<std::uint8_t>(0xA0 + i);
  ASSERT_EQ(can_->Start_Memory_Write(Memory_Kind::kProjectHeader, header), Start_Result::kStarted);
  Wait_Idle();
  EXPECT_TRUE(can_->Last_Operation().Succeeded());
  EXPECT_NE(converter_->Requests().back().find("command=02 address=0x067800 count=16"), std::string::npos);
  ASSERT_EQ(can_->Start_Header_Read(), Start_Result::kStarted);
  Wait_Idle();
  EXPECT_TRUE(can_->Last_Operation().Succeeded());
  const std::array<std::uint8_t, 16> read = can_->Project_Header();
  EXPECT_TRUE(std::equal(read.begin(), read.end(), header.begin()));
  Expect_No_Violation();
}

// Memory at 0x78000 is written with command 0B, unlike the header's 02, and with a count of 4
// instead of a full block.
TEST_P(Worker, TheProtectionWordWriteUsesTheWordCommand) {
  Connect_And_Boot();
  ASSERT_EQ(can_->Start_Memory_Write(Memory_Kind::kProtectionWord, std::vector<std::uint8_t>{0, 0, 0, 0x48}),
            Start_Result::kStarted);
  Wait_Idle();
  EXPECT_TRUE(can_->Last_Operation().Succeeded());
  EXPECT_NE(converter_->Requests().back().find("command=0B address=0x078000 count=4"), std::string::npos);
  // The explicit length keeps the leading zero bytes, at which a plain C string would end.
  EXPECT_EQ(converter_->Memory(0x78000, 4), std::string("\0\0\0\x48", 4));
  EXPECT_EQ(can_->Progress().block_count, 1);
}

// The reason for the refusal stays in Open_Error. Later steps report 9, EBADF on Linux, which says
// only that there is no open port.
TEST_P(Worker, APortThatDidNotOpenSaysWhyAndEveryStepFails) {
  if (!On_Serial_Line()) GTEST_SKIP() << "the stand-in's interface always opens";
  refuse_open_ = ENOENT;
  Connect();
  EXPECT_FALSE(can_->Port_Open());
  EXPECT_EQ(can_->Open_Error().error_number, ENOENT);
  const common::Result<std::int32_t> found = can_->Enter_Boot(0);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().message, "Write error (Error: 9) ");
}

// The second worker gets a channel but no Start, so its port is never opened: the wait runs out
// with false, and Stop has nothing to end.
TEST_P(Worker, IdleWaitsReturnAtOnceAndStopIsSafeTwice) {
  Connect();
  EXPECT_TRUE(can_->Wait_Idle(0ms));
  can_->Stop();
  can_->Stop();
  TUSB_CAN never_started(Channel_For(converter_->Port_Argument(), converter_->Factories(), {}).value());
  never_started.Stop();
  EXPECT_FALSE(never_started.Wait_Port_Opened(1ms));
}

// Names each run after its interface kind instead of a number, so a failure shows at once which
// kind it belongs to.
INSTANTIATE_TEST_SUITE_P(Interfaces, Worker, ::testing::ValuesIn(testing::All_Interface_Kinds()),
                         [](const auto& info) { return testing::Test_Name(info.param); });

}  // namespace
}  // namespace busflash
