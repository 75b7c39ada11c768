// The transfer engine's operations over every kind of interface, against
// converter-sim's converter in-process: on the serial kinds the pauses are
// the real ones on a virtual clock; the converter checks every request it
// gets.
#include "busflash/boot/transfer_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "busflash/auto/port_argument.h"
#include "busflash/boot/boot_protocol.h"
#include "busflash/testing/byte_pattern.h"
#include "busflash/testing/simulated_interface.h"

namespace busflash {
namespace {

using namespace std::chrono_literals;
using common::updater::Interface_Kind;
using testing::Pattern;

// Guards against a hang only; on the virtual clock every operation here
// ends in well under a second.
constexpr auto kHangGuard = std::chrono::milliseconds(20000);

std::uint32_t Sum(const std::string& bytes) {
  std::uint32_t sum = 0;
  for (const unsigned char c : bytes) sum += c;
  return sum;
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class Engine : public ::testing::TestWithParam<Interface_Kind> {
 protected:
  void TearDown() override {
    engine_.reset();
    channel_.reset();
  }

  // A converter as settings_ describe it, found at 250000 bit/s; nothing of
  // the boot entry counts in Traffic() afterwards.
  void Connect(int max_tries = 0, bool boot = true) {
    engine_.reset();
    channel_.reset();
    converter_ = std::make_unique<testing::Simulated_Interface>(GetParam(), settings_);
    if (refuse_open_ != 0) converter_->Serial()->Refuse_Open(refuse_open_);
    Channel_Setup setup = converter_->Setup();
    setup.stop_request = &stop_request_;
    common::Result<std::unique_ptr<Can_Channel>> channel =
        Channel_For(converter_->Port_Argument(), converter_->Factories(), setup);
    ASSERT_TRUE(channel.ok());
    channel_ = std::move(*channel);
    static_cast<void>(channel_->Open());
    engine_ = std::make_unique<Transfer_Engine>(*channel_, max_tries);
    if (!boot) return;
    const common::Result<std::int32_t> found = Boot_Dialogue(*channel_).Enter_Boot(8);
    ASSERT_TRUE(found.ok()) << found.error().message;
    ASSERT_EQ(*found, 8);
  }

  // Drops (or corrupts) the replies to the requests of `kind` numbered
  // `first` on (`times` of them; 0: every one).
  void Drop(sim::Request_Kind kind, std::uint32_t first, std::uint32_t times) {
    settings_.converter.drops.push_back({kind, first, times});
  }
  void Corrupt(sim::Request_Kind kind, std::uint32_t first, std::uint32_t times) {
    settings_.converter.corruptions.push_back({kind, first, times});
  }

  void Expect_No_Violation() { EXPECT_EQ(converter_->Violations(), 0) << ::testing::PrintToString(converter_->Log()); }

  bool On_Serial_Line() const { return common::updater::Interface_Info(GetParam()).serial_device; }

  sim::Sim_Settings settings_;
  int refuse_open_ = 0;
  std::atomic<bool> stop_request_{false};
  std::unique_ptr<testing::Simulated_Interface> converter_;
  std::unique_ptr<Can_Channel> channel_;
  std::unique_ptr<Transfer_Engine> engine_;
};

TEST_P(Engine, WritesEveryBlockWhileTheAddressIsNotAboveTheEnd) {
  struct Size_Case {
    std::size_t size;
    int blocks;
  };
  for (const Size_Case c : {Size_Case{100, 2}, Size_Case{128, 3}, Size_Case{1, 1}, Size_Case{64, 2}}) {
    SCOPED_TRACE(c.size);
    Connect();
    const std::string data = Pattern(c.size, 3);
    std::vector<Transfer_Progress> seen;
    const Update_Result<Firmware_Figures> figures =
        engine_->Write_Area(Area::kFirmware, Bytes(data), [&seen](const Transfer_Progress& p) { seen.push_back(p); });
    ASSERT_TRUE(figures.ok()) << figures.error().message;
    EXPECT_EQ(converter_->Counts().write, static_cast<std::uint32_t>(c.blocks));
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(c.blocks));
    EXPECT_EQ(seen.back().blocks, c.blocks);
    EXPECT_GT(seen.back().address, seen.back().end);
    EXPECT_EQ(converter_->Memory(0x8000, data.size()), data);
    // The rest of the last block is zeros.
    const std::size_t rest = 64 * static_cast<std::size_t>(c.blocks) - data.size();
    EXPECT_EQ(converter_->Memory(0x8000 + static_cast<std::uint32_t>(data.size()), rest), std::string(rest, '\0'));
    EXPECT_EQ(figures->start, 0x8000u);
    EXPECT_EQ(figures->end, 0x8000u + data.size());
    EXPECT_EQ(figures->byte_sum, Sum(data));
    Expect_No_Violation();
  }
}

TEST_P(Engine, ReadsARangeInWholeBlocksAndTheReadBackOfAWriteWithItsExtraBlock) {
  settings_.converter.project = Pattern(4096, 5);
  Connect();
  const Update_Result<std::vector<std::uint8_t>> range = engine_->Read_Range(kProjectAddress, 100, "project read");
  ASSERT_TRUE(range.ok()) << range.error().message;
  EXPECT_EQ(Text(*range), settings_.converter.project.substr(0, 100));
  EXPECT_EQ(converter_->Counts().read, 2u);
  // A write of 128 bytes sent three blocks; its read-back asks for them all.
  const Update_Result<std::vector<std::uint8_t>> back = engine_->Read_Range(kProjectAddress, 128 + 1, "read-back");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->size(), 129u);
  EXPECT_EQ(converter_->Counts().read, 2u + 3u);
  const std::vector<std::string> requests = converter_->Requests();
  EXPECT_NE(requests.back().find("address=0x067880 count=64"), std::string::npos) << requests.back();
  Expect_No_Violation();
}

TEST_P(Engine, AWriteSendsTheFirmwareInformationAndTheWordsWithTheirCommands) {
  const struct {
    Memory_Word word;
    std::string data;
    const char* request;
  } cases[] = {
      {Memory_Word::kFirmwareInformation, Pattern(12, 1), "command=0B address=0x078100 count=12"},
      {Memory_Word::kProtectionWord, std::string("\0\0\0\x48", 4), "command=0B address=0x078000 count=4"},
      {Memory_Word::kProjectHeader, Pattern(16, 2), "command=02 address=0x067800 count=16"},
  };
  Connect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    ASSERT_TRUE(engine_->Write_Word(c.word, Bytes(c.data)).ok());
    EXPECT_NE(converter_->Requests().back().find(c.request), std::string::npos) << converter_->Requests().back();
    EXPECT_EQ(converter_->Memory(Word_Address(c.word), c.data.size()), c.data);
    const Update_Result<std::vector<std::uint8_t>> read = engine_->Read_Word(c.word);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->size(), kWordReadSize);
    EXPECT_EQ(Text(*read).substr(0, c.data.size()), c.data);
    EXPECT_NE(converter_->Requests().back().find("count=16"), std::string::npos) << converter_->Requests().back();
  }
  Expect_No_Violation();
}

