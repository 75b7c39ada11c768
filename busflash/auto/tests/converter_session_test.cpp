// The session with the converter over every kind of interface, against
// converter-sim's converter in-process: the protection rule before any area
// is touched, the memory operations and what they leave in files.
#include "busflash/auto/converter_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>

#include "busflash/channel/hex_text.h"
#include "busflash/testing/byte_pattern.h"
#include "busflash/testing/session_fixture.h"

namespace busflash {
namespace {

namespace fs = std::filesystem;
using common::updater::Interface_Kind;
using testing::Pattern;

// The session fixture already brings GoogleTest's Test class with it, so only the parameter
// interface is added; TestWithParam would bring in Test a second time. Every TEST_P below runs
// once for each kind of interface.
class Session : public testing::Session_Fixture, public ::testing::WithParamInterface<Interface_Kind> {
 protected:
  // Changes to settings_ have to be made before this call to reach the simulated converter. Each
  // call starts afresh with the counters at zero, which the tests that connect in a loop rely on.
  void Connect(int max_tries = 0) { Connect_Over(GetParam(), max_tries); }

  // Reading the protection word costs one read request. That is the leading 1 in the read counts
  // further down, and why the first block of an area is read number 2.
  void Connect_And_Accept(int max_tries = 0) {
    Connect(max_tries);
    ASSERT_EQ(session_->Read_Protection()->verdict, Protection_Reading::Verdict::kAccepted);
  }
};

TEST_P(Session, NoAreaIsTouchedBeforeAnAcceptedProtectionWord) {
  // A word that the session rejects, as the last stage needs.
  settings_.converter.protection_word = 0x1234;
  const fs::path source = Write("bank1.bin", Pattern(100, 1));
  const fs::path target = File("read.bin");
  // Every operation is reduced to the kind of its failure, so that one loop can ask all of them
  // for the same answer.
  const struct {
    const char* name;
    std::function<Failure_Kind(Converter_Session&)> run;
  } operations[] = {
      {"update", [&](Converter_Session& s) { return s.Update_Area(Area::kProject, source).error().kind; }},
      {"read project", [&](Converter_Session& s) { return s.Read_Project(target).error().kind; }},
      {"read firmware", [&](Converter_Session& s) { return s.Read_Firmware(target).error().kind; }},
      {"header read", [](Converter_Session& s) { return s.Read_Project_Header().error().kind; }},
      {"header write",
       [](Converter_Session& s) {
         return s.Write_Project_Header({1, 2, 3}).error().kind;
       }},
      {"information read", [](Converter_Session& s) { return s.Read_Firmware_Information().error().kind; }},
  };
  // Before the search, before the word was read, and with a word refused.
  for (int stage = 0; stage < 3; ++stage) {
    Connect();
    if (stage == 0) {
      // Connecting once more puts the session back to the state before a search. Stage 1 skips
      // this and so has a converter that was found but whose word was never read.
      ASSERT_TRUE(session_->Connect(converter_->Port_Argument()).ok());
    }
    if (stage == 2) {
      ASSERT_EQ(session_->Read_Protection()->verdict, Protection_Reading::Verdict::kRejected);
    }
    for (const auto& operation : operations) {
      EXPECT_EQ(operation.run(*session_), Failure_Kind::kProtection) << operation.name << " at stage " << stage;
    }
    EXPECT_EQ(converter_->Counts().write, 0u);
    // The one read at the last stage is that of the protection word itself; the refused operations
    // add none.
    EXPECT_EQ(converter_->Counts().read, stage == 2 ? 1u : 0u);
    // A refused read must not even create an empty target.
    EXPECT_FALSE(fs::exists(target));
  }
}

TEST_P(Session, TheProtectionWordIsJudgedAndWrittenAndTheHeaderGoesAndComesBack) {
  settings_.converter.protection_word = 0x1234;
  Connect();
  EXPECT_EQ(session_->Read_Protection()->verdict, Protection_Reading::Verdict::kRejected);
  EXPECT_FALSE(session_->Protection_Accepted());
  // This write is allowed although the word was just rejected: it is the way out of that state, so
  // it cannot itself require an accepted word.
  EXPECT_TRUE(session_->Write_Protection_Word(0x48).ok());
  // The word is stored with its highest byte first, unlike the header below. The length is given
  // because the text begins with zero bytes and would otherwise end before the first of them.
  EXPECT_EQ(converter_->Memory(kProtectionAddress, 4), std::string("\0\0\0\x48", 4));
  // The word is read again after the write, and it is this reading that opens the way to the
  // header operations below.
  const Protection_Reading reading = *session_->Read_Protection();
  EXPECT_EQ(reading.verdict, Protection_Reading::Verdict::kAccepted);
  EXPECT_EQ(reading.word, 0x48u);

  // The values are stored with the lowest byte first: 250000 is 0x0003D090 and becomes 90 D0 03
  // 00, 33333 is 0x8235 and becomes 35 82 00 00. The block is 16 bytes long, and the four after
  // the board value are zero.
  EXPECT_TRUE(session_->Write_Project_Header({250000, 33333, 0x55}).ok());
  EXPECT_EQ(converter_->Memory(kProjectAddress, 16),
            std::string("\x90\xD0\x03\x00\x35\x82\x00\x00\x55\x00\x00\x00\x00\x00\x00\x00", 16));
  const Update_Result<Project_Header> header = session_->Read_Project_Header();
  ASSERT_TRUE(header.ok());
  EXPECT_EQ(header->can0_bit_rate, 250000u);
  EXPECT_EQ(header->can1_bit_rate, 33333u);
  EXPECT_EQ(header->board, 0x55u);
  EXPECT_EQ(converter_->Violations(), 0) << ::testing::PrintToString(converter_->Log());
}

TEST_P(Session, ReadsTheProjectAndTheFirmwareIntoFilesByteForByte) {
  settings_.converter.project = Pattern(4096, 7);
  // Deliberately not a multiple of the block size: 4096 bytes in 64 reads make 64 bytes a block,
  // so 1000 bytes end inside the sixteenth.
  settings_.converter.firmware = Pattern(1000, 9);
  Connect_And_Accept();
  // An existing file is there to be replaced by a complete read.
  const fs::path project = Write("project.bin", "an older copy");
  const Update_Status read = session_->Read_Project(project);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(Read(project), settings_.converter.project);
  // Whole blocks only: 64 of them, no extra one.
  EXPECT_EQ(converter_->Counts().read, 1u + 64u);
  // All of it read, but there is no folder to put it in.
  EXPECT_EQ(session_->Read_Project(dir_ / "no" / "folder.bin").error().kind, Failure_Kind::kFileUnwritable);

  const Update_Result<Firmware_Figures> information = session_->Read_Firmware_Information();
  ASSERT_TRUE(information.ok());
  EXPECT_EQ(information->start, kFirmwareAddress);
  // The end is the address after the last byte, so end minus start is the length, here 1000.
  EXPECT_EQ(information->end, kFirmwareAddress + 1000);
  ASSERT_TRUE(session_->Read_Firmware(File("firmware.bin")).ok());
  // Exactly 1000 bytes: what the last block holds beyond the end given by the information does not
  // get into the file.
  EXPECT_EQ(Read(File("firmware.bin")), settings_.converter.firmware);
  EXPECT_EQ(converter_->Counts().write, 0u);
  EXPECT_EQ(converter_->Violations(), 0) << ::testing::PrintToString(converter_->Log());
}

TEST_P(Session, AReadThatDoesNotCompleteLeavesTheFileAsItWas) {
  settings_.converter.project = Pattern(4096, 7);
  // The tenth block and every one after it get no answer.
  settings_.converter.drops = {{sim::Request_Kind::Read, 11, 0}};
  // With a limit of two tries the silent block ends the read with an error instead of being asked
  // for again and again.
  Connect_And_Accept(2);
  const fs::path project = Write("project.bin", "an older copy");
  const Update_Status read = session_->Read_Project(project);
  EXPECT_EQ(read.error().kind, Failure_Kind::kTransfer);
  // Nine blocks had already arrived by then. They must not show up in the target, so the old
  // content may be replaced only once the whole area has been read.
  EXPECT_EQ(Read(project), "an older copy");
}

TEST_P(Session, FirmwareInformationThatDescribesNoFirmwareIsNamedAndNothingIsRead) {
  const struct {
    const char* name;
    // Start and end come first in the three words. Without a value the information stays erased,
    // and both read as 0xFFFFFFFF.
    std::optional<std::array<std::uint32_t, 3>> figures;
    const char* says;
  } cases[] = {
      {"erased", std::nullopt, "start 0xFFFFFFFF, end 0xFFFFFFFF"},
      {"another start", std::array<std::uint32_t, 3>{0x9000, 0xA000, 0}, "start 0x00009000"},
      {"beyond the area", std::array<std::uint32_t, 3>{0x8000, 0x67801, 0}, "end 0x00067801"},
      {"end before start", std::array<std::uint32_t, 3>{0x8000, 0x7000, 0}, "end 0x00007000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings_.converter.firmware_info = c.figures;
    // Connects anew in every round, because the figures just set have to reach a new simulated
    // converter.
    Connect_And_Accept();
    const Update_Status read = session_->Read_Firmware(File("firmware.bin"));
    EXPECT_EQ(read.error().kind, Failure_Kind::kOutOfArea);
    EXPECT_NE(read.error().message.find(c.says), std::string::npos) << read.error().message;
    // The protection word and the information, nothing after them.
    EXPECT_EQ(converter_->Counts().read, 2u);
    EXPECT_FALSE(fs::exists(File("firmware.bin")));
  }
}

TEST_P(Session, AfterGoToApplicationTheConverterIsNoLongerFound) {
  Connect_And_Accept();
  EXPECT_TRUE(session_->In_Boot_Loader());
  ASSERT_TRUE(session_->Go_To_Application().ok());
  EXPECT_FALSE(session_->In_Boot_Loader());
  // Leaving the boot-loader also takes back the acceptance, so the header read that follows is
  // refused at once with kProtection and does not wait for a converter that no longer answers.
  EXPECT_FALSE(session_->Protection_Accepted());
  EXPECT_EQ(session_->Read_Project_Header().error().kind, Failure_Kind::kProtection);
  EXPECT_FALSE(converter_->In_Boot_Loader());
}

TEST_P(Session, ASearchStartsAtTheRateLastFoundThenTheConfiguredOne) {
  settings_.converter.application_rate = 125000;
  // Built by hand and not through Connect, because the session needs a memory and a configured
  // rate in its setup before it is created.
  converter_ = std::make_unique<testing::Simulated_Interface>(GetParam(), settings_);
  Session_Setup setup = converter_->Session();
  setup.memory = std::make_shared<const Bit_Rate_Memory>(File("bit-rates"));
  setup.configured_bit_rate = 500000;
  Converter_Session session(std::move(setup));
  std::vector<Search_Event> events;
  // Gives the first rate tried and the reason for it. The 0 at the end matches neither expected
  // pair, so a search that tried nothing fails the comparison.
  auto first_tried = [&events]() -> std::pair<std::uint32_t, Search_Reason> {
    for (const Search_Event& e : events) {
      if (e.kind == Search_Event::Kind::kTrying) return {e.bit_rate, e.why};
    }
    return {0, Search_Reason::kInOrder};
  };
  // In the first round the memory is still empty, so the configured 500000 is tried first,
  // although the converter is then found at 125000. That rate is remembered and comes before the
  // configured one in the second round.
  for (const auto& [rate, why] :
       {std::pair{500000u, Search_Reason::kConfigured}, std::pair{125000u, Search_Reason::kRemembered}}) {
    events.clear();
    ASSERT_TRUE(session.Connect(converter_->Port_Argument()).ok());
    const Update_Result<Found_Converter> found =
        session.Find(0, [&events](const Search_Event& e) { events.push_back(e); });
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->bit_rate, 125000u);
    EXPECT_EQ(first_tried(), std::pair(rate, why));
    // The observer hears the end, after the last rate tried.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, Search_Event::Kind::kEnded);
    // Sends the converter back to its application so that the next round has to search for it
    // again.
    ASSERT_TRUE(session.Go_To_Application().ok());
  }
  // What it found is kept for the port.
  EXPECT_EQ(Bit_Rate_Memory(File("bit-rates")).Recall(converter_->Port_Argument()), 125000u);
}

TEST_P(Session, AConverterNotFoundNamesWhatMayBeSilent) {
  settings_.converter_present = false;
  converter_ = std::make_unique<testing::Simulated_Interface>(GetParam(), settings_);
  Converter_Session session(converter_->Session());
  ASSERT_TRUE(session.Connect(converter_->Port_Argument()).ok());
  // Index 8 stands for 250000 bit/s, so a single rate is tried, and the message can name it.
  const Update_Result<Found_Converter> found = session.Find(8);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().kind, Failure_Kind::kNotFound);
  // Only the USB-CAN adapter answers none of its commands: it may be the
  // one that is silent.
  if (GetParam() == Interface_Kind::kUsbCanAdapter) {
    EXPECT_EQ(found.error().message,
              "no converter answered at 250000 bit/s: either nothing answers on /dev/ttyUSB0 (a wrong port, or no "
              "USB-CAN adapter on it), or the converter is off, not on the bus, or at another bit rate");
  } else {
    EXPECT_EQ(found.error().message,
              "no converter answered at 250000 bit/s: the converter is off, not on the bus, or at "
              "another bit rate");
  }
}

// The file is read once, before anything is sent; what was sent is what the
// read-back is compared with, in memory: the file may go, and no copy is
// written anywhere.
TEST_P(Session, TheReadBackIsComparedWithWhatWasSent) {
  Connect_And_Accept();
  const fs::path source = Write("bank1.bin", Pattern(700, 3));
  Area_Update update;
  // The read-back is off unless asked for, and on_step reports each phase as it begins.
  update.read_back = true;
  update.on_step = [&source](Area_Update::Step step) {
    // Removes the source at the moment writing begins. A second look at the file, for the rest of
    // the data or for the comparison, would then fail.
    if (step == Area_Update::Step::kWriting) fs::remove(source);
  };
  const Update_Status updated = session_->Update_Area(Area::kProject, source, update);
  EXPECT_TRUE(updated.ok()) << updated.error().message;
  EXPECT_EQ(converter_->Memory(kProjectAddress, 700), Pattern(700, 3));
  // The source is gone, so any file left in the folder would be a copy made by the update.
  EXPECT_TRUE(fs::is_empty(dir_));
  // 11 blocks each way: the read-back asks for the write's extra block too.
  EXPECT_EQ(converter_->Counts().write, 11u);
  EXPECT_EQ(converter_->Counts().read, 1u + 11u);
}

TEST_P(Session, AReadBackThatDiffersNamesTheFirstAddress) {
  // The simulated converter stores this byte correctly and inverts it only when it is read back.
  settings_.converter.readback_flips = {kProjectAddress + 100};
  Connect_And_Accept();
  const fs::path source = Write("bank1.bin", Pattern(700, 3));
  Area_Update update;
  update.read_back = true;
  const Update_Status updated = session_->Update_Area(Area::kProject, source, update);
  ASSERT_FALSE(updated.ok());
  EXPECT_EQ(updated.error().kind, Failure_Kind::kReadBackDiffers);
  // The offset of 100 is 0x64, which added to 0x67800 gives the 0x67864 in the message. The casts
  // keep the values to one byte: char may be signed, and ~ works on an int and would set the upper
  // bits too.
  const auto wrote = static_cast<std::uint8_t>(Pattern(700, 3)[100]);
  EXPECT_EQ(updated.error().message, "what was read back differs from " + source.string() + " at 0x67864 (written 0x" +
                                         Hex_Text(wrote, 2) + ", read 0x" +
                                         Hex_Text(static_cast<std::uint8_t>(~wrote), 2) + ")");
}

TEST_P(Session, AFileThatCannotBeSentIsRefusedWithWhyAndNothingIsSent) {
  Connect_And_Accept();
  // Opening a FIFO for reading normally waits until someone writes to it, so its type has to be
  // found out in a way that does not wait.
  const fs::path fifo = File("firmware.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    fs::path file;
    Failure_Kind kind;
    std::string says;
  } cases[] = {
      {File("missing.sim"), Failure_Kind::kFileMissing, "firmware file not found: " + File("missing.sim").string()},
      {dir_, Failure_Kind::kFileRefused, dir_.string() + " is a folder, not a file"},
      {"/dev/null", Failure_Kind::kFileRefused, "/dev/null is a device, not a file"},
      // Refused without blocking on the pipe.
      {fifo, Failure_Kind::kFileRefused, fifo.string() + " is a FIFO, not a file"},
      {Write("empty.sim", ""), Failure_Kind::kFileRefused,
       File("empty.sim").string() + ": the file is empty; nothing was sent"},
  };
  for (const auto& c : cases) {
    const Update_Status updated = session_->Update_Area(Area::kFirmware, c.file);
    // The accepted session is kept for all rows: a refused file does not spoil it for the next
    // one.
    ASSERT_FALSE(updated.ok()) << c.file;
    EXPECT_EQ(updated.error().kind, c.kind) << c.file;
    EXPECT_EQ(updated.error().message, c.says);
  }
  // Checked once after all rows, so it covers every one of them.
  EXPECT_EQ(converter_->Counts().write, 0u);
}

// A single request whose reply is lost or spoilt is asked again: a
// converter whose word is fine is not refused for one lost frame, and a
// firmware is not failed for one lost acknowledgement of its information.
TEST_P(Session, ALostReplyToASingleRequestDoesNotEndTheUpdate) {
  // Spoils the reply to the first read only, which is the one for the protection word.
  settings_.converter.corruptions = {{sim::Request_Kind::Read, 1, 1}};
  // 1000 bytes are 16 blocks: the information is write 17.
  settings_.converter.drops = {{sim::Request_Kind::Write, 17, 1}};
  // Up to three tries leave room for the one repeat that each fault calls for.
  Connect(3);
  const Update_Result<Protection_Reading> reading = session_->Read_Protection();
  ASSERT_TRUE(reading.ok()) << reading.error().message;
  EXPECT_EQ(reading->verdict, Protection_Reading::Verdict::kAccepted);
  const Update_Status updated = session_->Update_Area(Area::kFirmware, Write("f.sim", Pattern(1000, 8)));
  EXPECT_TRUE(updated.ok()) << updated.error().message;
  // The spoilt read and its repeat; an update without a read-back adds none.
  EXPECT_EQ(converter_->Counts().read, 2u);
  // Sixteen blocks of firmware and the information sent twice. Only the unanswered request is
  // repeated, not the firmware before it.
  EXPECT_EQ(converter_->Counts().write, 16u + 2u);
  // Erased memory is all 0xFF, so anything else shows that the information was written.
  EXPECT_NE(converter_->Memory(kFirmwareInfoAddress, 12), std::string(12, '\xFF'));
}

// Test_Name turns the kind of interface into the last part of each test name, so a failure shows
// which interface it belongs to.
INSTANTIATE_TEST_SUITE_P(Interfaces, Session, ::testing::ValuesIn(testing::All_Interface_Kinds()),
                         [](const auto& info) { return testing::Test_Name(info.param); });

}  // namespace
}  // namespace busflash
