/*
 * Runs the converter's transfers on one worker thread, so that callers can start an operation and
 * follow it without blocking. A start call fills in the operation's fields under mutex_ and ends
 * in Begin, whose change of state_ wakes the worker. Execute then runs one step for each turn of
 * its loop, a step being one request and its reply, until Finish stores the result and sets the
 * state back to Idle. While the state is not Idle the operation's fields belong to the worker, and
 * further start calls return kBusy. Enter_Boot and Go_To_Application instead run on the caller's
 * thread over the same dialogue_, so call them while no operation runs.
 */
#include "busflash/boot/usb_can.h"

#include <algorithm>
#include <limits>

#include "busflash/boot/boot_protocol.h"
#include "common/atomic_file.h"
#include "common/little_endian.h"
#include "common/regular_file.h"

namespace busflash {

// The parameter is already moved from when dialogue_ is built, so dialogue_ takes the channel from
// the member. This needs a channel that is not null, and channel_ declared before dialogue_ in the
// class.
TUSB_CAN::TUSB_CAN(std::unique_ptr<Can_Channel> channel, int max_tries)
    : channel_(std::move(channel)), dialogue_(*channel_), max_tries_(std::max(0, max_tries)) {}

// The worker uses this object's members, so it has to be joined before they are destroyed.
TUSB_CAN::~TUSB_CAN() { Stop(); }

// A second call while the worker exists does nothing. Start and Stop use worker_ without a lock,
// so call them from one thread.
void TUSB_CAN::Start() {
  if (worker_.joinable()) return;
  worker_ = std::jthread([this](std::stop_token stop) { Execute(stop); });
}

void TUSB_CAN::Stop() {
  if (worker_.joinable()) {
    // The running block ends at once instead of waiting out its replies.
    channel_->Stop();
    // Wakes a worker that sleeps in Execute without an operation; stopping the channel alone would
    // not end that wait, and the join would hang.
    worker_.request_stop();
    worker_.join();
  }
  // Closed only after the join, so the worker cannot be using the channel any more. This also runs
  // when no worker was ever started.
  channel_->Close();
}

// Leaves the worker thread alive: a step whose request fails because of this ends its operation as
// kStopped, and the worker goes back to waiting.
void TUSB_CAN::Abort() { channel_->Stop(); }

// True means that opening was tried, not that it succeeded; Open_Error tells which.
bool TUSB_CAN::Wait_Port_Opened(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  auto opened = [this] { return open_attempted_; };
  if (timeout == kWaitForever) {
    changed_.wait(lock, opened);
    return true;
  }
  return changed_.wait_for(lock, timeout, opened);
}

common::serial::Open_Status TUSB_CAN::Open_Error() const {
  std::lock_guard lock(mutex_);
  return open_error_;
}

// Returns true at once when nothing was started. Idle says only that the operation is over;
// Last_Operation says how it went.
bool TUSB_CAN::Wait_Idle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  auto idle = [this] { return state_.load() == Worker_State::Idle; };
  if (timeout == kWaitForever) {
    changed_.wait(lock, idle);
    return true;
  }
  return changed_.wait_for(lock, timeout, idle);
}

void TUSB_CAN::Open_Port() {
  // Lets the adapter's USB device settle first.
  channel_->Clock().Sleep(channel_->Timing().open_delay);
  // Opened without holding mutex_, so other threads can still call the getters while the port
  // opens.
  common::serial::Open_Status status = channel_->Open();
  {
    std::lock_guard lock(mutex_);
    open_error_ = std::move(status);
    // Set after a failed attempt too, or waiters would hang. It shares the lock with the status,
    // so whoever sees the flag also sees the matching status.
    open_attempted_ = true;
  }
  changed_.notify_all();
}