TEST_P(Engine, ALostOrSpoiltReplyAsksTheSameBlockOrRequestAgain) {
  using sim::Request_Kind;
  const struct {
    const char* name;
    Request_Kind kind;
    bool corrupt;
    std::function<bool(Transfer_Engine&)> run;
    std::uint32_t requests;
  } cases[] = {
      {"block write", Request_Kind::Write, false,
       [](Transfer_Engine& e) { return e.Write_Area(Area::kFirmware, Bytes(Pattern(150, 9))).ok(); }, 3 + 1},
      {"block read", Request_Kind::Read, true,
       [](Transfer_Engine& e) { return e.Read_Range(kFirmwareAddress, 150, "firmware read").ok(); }, 3 + 1},
      {"protection read", Request_Kind::Read, true,
       [](Transfer_Engine& e) { return e.Read_Word(Memory_Word::kProtectionWord).ok(); }, 2},
      {"header read", Request_Kind::Read, false,
       [](Transfer_Engine& e) { return e.Read_Word(Memory_Word::kProjectHeader).ok(); }, 2},
      {"firmware information write", Request_Kind::Write, false,
       [](Transfer_Engine& e) { return e.Write_Word(Memory_Word::kFirmwareInformation, Bytes(Pattern(12, 4))).ok(); },
       2},
      {"header write", Request_Kind::Write, true,
       [](Transfer_Engine& e) { return e.Write_Word(Memory_Word::kProjectHeader, Bytes(Pattern(16, 4))).ok(); }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings_ = {};
    // The second request of a block transfer, the first of a single one.
    const std::uint32_t spoilt = c.requests > 2 ? 2 : 1;
    if (c.corrupt) {
      Corrupt(c.kind, spoilt, 1);
    } else {
      Drop(c.kind, spoilt, 1);
    }
    Connect(3);
    EXPECT_TRUE(c.run(*engine_));
    const sim::Converter_Counts counts = converter_->Counts();
    EXPECT_EQ(c.kind == Request_Kind::Write ? counts.write : counts.read, c.requests);
    Expect_No_Violation();
  }
}

TEST_P(Engine, ABlockOrRequestFailingMaxTriesTimesEndsItNamingTheAddress) {
  using sim::Request_Kind;
  const struct {
    const char* name;
    Request_Kind kind;
    std::function<Failure(Transfer_Engine&)> run;
    const char* says;
  } cases[] = {
      {"block write", Request_Kind::Write,
       [](Transfer_Engine& e) { return e.Write_Area(Area::kFirmware, Bytes(Pattern(300, 1))).error(); },
       "the firmware write stopped: the block at 0x08040 failed 3 times in a row"},
      {"block read", Request_Kind::Read,
       [](Transfer_Engine& e) { return e.Read_Range(kFirmwareAddress, 300, "firmware read-back").error(); },
       "the firmware read-back stopped: the block at 0x08040 failed 3 times in a row"},
      {"firmware information write", Request_Kind::Write,
       [](Transfer_Engine& e) {
         return e.Write_Word(Memory_Word::kFirmwareInformation, Bytes(Pattern(12, 1))).error();
       },
       "the firmware information write at 0x78100 failed 3 times in a row"},
      {"protection read", Request_Kind::Read,
       [](Transfer_Engine& e) { return e.Read_Word(Memory_Word::kProtectionWord).error(); },
       "the protection word read at 0x78000 failed 3 times in a row"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings_ = {};
    // Block transfers lose every reply from their second block on.
    const bool block = std::string(c.name).starts_with("block");
    Drop(c.kind, block ? 2 : 1, 0);
    Connect(3);
    const Failure failure = c.run(*engine_);
    EXPECT_EQ(failure.kind, Failure_Kind::kTransfer);
    EXPECT_EQ(failure.message, c.says);
    const sim::Converter_Counts counts = converter_->Counts();
    EXPECT_EQ(c.kind == Request_Kind::Write ? counts.write : counts.read, (block ? 1u : 0u) + 3u);
  }
}

TEST_P(Engine, AnUnpluggedAdapterEndsTheTransferWithThePortsError) {
  // The line is cut at the third block request.
  settings_.converter.hangup_after = 3;
  Connect();
  const Update_Result<Firmware_Figures> written = engine_->Write_Area(Area::kFirmware, Bytes(Pattern(640, 1)));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().kind, Failure_Kind::kPortLost);
  // The system's own words: EIO on the serial line; on SocketCAN the
  // interface named as gone, or the socket's own error, whichever the cut
  // peer shows first.
  const std::string& error = written.error().message;
  EXPECT_TRUE(error.starts_with("the firmware write stopped, the port failed: ")) << error;
  if (On_Serial_Line()) {
    EXPECT_NE(error.find("(Error: 5) "), std::string::npos) << error;
  } else {
    EXPECT_TRUE(error.find("can0 is gone or down") != std::string::npos ||
                error.find("can0: receive: ") != std::string::npos)
        << error;
  }
  // What is asked next on the lost port ends at once the same way.
  EXPECT_EQ(engine_->Read_Word(Memory_Word::kProtectionWord).error().kind, Failure_Kind::kPortLost);
}

// An orderly stop ends a transfer between two requests: the block under way
// is answered, no other is sent.
TEST_P(Engine, AStopRequestEndsATransferBeforeItsNextBlock) {
  Connect();
  const Update_Result<Firmware_Figures> written =
      engine_->Write_Area(Area::kFirmware, Bytes(Pattern(640, 1)), [this](const Transfer_Progress& progress) {
        if (progress.blocks == 2) stop_request_ = true;
      });
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().kind, Failure_Kind::kStopped);
  EXPECT_EQ(written.error().message, "the firmware write was stopped");
  EXPECT_EQ(converter_->Counts().write, 2u);
  Expect_No_Violation();
}

