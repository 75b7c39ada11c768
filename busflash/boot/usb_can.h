#pragma once
// The updater's worker: one per connection, named after the adapter it first
// served. It owns the connection's CAN channel, carries out the block
// operations of the converter's boot-loader on its own thread, and offers
// the operations that a caller runs on its own thread while the worker is
// idle (Enter_Boot, Go_To_Application, the start operations).
//
// Handing over: a start operation takes its inputs as arguments and sets
// the operation going; the worker reports its progress as a snapshot and
// its results once it is idle again.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "busflash/boot/boot_dialogue.h"
#include "busflash/boot/boot_protocol.h"
#include "busflash/channel/can_channel.h"
#include "common/result.h"

namespace busflash {

enum class Worker_State : std::int32_t {
  Idle = 0,
  Read_To_File = 5,
  Write_From_File = 6,
  Read_To_Memory = 10,
  Write_From_Memory = 11,
};

// Why the last operation ended.
enum class Operation_End {
  kCompleted,
  // A block failed Max_Tries times in a row.
  kTriesExhausted,
  // A send, read or wait on the channel failed: see Port_Error.
  kPortFailure,
  // The worker was stopped while the operation ran.
  kStopped,
};

enum class Start_Result {
  kStarted,
  // Another operation runs; nothing changed.
  kBusy,
  // The file does not open (or is no regular file), or the read-back file
  // cannot be created.
  kFileError,
  // File writes: the file is empty, or its blocks (the extra one included)
  // would reach past its area. Memory writes: more than one block. Nothing
  // is sent.
  kRefused,
};

enum class Memory_Kind { kProtectionWord = 0, kProjectHeader = 1, kFirmwareInformation = 2 };

// Where the running (or last) operation stands; a copy taken at one moment.
struct Worker_Progress {
  Worker_State state = Worker_State::Idle;
  std::uint32_t address = 0;
  std::uint32_t start_address = 0;
  std::uint32_t end_address = 0;
  std::int32_t block_count = 0;
};

// How the last operation ended.
struct Operation_Result {
  Operation_End end = Operation_End::kCompleted;
  // A block failed on the way (a file read keeps this after a block had to
  // be asked for again; a file write clears it at each resend).
  bool failed = false;
  // Every block went through in the end, and a read-back file was written.
  bool complete = true;
  bool Succeeded() const { return complete; }
};

// Figures of the last file write; byte_sum is modulo 2^32.
struct Firmware_Figures {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t byte_sum = 0;
};

// Waits long enough for a file transfer that cannot end: the caller decides.
inline constexpr std::chrono::milliseconds kWaitForever = std::chrono::milliseconds::max();

class TUSB_CAN {
 public:
  // `max_tries`: tries of one block before a transfer gives up; 0 tries
  // without limit, as the window does.
  explicit TUSB_CAN(std::unique_ptr<Can_Channel> channel, int max_tries = 0);
  // Stops the worker and closes the channel.
  ~TUSB_CAN();
  TUSB_CAN(const TUSB_CAN&) = delete;
  TUSB_CAN& operator=(const TUSB_CAN&) = delete;

  // Starts the worker thread: Open_Port, then the operation loop, which
  // sleeps while the worker is idle.
  void Start();
  // Asks the worker to end, waits for it, closes the channel. A running
  // operation ends as stopped. Safe to call twice.
  void Stop();
  // From any thread: ends whatever runs at once (search, pause, transfer);
  // the connection is of no use afterwards.
  void Abort();
  // Waits until Open_Port has run; false when `timeout` passed first.
  bool Wait_Port_Opened(std::chrono::milliseconds timeout);
  // Open_Port opened the channel; Open_Error tells why not.
  bool Port_Open() const { return channel_->Is_Open(); }
  common::serial::Open_Status Open_Error() const;
  // Waits until the worker is idle; false when `timeout` passed first.
  bool Wait_Idle(std::chrono::milliseconds timeout);

  // Boot-loader entry and go-to-application on the caller's thread (see
  // Boot_Dialogue); they wait for the channel to have opened first.
  [[nodiscard]] common::Result<std::int32_t> Enter_Boot(std::int32_t index, const Search_Observer& observer = {},
                                                        std::span<const Search_Hint> hints = {});
  [[nodiscard]] common::Status Go_To_Application();