void TUSB_CAN::Execute(std::stop_token stop) {
  Open_Port();
  while (!stop.stop_requested()) {
    {
      // An idle connection costs no processor time: the worker sleeps until
      // a start operation sets an operation going or the stop is requested.
      std::unique_lock lock(mutex_);
      // The wait returns false only when a stop is requested while the state is Idle, so leaving
      // here drops no operation.
      if (!wake_.wait(lock, stop, [this] { return state_.load() != Worker_State::Idle; })) break;
    }
    // The lock is released by now; the steps and Finish take mutex_ themselves.
    switch (state_.load()) {
      case Worker_State::Read_To_File:
        Read_To_File();
        break;
      case Worker_State::Write_From_File:
        Write_From_File();
        break;
      case Worker_State::Read_To_Memory:
        Read_To_Memory();
        break;
      case Worker_State::Write_From_Memory:
        Write_From_Memory();
        break;
      case Worker_State::Idle:
        break;
    }
  }
  // A stop request can end the loop between two blocks. Finishing here releases callers in
  // Wait_Idle and still writes out the blocks a file read has gathered.
  if (state_.load() != Worker_State::Idle) {
    failed_ = true;
    Finish(Operation_End::kStopped);
  }
}

void TUSB_CAN::Wait_Opened_If_Started() {
  // Without a worker nothing would set open_attempted_, and the wait would never end.
  if (worker_.joinable()) Wait_Port_Opened(kWaitForever);
}

common::Result<std::int32_t> TUSB_CAN::Enter_Boot(std::int32_t index, const Search_Observer& observer,
                                                  std::span<const Search_Hint> hints) {
  Wait_Opened_If_Started();
  return dialogue_.Enter_Boot(index, observer, hints);
}

common::Status TUSB_CAN::Go_To_Application() {
  Wait_Opened_If_Started();
  return dialogue_.Go_To_Application();
}

// The caller holds mutex_ and has set the operation's addresses and buffers before this call,
// because the worker may run as soon as the state changes and the lock is released.
void TUSB_CAN::Begin(Worker_State state) {
  block_count_ = 0;
  tries_ = 0;
  failed_ = false;
  // The last field stays false until Finish, so asking for the result too early does not show a
  // complete operation.
  last_ = {Operation_End::kCompleted, false, false};
  state_.store(state);
  changed_.notify_all();
  wake_.notify_all();
}

// Runs on the worker thread and must be called without mutex_, which it takes itself.
void TUSB_CAN::Finish(Operation_End end) {
  const Worker_State state = state_.load();
  std::string copy;
  bool keep_copy = false;
  if (state == Worker_State::Read_To_File && reading_range_) {
    // A range read keeps only what it was asked for, and only when all of
    // it arrived.
    read_back_.resize(std::min<std::size_t>(read_back_.size(), range_size_));
    std::lock_guard lock(mutex_);
    // A range read that failed leaves an empty string, so callers never get a part of the range as
    // if it were the whole.
    read_bytes_ = end == Operation_End::kCompleted ? std::move(read_back_) : std::string();
    read_back_.clear();
  } else if (state == Worker_State::Read_To_File) {
    // Also what arrived before a failure is kept, as a file written block by
    // block would have kept it.
    keep_copy = true;
    copy.swap(read_back_);
  }
  // The file is written before the state turns Idle, so no start call can change copy_file_
  // meanwhile, and outside the lock, so a slow disk does not hold up the getters.
  const bool written = !keep_copy || common::Write_File_Atomically(copy_file_, copy).ok();
  // A file operation ends only once its blocks went through; the one block
  // of a memory operation has no second try.
  const bool one_block = state == Worker_State::Read_To_Memory || state == Worker_State::Write_From_Memory;
  // A file read that succeeded after a repeated block still has failed_ set, yet it is complete. A
  // memory operation without an answer ends as kCompleted, and failed_ alone makes it incomplete.
  const bool complete = end == Operation_End::kCompleted && written && !(one_block && failed_);
  {
    std::lock_guard lock(mutex_);
    // Stored under the same lock as the change to Idle, so a caller returning from Wait_Idle reads
    // this operation's result and not the one before.
    last_ = {end, failed_ || !written, complete};
    state_.store(Worker_State::Idle);
  }
  changed_.notify_all();
}

// Counts failures in a row, since the file steps reset tries_ after each good block. With a limit
// of 3 the third failure gives up; a limit of 0 never does.
bool TUSB_CAN::Give_Up_Block() {
  ++tries_;
  return max_tries_ > 0 && tries_ >= max_tries_;
}

