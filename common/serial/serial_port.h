#pragma once
// A serial port as the updater's CAN adapters need it: fixed settings (8N1,
// raw, no flow control, DTR and RTS inactive, exclusive) at the adapter's
// speed (3000000 bit/s for the USB-CAN adapter), a 2000 ms time-out per
// write or read call, and a wait for input so a caller sleeps instead of
// polling.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/result.h"

namespace common::serial {

inline constexpr int kBitRate = 3000000;
inline constexpr std::chrono::milliseconds kCallTimeout{2000};
// What Write and Read return when kCallTimeout passes.
inline constexpr int kTimedOut = -1;

// Outcome of opening a port. error_number keeps the errno of the failed
// step, so a caller can tell "no such device" from "busy" or "permission
// denied"; message is the user-facing text of Describe_Open_Error.
struct [[nodiscard]] Open_Status {
  int error_number = 0;
  std::string message;
  bool ok() const { return error_number == 0; }
};

class Serial_Port {
 public:
  virtual ~Serial_Port() = default;

  // Opens at `bit_rate` bit/s; USB CDC devices ignore the speed.
  virtual Open_Status Open(const std::string& device_path, int bit_rate = kBitRate) = 0;
  virtual void Close() = 0;
  virtual bool Is_Open() const = 0;

  // Bytes written, or kTimedOut. A refused write is the error
  // "Write error (Error: <errno>) ".
  [[nodiscard]] virtual Result<int> Write(std::span<const std::uint8_t> bytes) = 0;
  // Reads the bytes already received, at most buffer.size(); waits up to
  // kCallTimeout for the first one and returns kTimedOut when none comes.
  // A refused read is the error "Read error (Error: <errno>) ".
  [[nodiscard]] virtual Result<int> Read(std::span<std::uint8_t> buffer) = 0;
  // Bytes in the receive queue; -1 when the port is not open.
  virtual int Bytes_Waiting() = 0;
  // Discards what the adapter sent and nobody read yet.
  virtual void Purge_Receive() = 0;
  // Clears the transmit queue: lets bytes already written leave (up to
  // kCallTimeout) and discards only what is stuck.
  virtual void Purge_Transmit() = 0;
  // Sleeps until input waits or `timeout` passes; true when input waits. The
  // line hanging up (adapter unplugged) is the read error.
  [[nodiscard]] virtual Result<bool> Wait_For_Data(std::chrono::microseconds timeout) = 0;
};

// "Write error (Error: 5) " and "Read error (Error: 5) ".
std::string Write_Error_Text(int error_number);
std::string Read_Error_Text(int error_number);

// A port name that is not an absolute path names a device in /dev.
std::string Device_Path(const std::string& port_name);

// Why `device_path` did not open, in words a user can act on: no such
// device, busy, or permission denied with the group that owns the device.
std::string Describe_Open_Error(int error_number, const std::string& device_path);

// The termios port of this platform.
std::unique_ptr<Serial_Port> Create_System_Port();

}  // namespace common::serial
