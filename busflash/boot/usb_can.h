#pragma once
// The updater's worker: one per connection. It owns the adapter's port (the
// link below), carries out the block operations of the converter's
// boot-loader on its own thread, and offers the operations that the window
// or the automatic sequence run on their own thread while it is idle
// (Enter_Boot, Go_To_Application, the start operations).
//
// Handing over: a start operation writes the operation's fields, then State;
// the worker sets State back to Idle as the last action of the operation.
// Address, Start_Address, End_Address and Block_Count may be read at any
// time for a progress display; the other results once State is Idle.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "busflash/adapter/adapter_link.h"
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
  // A write, read or wait on the port failed: see Port_Error.
  kPortFailure,
  // The worker was stopped while the operation ran.
  kStopped,
};

// Results of the start operations.
inline constexpr int kStarted = 1;
inline constexpr int kBusy = -1;
inline constexpr int kFileError = -2;
// Start_File_Write: the file is empty, or its blocks (the extra block
// included) would reach past its area. Start_Memory_Write: more than one
// block. Nothing is sent.
inline constexpr int kRefused = -3;

// Areas of the file operations.
inline constexpr int kFirmwareArea = 0;
inline constexpr int kProjectArea = 1;
// Kinds of Start_Memory_Write.
inline constexpr int kProtectionWord = 0;
inline constexpr int kProjectHeader = 1;
inline constexpr int kFirmwareInformation = 2;

// Waits long enough for a file transfer that cannot end: the caller decides.
inline constexpr std::chrono::milliseconds kWaitForever = std::chrono::milliseconds::max();

class TUSB_CAN : public Adapter_Link {
 public:
  explicit TUSB_CAN(const std::string& device_name, Link_Setup setup = {});
  // Stops the worker and closes the port.
  ~TUSB_CAN() override;

  // Starts the worker thread: Open_Port, then the operation loop, which
  // sleeps while State is Idle.
  void Start();
  // Asks the worker to end, waits for it, closes the port. A running
  // operation ends with Failed set and Operation_End::kStopped. Safe to call
  // twice.
  void Stop();
  // Waits until Open_Port has run; false when `timeout` passed first.
  bool Wait_Port_Opened(std::chrono::milliseconds timeout);
  // Waits until State is Idle; false when `timeout` passed first.
  bool Wait_Idle(std::chrono::milliseconds timeout);

  // Brings the converter into its boot-loader at the bit rate of `index`, or
  // searches indexes 3 to 11 when it is 0. The index at which it answered,
  // or -1; the error is the port's (the port is not open or failed).
  [[nodiscard]] common::Result<std::int32_t> Enter_Boot(std::int32_t index);
  // Sends the go-to-application request at 1000000 bit/s; no reply.
  [[nodiscard]] common::Status Go_To_Application();

  // The start operations return kStarted, kBusy (State not Idle; nothing
  // changes), kFileError (the file does not open or cannot be created) or
  // kRefused. The worker must have been started to carry them out.
  //
  // Writes File_Name into area 0 (firmware) or 1 (project); `size` gets the
  // file's length.
  [[nodiscard]] int Start_File_Write(int area, std::uint32_t& size);
  // Reads `size` bytes (and the extra block) of the area into File_Name,
  // which is created anew at once and replaced atomically at the end.
  [[nodiscard]] int Start_File_Read(int area, std::uint32_t size);
  [[nodiscard]] int Start_Protection_Read();
  [[nodiscard]] int Start_Header_Read();
  // Writes the first `length` bytes of Memory_Image (kProtectionWord,
  // kProjectHeader) or the firmware information (kFirmwareInformation) at
  // the kind's address plus `offset`.
  [[nodiscard]] int Start_Memory_Write(std::uint32_t length, std::uint32_t offset, int kind);

  // The message layer under the operations; public for tests of the wire.
  // Sends the first `length` characters of Message_Text as data frames and
  // the end frame.
  [[nodiscard]] common::Status Send_Message(int length);
  // Decodes `count` bytes (64 or 16) of reply frames into Payload.
  bool Receive_Data(int count);
  bool Receive_Ack();

  // 0: a failing block is tried again without limit, as the window does.
  std::atomic<int> Max_Tries{0};
  std::atomic<Operation_End> Last_End{Operation_End::kCompleted};

  std::int32_t Write_Length = 0;
  std::atomic<Worker_State> State{Worker_State::Idle};
  std::atomic<bool> Failed{false};
  std::uint32_t Header_Byte = 0;
  std::atomic<std::uint32_t> Address{0};
  std::atomic<std::uint32_t> Start_Address{0};
  std::atomic<std::uint32_t> End_Address{0};
  std::string File_Name;
  std::atomic<std::int32_t> Block_Count{0};
  std::array<char, 321> Message_Text{};
  std::array<std::uint8_t, 128> Payload{};
  std::uint8_t Payload_Count = 0;
  std::array<std::uint8_t, 4096> Memory_Image{};
  std::uint32_t Memory_Write_Select = 0;
  std::atomic<std::int32_t> Protection_Word{-1};
  std::array<std::uint8_t, 16> Project_Header{};
  // Figures of the last file write; Byte_Sum is modulo 2^32.
  std::uint32_t Firmware_Start = 0;
  std::uint32_t Firmware_End = 0;
  std::uint32_t Byte_Sum = 0;

 private:
  void Execute(std::stop_token stop);
  void Read_To_File();
  void Write_From_File();
  void Read_To_Memory();
  void Write_From_Memory();

  void Compose(const std::string& message);
  // One boot attempt after the bit-rate line: preamble, BOOT, the switch to
  // the boot-loader's rate, identify. True when the converter answered.
  common::Result<bool> Boot_Attempt(Link_Timing::Duration boot_pause);
  // Counts a failed block; true when Max_Tries says to give up.
  bool Give_Up_Block();
  // Ends the running operation: closes its file, records why, State Idle.
  void Finish(Operation_End end);
  void Set_State(Worker_State state);

  std::ifstream File_Handle;
  std::string read_back_;
  int tries_ = 0;

  std::jthread worker_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable changed_;
  bool open_attempted_ = false;
};

}  // namespace busflash