// When none of the three cases applies, the state stays as it is, and the worker's next turn asks
// for the same block again.
void TUSB_CAN::Block_Failed() {
  failed_ = true;
  if (channel_->Stopped()) return Finish(Operation_End::kStopped);
  if (channel_->Port_Failed()) return Finish(Operation_End::kPortFailure);
  if (Give_Up_Block()) return Finish(Operation_End::kTriesExhausted);
}

Start_Result TUSB_CAN::Start_File_Write(Area area, const std::filesystem::path& file, std::uint32_t& size) {
  std::lock_guard lock(mutex_);
  if (state_.load() != Worker_State::Idle) return Start_Result::kBusy;
  const std::uint32_t start = Area_Address(area);
  // Cleared before the file is checked, so a refused file also discards the figures of the
  // previous write.
  figures_ = {start, 0, 0};
  // Only as much as the area holds is read; a longer file is refused by its
  // size alone.
  const common::Result<common::Regular_File> read = common::Read_Regular_File(file, Area_End(area) - start);
  if (!read) return Start_Result::kFileError;
  // Set before the refusal, so the caller can report the size of a file that does not fit. Sizes
  // beyond 32 bits are capped rather than wrapped to a small number.
  size = static_cast<std::uint32_t>(std::min<std::uintmax_t>(read->size, UINT32_MAX));
  // An empty file would overwrite the area's first block with zeros; one too
  // long would run into the next area or the protection word.
  if (read->size == 0 || read->size > Largest_File(area)) return Start_Result::kRefused;
  source_.assign(read->bytes.begin(), read->bytes.end());
  source_offset_ = 0;
  figures_.end = start + size;
  start_address_ = start;
  address_ = start;
  // The step runs while the address is not above this end, so a file of 128 bytes takes three
  // blocks, the last all zeros.
  end_address_ = start + size;
  Begin(Worker_State::Write_From_File);
  return Start_Result::kStarted;
}

Start_Result TUSB_CAN::Start_File_Read(Area area, std::uint32_t size, const std::filesystem::path& copy) {
  std::lock_guard lock(mutex_);
  if (state_.load() != Worker_State::Idle) return Start_Result::kBusy;
  // Created anew now, so a folder that takes no files refuses at once.
  if (!common::Write_File_Atomically(copy, {})) return Start_Result::kFileError;
  copy_file_ = copy;
  reading_range_ = false;
  read_back_.clear();
  range_size_ = 0;
  start_address_ = Area_Address(area);
  // Counts blocks as Start_File_Write does, and the copy keeps them whole: a size of 100 gives a
  // file of 128 bytes, a size of 128 one of 192.
  end_address_ = Area_Address(area) + size;
  address_ = Area_Address(area);
  Begin(Worker_State::Read_To_File);
  return Start_Result::kStarted;
}

Start_Result TUSB_CAN::Start_Range_Read(std::uint32_t start, std::uint32_t size) {
  std::lock_guard lock(mutex_);
  if (state_.load() != Worker_State::Idle) return Start_Result::kBusy;
  // A range past the top of the address space would wrap to address 0.
  if (size == 0 || size - 1 > std::numeric_limits<std::uint32_t>::max() - start) return Start_Result::kRefused;
  copy_file_.clear();
  reading_range_ = true;
  read_back_.clear();
  read_bytes_.clear();
  // Finish trims the whole blocks to this: a range of 100 bytes arrives as 128 and is cut back.
  range_size_ = size;
  start_address_ = start;
  // Blocks go while their address is not above the end: the last one holds
  // the range's last byte.
  end_address_ = start + size - 1;
  address_ = start;
  Begin(Worker_State::Read_To_File);
  return Start_Result::kStarted;
}

Start_Result TUSB_CAN::Start_Protection_Read() {
  std::lock_guard lock(mutex_);
  if (state_.load() != Worker_State::Idle) return Start_Result::kBusy;
  // A failed read leaves -1 here. The header and firmware information reads keep their earlier
  // values on failure, so check Last_Operation before using them.
  protection_word_ = -1;
  start_address_ = kProtectionAddress;
  address_ = kProtectionAddress;
  end_address_ = kProtectionAddress;
  Begin(Worker_State::Read_To_Memory);
  return Start_Result::kStarted;
}