// From another thread, while a block that is never answered is tried again
// and again: a stop request gives up the wait for its reply, an abort ends
// everything.
TEST_P(Engine, AStopRequestOrAnAbortEndsAnEndlesslyRetriedBlock) {
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "abort" : "stop request");
    settings_ = {};
    stop_request_ = false;
    Drop(sim::Request_Kind::Write, 1, 0);
    Connect();
    std::jthread stopper([this, abort](std::stop_token stop) {
      const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
      while (!stop.stop_requested() && converter_->Counts().write < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
      }
      if (abort) {
        channel_->Stop();
      } else {
        stop_request_ = true;
      }
    });
    const Update_Result<Firmware_Figures> written = engine_->Write_Area(Area::kFirmware, Bytes(Pattern(64, 1)));
    stopper.join();
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().kind, Failure_Kind::kStopped);
    EXPECT_FALSE(channel_->Port_Failed());
  }
}

TEST_P(Engine, AnAbortEndsASearchAtOnce) {
  settings_.converter_present = false;
  Connect(0, false);
  int tried = 0;
  // Aborted from another thread in real use (the window closes); here from
  // the search's own report, so that the moment is exact.
  const common::Result<std::int32_t> found =
      Boot_Dialogue(*channel_).Enter_Boot(0, [this, &tried](const Search_Event& event) {
        if (event.kind == Search_Event::Kind::kTrying && ++tried == 3) channel_->Stop();
      });
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().message, "Stopped");
  EXPECT_EQ(tried, 3);
  EXPECT_FALSE(channel_->Port_Failed());
}