  // Writes `file` into the area; `size` gets the file's length.
  [[nodiscard]] Start_Result Start_File_Write(Area area, const std::filesystem::path& file, std::uint32_t& size);
  // Reads `size` bytes (and the extra block) of the area into `copy`, which
  // is created anew at once and replaced atomically at the end.
  [[nodiscard]] Start_Result Start_File_Read(Area area, std::uint32_t size, const std::filesystem::path& copy);
  // Reads the `size` bytes from `start` (whole blocks, no extra one) into
  // memory: Read_Bytes once the worker is idle. Refused for nothing to read.
  [[nodiscard]] Start_Result Start_Range_Read(std::uint32_t start, std::uint32_t size);
  [[nodiscard]] Start_Result Start_Protection_Read();
  [[nodiscard]] Start_Result Start_Header_Read();
  [[nodiscard]] Start_Result Start_Firmware_Information_Read();
  // Writes `data` (kProtectionWord, kProjectHeader; at most one block) or
  // the firmware information of the last file write (kFirmwareInformation;
  // `data` is not used) at the kind's address plus `offset`.
  [[nodiscard]] Start_Result Start_Memory_Write(Memory_Kind kind, std::span<const std::uint8_t> data,
                                                std::uint32_t offset = 0);

  Worker_Progress Progress() const;
  // Results of the last operation; read them once the worker is idle.
  Operation_Result Last_Operation() const;
  // The protection word as last read; -1 (all bits set) while a protection
  // read runs or after one failed, which Protection_Accepted never accepts.
  std::int32_t Protection_Word() const;
  std::array<std::uint8_t, 16> Project_Header() const;
  // The firmware information as last read.
  Firmware_Figures Firmware_Information() const;
  // The bytes of the last completed range read.
  std::string Read_Bytes() const;
  Firmware_Figures Figures() const;

  int Max_Tries() const { return max_tries_; }
  Can_Channel& Channel() { return *channel_; }
  const Can_Channel& Channel() const { return *channel_; }
  bool Port_Failed() const { return channel_->Port_Failed(); }
  std::string Port_Error() const { return channel_->Port_Error(); }
  // The connection's pauses; Abort ends them.
  common::serial::Clock& Clock() { return channel_->Clock(); }

 private:
  void Execute(std::stop_token stop);
  void Open_Port();
  void Read_To_File();
  void Write_From_File();
  void Read_To_Memory();
  void Write_From_Memory();

  // Caller thread: the channel is the worker's until it has opened.
  void Wait_Opened_If_Started();
  // Sets the operation going; the caller holds mutex_.
  void Begin(Worker_State state);
  // Counts a failed block; true when max_tries says to give up.
  bool Give_Up_Block();
  // Ends the running operation: keeps the read-back file, records why, idle.
  void Finish(Operation_End end);
  void Block_Failed();

  std::unique_ptr<Can_Channel> channel_;
  Boot_Dialogue dialogue_;
  const int max_tries_;

  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable changed_;
  bool open_attempted_ = false;
  common::serial::Open_Status open_error_;

  // The operation's progress: written by the worker, read at any time.
  std::atomic<Worker_State> state_{Worker_State::Idle};
  std::atomic<std::uint32_t> address_{0};
  std::atomic<std::uint32_t> start_address_{0};
  std::atomic<std::uint32_t> end_address_{0};
  std::atomic<std::int32_t> block_count_{0};

  // Inputs of the running operation: set by a start operation before the
  // state, read by the worker after it.
  std::vector<std::uint8_t> source_;
  // Where a file read copies the area to.
  std::filesystem::path copy_file_;
  // A read into memory (Start_Range_Read) rather than into copy_file_.
  bool reading_range_ = false;
  std::uint32_t range_size_ = 0;
  std::array<std::uint8_t, 64> memory_block_{};
  std::uint32_t write_length_ = 0;
  std::uint8_t memory_command_ = 0;

  // Worker-only.
  std::array<std::uint8_t, 64> payload_{};
  std::size_t source_offset_ = 0;
  std::string read_back_;
  int tries_ = 0;
  bool failed_ = false;

  // Results, under mutex_.
  Operation_Result last_;
  std::int32_t protection_word_ = -1;
  std::array<std::uint8_t, 16> project_header_{};
  Firmware_Figures firmware_information_;
  std::string read_bytes_;
  Firmware_Figures figures_;

  std::jthread worker_;
};

}  // namespace busflash