Start_Result TUSB_CAN::Start_Header_Read() {
  std::lock_guard lock(mutex_);
  if (state_.load() != Worker_State::Idle) return Start_Result::kBusy;
  start_address_ = kProjectAddress;
  address_ = kProjectAddress;
  end_address_ = kProjectAddress;
  Begin(Worker_State::Read_To_Memory);
  return Start_Result::kStarted;
}

Start_Result TUSB_CAN::Start_Firmware_Information_Read() {
  std::lock_guard lock(mutex_);
  if (state_.load() != Worker_State::Idle) return Start_Result::kBusy;
  start_address_ = kFirmwareInfoAddress;
  address_ = kFirmwareInfoAddress;
  end_address_ = kFirmwareInfoAddress;
  Begin(Worker_State::Read_To_Memory);
  return Start_Result::kStarted;
}

Start_Result TUSB_CAN::Start_Memory_Write(Memory_Kind kind, std::span<const std::uint8_t> data, std::uint32_t offset) {
  std::lock_guard lock(mutex_);
  if (state_.load() != Worker_State::Idle) return Start_Result::kBusy;
  std::uint32_t start = 0;
  // Only the first write_length_ bytes are sent, so this filling stays in memory.
  memory_block_.fill(0xFF);
  switch (kind) {
    case Memory_Kind::kProtectionWord:
    case Memory_Kind::kProjectHeader:
      // One block at most: a request carries what one block holds.
      if (data.size() > memory_block_.size()) return Start_Result::kRefused;
      std::copy(data.begin(), data.end(), memory_block_.begin());
      write_length_ = static_cast<std::uint32_t>(data.size());
      start = (kind == Memory_Kind::kProtectionWord ? kProtectionAddress : kProjectAddress) + offset;
      memory_command_ = kind == Memory_Kind::kProtectionWord ? kWordWriteCommand : kAreaWriteCommand;
      break;
    case Memory_Kind::kFirmwareInformation:
      // This kind ignores the data passed in and sends the figures of the latest file write.
      // Read_To_Memory takes the three values back from the same offsets.
      common::Put_Little_Endian_32(memory_block_, 0, figures_.start);
      common::Put_Little_Endian_32(memory_block_, 4, figures_.end);
      common::Put_Little_Endian_32(memory_block_, 8, figures_.byte_sum);
      write_length_ = 12;
      start = kFirmwareInfoAddress + offset;
      memory_command_ = kWordWriteCommand;
      break;
  }
  start_address_ = start;
  address_ = start;
  end_address_ = start + write_length_;
  Begin(Worker_State::Write_From_Memory);
  return Start_Result::kStarted;
}

// The five values are read one by one without a lock, so they may straddle a step's update, such
// as a block already counted while the address is still the old one.
Worker_Progress TUSB_CAN::Progress() const {
  return {state_.load(), address_.load(), start_address_.load(), end_address_.load(), block_count_.load()};
}

Operation_Result TUSB_CAN::Last_Operation() const {
  std::lock_guard lock(mutex_);
  return last_;
}

std::int32_t TUSB_CAN::Protection_Word() const {
  std::lock_guard lock(mutex_);
  return protection_word_;
}

std::array<std::uint8_t, 16> TUSB_CAN::Project_Header() const {
  std::lock_guard lock(mutex_);
  return project_header_;
}

// These are the values last read from the converter, whereas Figures returns those computed here
// while a file is written.
Firmware_Figures TUSB_CAN::Firmware_Information() const {
  std::lock_guard lock(mutex_);
  return firmware_information_;
}

std::string TUSB_CAN::Read_Bytes() const {
  std::lock_guard lock(mutex_);
  return read_bytes_;
}

Firmware_Figures TUSB_CAN::Figures() const {
  std::lock_guard lock(mutex_);
  return figures_;
}

void TUSB_CAN::Read_To_File() {
  const std::optional<std::vector<std::uint8_t>> block =
      dialogue_.Send_Message(Read_Request(0, address_, kBlockSize)).ok() ? dialogue_.Receive_Data(kBlockSize)
                                                                         : std::nullopt;
  if (!block) {
    Block_Failed();
    // Block_Failed may have finished the operation, and then no pause is due.
    if (state_.load() != Worker_State::Idle) channel_->Clock().Sleep(channel_->Timing().retry_pause);
    return;
  }
  read_back_.append(block->begin(), block->begin() + kBlockSize);
  ++block_count_;
  tries_ = 0;
  address_ += kBlockSize;
  if (address_.load() > end_address_.load()) Finish(Operation_End::kCompleted);
}

