/*
 * Drives one connection to the converter through a worker: an operation is started there, waited
 * for until the worker is idle, and its last result is turned into an outcome with a message.
 * Prepare makes the channel, Open hands it to the worker, Find sets found_, and Read_Protection
 * sets protection_; the area, header and information operations check both through Not_Allowed.
 * Release drops all of this together, so found_ is never set without a worker. Stops arrive as
 * flags that are checked between steps, while Abort also reaches the worker directly, under
 * worker_mutex_.
 */
#include "busflash/auto/converter_session.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "busflash/boot/compare_files.h"
#include "busflash/boot/protection.h"
#include "busflash/channel/hex_text.h"
#include "common/atomic_file.h"
#include "common/little_endian.h"
#include "common/updater_contract.h"

namespace busflash {
namespace {

// An address of the converter's memory as messages show it: "0x08040".
std::string Hex_Address(std::uint32_t address) { return "0x" + Hex_Text(address, 5); }

Memory_Result Failed(Memory_Outcome outcome, std::string message) { return {outcome, std::move(message), 0}; }

}  // namespace

// Fractions of a microsecond are cut off: a pause of 500 ms at factor 0.001 becomes 500
// microseconds, and one of 500 microseconds becomes zero.
Session_Timing Session_Timing::Scaled(double factor) const {
  auto scale = [factor](Duration d) {
    return Duration(static_cast<Duration::rep>(static_cast<double>(d.count()) * factor));
  };
  Session_Timing t = *this;
  t.link = link.Scaled(factor);
  t.step_pause = scale(step_pause);
  t.information_pause = scale(information_pause);
  t.progress_period = scale(progress_period);
  return t;
}

// Expects an address not below the start, since the subtraction is unsigned. With start 0x1000,
// end 0x1100 and address 0x1080, 128 of 256 bytes have passed and the result is 50. The product is
// formed in 64 bits because passed * 100 would overflow 32 bits from about 43 million bytes on.
int Progress_Position(std::uint32_t address, std::uint32_t start_address, std::uint32_t end_address) {
  const std::uint32_t passed = address - start_address;
  const std::uint32_t range = end_address - start_address;
  if (passed == 0 || range == 0) return 0;
  // The last block starts at the end address, so the address passes the
  // range's end; a bar shows at most 100.
  return static_cast<int>(std::min<std::uint64_t>(100, std::uint64_t{passed} * 100 / range));
}

std::string Search_Step_Text(const Search_Event& event) {
  // An empty reason drops its comma as well, which leaves a text such as "500000 bit/s (3 more)".
  const std::string_view why = Search_Reason_Text(event.why);
  return std::to_string(event.bit_rate) + " bit/s" + (why.empty() ? "" : ", " + std::string(why)) + " (" +
         std::to_string(event.remaining) + " more)";
}

// clock_ is taken from setup_, not from the parameter, which has been moved from by then. This
// relies on setup_ being declared before clock_.
Converter_Session::Converter_Session(Session_Setup setup)
    : setup_(std::move(setup)), clock_(setup_.clock != nullptr ? setup_.clock : &common::serial::Real_Clock()) {}

Converter_Session::~Converter_Session() { Close(); }

common::Status Converter_Session::Prepare(std::string_view port_argument) {
  // A stop asked for before the run got here still holds: only Close
  // forgets it.
  Release();
  common::Result<std::unique_ptr<Can_Channel>> channel =
      Channel_For(port_argument, setup_.factories, Channel_Setup{setup_.clock, setup_.timing.link});
  // A port argument that names no port still costs the earlier connection, because Release has
  // already dropped it.
  if (!channel) return channel.error();
  prepared_ = std::move(*channel);
  // Kept as the key under which Find recalls and remembers the port's bit rate.
  port_argument_ = port_argument;
  return common::Status::Ok();
}

// Open moves the channel from prepared_ into the worker, so both places are looked at. Without a
// channel in either there is no refusal to report; Find then fails with its own message.
std::optional<std::string> Converter_Session::Refusal(std::int32_t index) const {
  Can_Channel* channel = prepared_ ? prepared_.get() : (worker_ ? &worker_->Channel() : nullptr);
  if (channel == nullptr) return std::nullopt;
  return Boot_Dialogue(*channel).Refusal(index);
}

common::Status Converter_Session::Open() {
  if (!prepared_) return common::Error{"no port chosen"};
  {
    // The check of aborted_ and the creation of the worker share one lock, and Abort sets the flag
    // before it takes that lock. So either the abort is seen here and no worker is made, or Abort
    // finds the new worker and ends it.
    std::lock_guard lock(worker_mutex_);
    if (aborted_) return common::Error{std::string(kStoppedText)};
    worker_ = std::make_unique<TUSB_CAN>(std::move(prepared_), setup_.max_tries);
  }
  worker_->Start();
  worker_->Wait_Port_Opened(kWaitForever);
  // Asked before the port's state, so that an opening cut short by a stop is reported as stopped
  // and not as a port error.
  if (Stopping()) return common::Error{std::string(kStoppedText)};
  if (!worker_->Port_Open()) return common::Error{worker_->Open_Error().message};
  return common::Status::Ok();
}

common::Status Converter_Session::Connect(std::string_view port_argument) {
  if (common::Status prepared = Prepare(port_argument); !prepared) return prepared;
  return Open();
}

void Converter_Session::Close() {
  Release();
  // Cleared only after Release, so a stop that arrives while the worker is being stopped is
  // forgotten too.
  stop_requested_ = false;
  aborted_ = false;
}

void Converter_Session::Release() {
  // The worker is taken out under the lock but stopped outside it. Abort from another thread then
  // finds either a live worker or none, and does not have to wait for the lock however long Stop
  // takes.
  std::unique_ptr<TUSB_CAN> worker;
  {
    std::lock_guard lock(worker_mutex_);
    worker = std::move(worker_);
  }
  if (worker) worker->Stop();
  prepared_.reset();
  // Both describe the converter on the connection just dropped; keeping them would let area
  // operations through on the next one before its protection word was read.
  found_.reset();
  protection_ = {};
}

bool Converter_Session::Is_Open() const { return worker_ && worker_->Port_Open(); }

std::string Converter_Session::Port_Error() const {
  return worker_ && worker_->Port_Failed() ? worker_->Port_Error() : std::string();
}

// Takes a mutex, so unlike Request_Stop it must not be called from a signal handler. aborted_
// keeps a later Open from creating a worker, while stop_requested_ is what Stopping reports to the
// running steps.
void Converter_Session::Abort() {
  aborted_ = true;
  stop_requested_ = true;
  std::lock_guard lock(worker_mutex_);
  if (worker_) worker_->Abort();
}

void Converter_Session::Pause(Session_Timing::Duration duration) {
  // The worker's clock: an abort ends the pause at once.
  if (worker_) {
    worker_->Clock().Sleep(duration);
  } else {
    clock_->Sleep(duration);
  }
}

Find_Result Converter_Session::Find(std::int32_t index, const Search_Observer& observer) {
  // Forgotten before the attempt, not after it: a find that fails leaves no converter, and the
  // area operations refuse until a find and a protection reading have succeeded again.
  found_.reset();
  protection_ = {};
  Find_Result result;
  if (!worker_) {
    result.outcome = Find_Result::Outcome::kPortError;
    result.message = "no port chosen";
    return result;
  }
  std::vector<Search_Hint> hints;
  // Hints are gathered for a search only; a given index is tried as it is. With 125000 remembered
  // and 250000 configured, the hints are those two in that order. A rate without a search index is
  // left out, and equal rates give two hints.
  if (index == common::updater::kSearchIndex) {
    const std::optional<std::uint32_t> remembered =
        setup_.memory ? setup_.memory->Recall(port_argument_) : std::nullopt;
    for (const auto& [rate, reason] : {std::pair{remembered, Search_Reason::kRemembered},
                                       std::pair{setup_.configured_bit_rate, Search_Reason::kConfigured}}) {
      const std::optional<std::int32_t> at = rate ? Search_Index_Of(*rate) : std::nullopt;
      if (at) hints.push_back({*at, reason});
    }
  }
  const common::Result<std::int32_t> found = worker_->Enter_Boot(index, observer, hints);
  // Sent whatever the result, before the stop and error checks below, so an observer can rely on
  // hearing the end. The index is -1 when Enter_Boot returned an error.
  if (observer) observer({Search_Event::Kind::kEnded, found ? *found : -1, 0, 0, {}, Search_Reason::kInOrder});
  // A stop wins over the result: even if the converter answered, found_ stays empty and the rate
  // is not remembered.
  if (Stopping()) {
    result.outcome = Find_Result::Outcome::kStopped;
    result.message = kStoppedMessage;
    return result;
  }
  if (!found) {
    result.outcome = Find_Result::Outcome::kPortError;
    result.message = found.error().message;
    return result;
  }
  // An index of zero or less is not an error of the port but a search or try without an answer.
  // The outcome keeps its default and only the message is filled in.
  if (*found <= 0) {
    result.message = Not_Found_Text(index);
    return result;
  }
  found_ = *found;
  result.outcome = Find_Result::Outcome::kFound;
  result.index = *found;
  result.bit_rate = Bit_Rate_Of_Index(*found);
  if (setup_.memory) {
    // Only a search goes faster for it; the update goes on without.
    if (common::Status kept = setup_.memory->Remember(port_argument_, result.bit_rate);
        !kept && setup_.factories.warn) {
      setup_.factories.warn("the bit rate found is not remembered: " + kept.error().message);
    }
  }
  return result;
}

// Uses worker_ unchecked, which Find has tested before. A hint from the channel replaces the
// general causes; without one, a confirmed adapter leaves only the converter as the cause, and an
// unconfirmed one adds the port itself.
std::string Converter_Session::Not_Found_Text(std::int32_t index) const {
  std::string text = index == common::updater::kSearchIndex
                         ? "no converter answered at any bit rate"
                         : "no converter answered at " + std::to_string(Bit_Rate_Of_Index(index)) + " bit/s";
  const Can_Channel& channel = worker_->Channel();
  const std::string converter = "the converter is off, not on the bus, or at another bit rate";
  if (const std::string hint = channel.Answer_Hint(); !hint.empty()) return text + ": " + hint;
  // An adapter that answers none of its commands may be what is silent.
  if (!channel.Adapter_Confirmed()) {
    return text + ": either nothing answers on " + channel.Device() + " (a wrong port, or no " +
           std::string(channel.Kind_Name()) + " on it), or " + converter;
  }
  return text + ": " + converter;
}

Protection_Reading Converter_Session::Read_Protection() {
  // found_ is tested first because it implies a worker, so the call behind it never meets a null
  // pointer. The failures here return an unread result without touching protection_.
  if (!found_ || worker_->Start_Protection_Read() != Start_Result::kStarted) return {};
  worker_->Wait_Idle(kWaitForever);
  if (!worker_->Last_Operation().Succeeded()) return {};
  const auto word = static_cast<std::uint32_t>(worker_->Protection_Word());
  // A rejected word is stored as well, with its value; Not_Allowed refuses it just as it refuses
  // one that was never read.
  protection_ = {busflash::Protection_Accepted(word) ? Protection_Reading::Verdict::kAccepted
                                                     : Protection_Reading::Verdict::kRejected,
                 word};
  return protection_;
}

// The gate in front of the area, header and information operations. Passing it also guarantees
// that worker_ is set, which is why they use it without a check of their own.
std::optional<Memory_Result> Converter_Session::Not_Allowed() const {
  if (!found_) return Failed(Memory_Outcome::kNotAllowed, "no converter was found on this connection");
  if (protection_.verdict != Protection_Reading::Verdict::kAccepted) {
    return Failed(Memory_Outcome::kNotAllowed, "the converter's protection word was not read and accepted");
  }
  return std::nullopt;
}

// Returns only when the worker is idle, so Last_Operation is final afterwards. The period is
// rounded up to whole milliseconds: 1500 microseconds wait as 2 ms, and zero is raised to 1 ms.
void Converter_Session::Wait_Operation(const std::function<void(int)>& on_progress) {
  // At least a millisecond, so a tiny time scale cannot turn the wait into a
  // spin.
  const auto period = std::max(std::chrono::milliseconds(1),
                               std::chrono::ceil<std::chrono::milliseconds>(setup_.timing.progress_period));
  auto show = [this, &on_progress] {
    if (!on_progress) return;
    const Worker_Progress progress = worker_->Progress();
    on_progress(Progress_Position(progress.address, progress.start_address, progress.end_address));
  };
  // Request_Stop only sets a flag; this loop is what passes it on to the worker, at the latest
  // when the current period has run out.
  while (!worker_->Wait_Idle(period)) {
    show();
    // The worker ends the running block first; its operation then ends as
    // stopped.
    if (Stopping()) worker_->Abort();
  }
  // Reports the final position, also for a transfer that ended within the first period and never
  // entered the loop.
  show();
}

// Must be called while the worker is idle and before another operation replaces its result. For
// "project read", address 0x8040 and 50 tries, the text is "the project read stopped: the block at
// 0x08040 failed 50 times in a row".
Memory_Result Converter_Session::Operation_Outcome(const std::string& what) const {
  const Operation_Result last = worker_->Last_Operation();
  if (last.Succeeded()) return {};
  switch (last.end) {
    case Operation_End::kTriesExhausted:
      return Failed(Memory_Outcome::kTransferFailed, "the " + what + " stopped: the block at " +
                                                         Hex_Address(worker_->Progress().address) + " failed " +
                                                         std::to_string(worker_->Max_Tries()) + " times in a row");
    case Operation_End::kPortFailure:
      return Failed(Memory_Outcome::kPortLost, "the " + what + " stopped, the port failed: " + worker_->Port_Error());
    case Operation_End::kStopped:
      return Failed(Memory_Outcome::kStopped, "the " + what + " was stopped");
    // Reached only when the operation ran to its end without succeeding, as success has returned
    // above; the text after the switch reports the missing acknowledgement.
    case Operation_End::kCompleted:
      break;
  }
  return Failed(Memory_Outcome::kTransferFailed, "the converter did not acknowledge the " + what);
}

Memory_Result Converter_Session::Start_Failure(Start_Result started, const std::filesystem::path& file,
                                               std::uint32_t size, Area area, bool reading) const {
  const std::string name = file.string();
  switch (started) {
    case Start_Result::kFileError:
      return Failed(Memory_Outcome::kFileRefused,
                    name + (reading ? ": the read-back file cannot be created" : ": the file cannot be opened"));
    case Start_Result::kRefused:
      // A refusal has two causes that only the size tells apart: nothing to send, or more than the
      // area holds.
      if (size == 0) return Failed(Memory_Outcome::kFileRefused, name + ": the file is empty; nothing was sent");
      return Failed(Memory_Outcome::kFileRefused, name + ": " + std::to_string(size) + " bytes do not fit the " +
                                                      Area_Name(area) + " area (at most " +
                                                      std::to_string(Largest_File(area)) + " bytes); nothing was sent");
    case Start_Result::kBusy:
    // Listed only to complete the switch: both callers come here after ruling out kStarted.
    case Start_Result::kStarted:
      break;
  }
  return Failed(Memory_Outcome::kTransferFailed, std::string("the ") + Area_Name(area) +
                                                     (reading ? " read-back" : " write") +
                                                     " did not start: the worker was busy");
}

// The pause runs from the start of the write, not from its end. With a pause of 1000 ms, a write
// of 300 ms takes 1000 ms in all, and one of 1200 ms takes 1200 ms.
Memory_Result Converter_Session::Write_Memory(Memory_Kind kind, std::span<const std::uint8_t> data,
                                              const std::string& what, Session_Timing::Duration pause) {
  if (worker_->Start_Memory_Write(kind, data) != Start_Result::kStarted) {
    return Failed(Memory_Outcome::kTransferFailed, "the " + what + " was not sent: the worker was busy");
  }
  if (pause > Session_Timing::Duration::zero()) worker_->Clock().Sleep(pause);
  // A pause is meant to cover the write; a converter that answers late must
  // not make the next step find the worker busy.
  worker_->Wait_Idle(kWaitForever);
  return Operation_Outcome(what);
}

// The read is started by the caller, in the argument itself; this part only waits and judges. What
// was read stays in the worker, where the caller fetches it once the result is good.
Memory_Result Converter_Session::Memory_Read(Start_Result started, const std::string& what) {
  if (started != Start_Result::kStarted) {
    return Failed(Memory_Outcome::kTransferFailed, "the " + what + " was not read: the worker was busy");
  }
  worker_->Wait_Idle(kWaitForever);
  return Operation_Outcome(what + " read");
}

// Does not go through Not_Allowed, so it also works after a rejected word. protection_ is left as
// it was: the new word counts only after the next Read_Protection. The word 0x12345678 is sent as
// 12 34 56 78.
Memory_Result Converter_Session::Write_Protection_Word(std::uint32_t word) {
  if (!found_) return Failed(Memory_Outcome::kNotAllowed, "no converter was found on this connection");
  // The protection word travels most significant byte first.
  const std::array<std::uint8_t, 4> bytes = {static_cast<std::uint8_t>(word >> 24),
                                             static_cast<std::uint8_t>(word >> 16),
                                             static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
  return Write_Memory(Memory_Kind::kProtectionWord, bytes, "protection word");
}

Header_Result Converter_Session::Read_Project_Header() {
  if (std::optional<Memory_Result> refused = Not_Allowed()) return {*refused, {}};
  Header_Result read{Memory_Read(worker_->Start_Header_Read(), "project header"), {}};
  if (!read.result.Done()) return read;
  const std::array<std::uint8_t, 16> bytes = worker_->Project_Header();
  // The bytes 20 A1 07 00 give 0x0007A120, a rate of 500000. The last four of the sixteen bytes
  // are not looked at.
  read.header = {common::Get_Little_Endian_32(bytes, 0), common::Get_Little_Endian_32(bytes, 4),
                 common::Get_Little_Endian_32(bytes, 8)};
  return read;
}

Memory_Result Converter_Session::Write_Project_Header(const Project_Header& header) {
  if (std::optional<Memory_Result> refused = Not_Allowed()) return *refused;
  // The three values least significant byte first, then four zero bytes.
  std::array<std::uint8_t, 16> bytes{};
  // A rate of 125000, 0x0001E848, is stored as 48 E8 01 00. Bytes 12 to 15 keep the zeros from the
  // array's initialisation.
  common::Put_Little_Endian_32(bytes, 0, header.can0_bit_rate);
  common::Put_Little_Endian_32(bytes, 4, header.can1_bit_rate);
  common::Put_Little_Endian_32(bytes, 8, header.board);
  return Write_Memory(Memory_Kind::kProjectHeader, bytes, "project header");
}

Firmware_Information_Result Converter_Session::Read_Firmware_Information() {
  if (std::optional<Memory_Result> refused = Not_Allowed()) return {*refused, {}};
  Firmware_Information_Result read{Memory_Read(worker_->Start_Firmware_Information_Read(), "firmware information"), {}};
  // Fetched only after a completed read; otherwise the figures keep their defaults and must not be
  // used.
  if (read.result.Done()) read.figures = worker_->Firmware_Information();
  return read;
}

Memory_Result Converter_Session::Write_File(Area area, const std::filesystem::path& file, const Area_Update& update) {
  std::uint32_t size = 0;
  // The size is handed back through the reference and serves twice: in the text of a refusal and,
  // after the write, as the length to read back.
  const Start_Result started = worker_->Start_File_Write(area, file, size);
  if (started != Start_Result::kStarted) return Start_Failure(started, file, size, area, false);
  if (update.on_step) update.on_step(Area_Update::Step::kWriting);
  Wait_Operation(update.on_progress);
  Memory_Result written = Operation_Outcome(std::string(Area_Name(area)) + " write");
  written.size = size;
  return written;
}

Memory_Result Converter_Session::Write_Firmware_Information() {
  // No data is passed along, unlike for the other memory writes, and this is the one write that
  // comes with a pause.
  return Write_Memory(Memory_Kind::kFirmwareInformation, {}, "firmware information", setup_.timing.information_pause);
}

Memory_Result Converter_Session::Read_Back(Area area, const std::filesystem::path& file, std::uint32_t size,
                                           const std::filesystem::path& copy, const Area_Update& update) {
  // Reads exactly as many bytes as were written, so the copy can match the file in length and the
  // rest of the area plays no part.
  const Start_Result started = worker_->Start_File_Read(area, size, copy);
  if (started != Start_Result::kStarted) return Start_Failure(started, copy, size, area, true);
  if (update.on_step) update.on_step(Area_Update::Step::kReading);
  Wait_Operation(update.on_progress);
  Memory_Result read = Operation_Outcome(std::string(Area_Name(area)) + " read-back");
  read.size = size;
  if (!read.Done()) {
    // An incomplete copy compares with nothing; it is a temporary file all
    // the same.
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
    return read;
  }
  // From here the comparison's verdict replaces the transfer's outcome. A complete copy is not
  // removed here, whatever the verdict.
  const Comparison comparison = Compare_Files(file, copy);
  switch (comparison.verdict) {
    case Comparison::Verdict::kEqual:
      read.outcome = Memory_Outcome::kReadBackEqual;
      break;
    case Comparison::Verdict::kDifferent:
      read.outcome = Memory_Outcome::kReadBackDifferent;
      read.message = "what was read back differs from " + file.string();
      break;
    case Comparison::Verdict::kUnreadable:
      read.outcome = Memory_Outcome::kFileError;
      read.message = comparison.message;
      break;
  }
  return read;
}

Memory_Result Converter_Session::Update_Area(Area area, const std::filesystem::path& file, const Area_Update& update) {
  if (std::optional<Memory_Result> refused = Not_Allowed()) return *refused;
  // With an error code, exists returns false instead of throwing, so a path that cannot be
  // examined is reported as missing too.
  std::error_code ec;
  // A missing file keeps its place in an update: its row says so when its
  // turn comes.
  if (!std::filesystem::exists(file, ec)) {
    return Failed(Memory_Outcome::kFileMissing, std::string(Area_Name(area)) + " file not found: " + file.string());
  }
  const Memory_Result written = Write_File(area, file, update);
  // Leaving here keeps the firmware information from being written for a firmware that did not
  // arrive completely.
  if (!written.Done()) return written;
  // Wait_Operation notices a stop only while a transfer runs, so it is asked for again on both
  // sides of the pause and the information write. The result is then stopped, although the file
  // itself was written.
  if (Stopping()) return Failed(Memory_Outcome::kStopped, kStoppedMessage);
  Pause(update.pause_after_write);
  if (area == Area::kFirmware) {
    if (Memory_Result information = Write_Firmware_Information(); !information.Done()) return information;
  }
  if (Stopping()) return Failed(Memory_Outcome::kStopped, kStoppedMessage);
  if (!update.read_back_copy) return written;
  // The write left the position at its end; the read-back is a second transfer and starts again
  // from 0.
  if (update.on_progress) update.on_progress(0);
  return Read_Back(area, file, written.size, *update.read_back_copy, update);
}

// The bytes are collected in the worker and the file is written only after the whole range
// arrived, so a failed or stopped read leaves an existing file untouched.
Memory_Result Converter_Session::Read_Range(std::uint32_t start, std::uint32_t size, const std::filesystem::path& file,
                                            const std::string& what, const std::function<void(int)>& on_progress) {
  if (worker_->Start_Range_Read(start, size) != Start_Result::kStarted) {
    return Failed(Memory_Outcome::kTransferFailed, "the " + what + " did not start: the worker was busy");
  }
  Wait_Operation(on_progress);
  Memory_Result read = Operation_Outcome(what);
  if (!read.Done()) return read;
  read.size = size;
  if (common::Status written = common::Write_File_Atomically(file, worker_->Read_Bytes()); !written) {
    return Failed(Memory_Outcome::kFileError, file.string() + ": " + written.error().message);
  }
  return read;
}

Memory_Result Converter_Session::Read_Project(const std::filesystem::path& file,
                                              const std::function<void(int)>& on_progress) {
  if (std::optional<Memory_Result> refused = Not_Allowed()) return *refused;
  return Read_Range(kProjectAddress, static_cast<std::uint32_t>(common::updater::kImageSize), file, "project read",
                    on_progress);
}

Memory_Result Converter_Session::Read_Firmware(const std::filesystem::path& file,
                                               const std::function<void(int)>& on_progress) {
  // Needs no check of its own: reading the information goes through Not_Allowed, and its refusal
  // is returned as the result.
  const Firmware_Information_Result information = Read_Firmware_Information();
  if (!information.result.Done()) return information.result;
  const Firmware_Figures& figures = information.figures;
  // A firmware is written from the area's start; its end lies inside the
  // area and not before its start.
  if (figures.start != kFirmwareAddress || figures.end > kFirmwareAreaEnd || figures.end <= figures.start) {
    return Failed(Memory_Outcome::kOutOfArea, "the firmware information describes no firmware in the firmware area (" +
                                                  Hex_Word(kFirmwareAddress) + " to " + Hex_Word(kFirmwareAreaEnd) +
                                                  "): start " + Hex_Word(figures.start) + ", end " +
                                                  Hex_Word(figures.end) + "; nothing was read");
  }
  // The end is exclusive: an end 0x100 above the start reads 256 bytes. The check above has ruled
  // out an end at or below the start, so the unsigned difference cannot wrap or be zero.
  return Read_Range(figures.start, figures.end - figures.start, file, "firmware read", on_progress);
}

common::Status Converter_Session::Go_To_Application() {
  if (!worker_) return common::Error{"no port chosen"};
  common::Status sent = worker_->Go_To_Application();
  // Only a request that was sent ends the boot-loader state; after a failure the converter still
  // counts as found, with its protection reading, and the call can be repeated.
  if (sent) {
    found_.reset();
    protection_ = {};
  }
  return sent;
}

}  // namespace busflash