TEST_P(Engine, RefusedOperationsSendNothing) {
  Connect();
  const std::size_t traffic = converter_->Traffic();
  EXPECT_EQ(engine_->Write_Area(Area::kFirmware, {}).error().kind, Failure_Kind::kFileRefused);
  const std::string too_long(Largest_File(Area::kProject) + 1, 'x');
  EXPECT_EQ(engine_->Write_Area(Area::kProject, Bytes(too_long)).error().kind, Failure_Kind::kFileRefused);
  EXPECT_EQ(engine_->Write_Word(Memory_Word::kProtectionWord, Bytes(std::string(65, 'x'))).error().kind,
            Failure_Kind::kFileRefused);
  EXPECT_FALSE(engine_->Read_Range(0x8000, 0, "read").ok());
  // Its end would wrap past the top of the address space to address 0.
  EXPECT_FALSE(engine_->Read_Range(0xFFFFFFC0, 0x80, "read").ok());
  EXPECT_EQ(converter_->Traffic(), traffic);
}

TEST(Area_Refusal, TheLastBlockMustEndInsideTheArea) {
  const struct {
    Area area;
    std::uintmax_t size;
    bool fits;
  } cases[] = {{Area::kFirmware, 0, false},          {Area::kFirmware, 0x5F800 - 64, true},
               {Area::kFirmware, 0x5F800 - 1, true}, {Area::kFirmware, 0x5F800, false},
               {Area::kProject, 4096, true},         {Area::kProject, 0x10800 - 1, true},
               {Area::kProject, 0x10800, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(!Area_Refusal(c.area, c.size).has_value(), c.fits) << c.size;
    // Blocks go while their address is not above start + size: the last
    // one starts at the end rounded down to a block.
    if (c.fits) {
      EXPECT_LE(Area_Address(c.area) + c.size / 64 * 64 + 64, Area_End(c.area)) << c.size;
    }
  }
  EXPECT_EQ(Area_Refusal(Area::kProject, 0x10800)->message,
            "67584 bytes do not fit the project area (at most 67583 bytes); nothing was sent");
}

TEST_P(Engine, APortThatDidNotOpenFailsEveryStepWithThePortsWords) {
  if (!On_Serial_Line()) GTEST_SKIP() << "the stand-in's interface always opens";
  refuse_open_ = ENOENT;
  Connect(0, false);
  EXPECT_FALSE(channel_->Is_Open());
  const common::Result<std::int32_t> found = Boot_Dialogue(*channel_).Enter_Boot(0);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().message, "Write error (Error: 9) ");
}

INSTANTIATE_TEST_SUITE_P(Interfaces, Engine, ::testing::ValuesIn(testing::All_Interface_Kinds()),
                         [](const auto& info) { return testing::Test_Name(info.param); });

}  // namespace
}  // namespace busflash