void TUSB_CAN::Write_From_File() {
  // Here failed_ means that the last block went unanswered. Clearing it lets the next turn load a
  // new block if this try succeeds.
  if (failed_) {
    // The block still in the payload goes again; the file has moved on.
    failed_ = false;
  } else {
    payload_.fill(0);
    // Becomes 0 once the file is used up: 128 bytes are taken as 64, 64 and 0, and the last
    // payload stays all zeros.
    const std::size_t take = std::min(payload_.size(), source_.size() - std::min(source_offset_, source_.size()));
    std::copy_n(source_.begin() + static_cast<std::ptrdiff_t>(source_offset_), take, payload_.begin());
    source_offset_ += take;
    std::uint32_t sum = 0;
    for (const std::uint8_t byte : payload_) sum += byte;
    std::lock_guard lock(mutex_);
    // Added when a block is loaded, not when it is sent, so a repeated block counts once.
    figures_.byte_sum += sum;
  }
  const bool acknowledged =
      dialogue_.Send_Message(Write_Request(0, address_, kAreaWriteCommand, payload_)).ok() && dialogue_.Receive_Ack();
  if (!acknowledged) {
    Block_Failed();
    // If the operation goes on, the address has not moved, so the test below stays false and the
    // block is repeated without a pause.
    if (state_.load() == Worker_State::Idle) return;
  } else {
    ++block_count_;
    tries_ = 0;
    address_ += kBlockSize;
  }
  if (address_.load() > end_address_.load()) Finish(Operation_End::kCompleted);
}

void TUSB_CAN::Read_To_Memory() {
  const std::optional<std::vector<std::uint8_t>> block =
      dialogue_.Send_Message(Read_Request(0, address_, 16)).ok() ? dialogue_.Receive_Data(16) : std::nullopt;
  if (!block) {
    failed_ = true;
  } else {
    std::lock_guard lock(mutex_);
    const std::vector<std::uint8_t>& b = *block;
    // The address set by the start call decides where the reply goes; a failed read changes none
    // of the three.
    if (address_.load() == kProtectionAddress) {
      // The first byte is the highest: 12 34 56 78 in hex becomes 0x12345678. The bytes are
      // widened to unsigned first because shifting into the sign bit of an int is best avoided.
      protection_word_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) << 24 |
                                                   static_cast<std::uint32_t>(b[1]) << 16 |
                                                   static_cast<std::uint32_t>(b[2]) << 8 | b[3]);
    } else if (address_.load() == kProjectAddress) {
      std::copy_n(b.begin(), project_header_.size(), project_header_.begin());
    } else if (address_.load() == kFirmwareInfoAddress) {
      firmware_information_ = {common::Get_Little_Endian_32(b, 0), common::Get_Little_Endian_32(b, 4),
                               common::Get_Little_Endian_32(b, 8)};
    }
  }
  // An unanswered request on a working channel also ends as kCompleted; failed_ carries the
  // failure into the result. The lock above is released by now, as Finish needs it.
  Finish(channel_->Stopped()       ? Operation_End::kStopped
         : channel_->Port_Failed() ? Operation_End::kPortFailure
                                   : Operation_End::kCompleted);
}

void TUSB_CAN::Write_From_Memory() {
  const std::span<const std::uint8_t> data(memory_block_.data(), write_length_);
  if (!(dialogue_.Send_Message(Write_Request(0, address_, memory_command_, data)).ok() && dialogue_.Receive_Ack())) {
    failed_ = true;
  }
  ++block_count_;
  // Moves on after a failure as well, since there is no second try; the outcome is in
  // Last_Operation, not in the progress.
  address_ += kBlockSize;
  Finish(channel_->Stopped()       ? Operation_End::kStopped
         : channel_->Port_Failed() ? Operation_End::kPortFailure
                                   : Operation_End::kCompleted);
}

}  // namespace busflash
