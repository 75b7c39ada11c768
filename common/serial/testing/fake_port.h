#pragma once
// A serial port for exact-wire tests: it records every call that reaches
// the line (writes and purges, in order) and plays input that a test queues
// or a responder produces after each write. Time is virtual: waits and
// sleeps advance a Virtual_Clock instead of the real one.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/serial/clock.h"
#include "common/serial/serial_port.h"

namespace common::serial::testing {

class Virtual_Clock : public Clock {
 public:
  void Sleep(std::chrono::microseconds duration) override;
  std::chrono::microseconds Now() const override;
  void Advance_To(std::chrono::microseconds time);

 private:
  mutable std::mutex mutex_;
  std::chrono::microseconds now_{0};
};

// One call that reached the line.
struct Wire_Event {
  enum class Kind { kWrite, kPurgeReceive, kPurgeTransmit };
  Kind kind;
  std::string bytes;  // kWrite only
};

class Fake_Port : public Serial_Port {
 public:
  // Called after each write with the bytes written; may queue input.
  using Responder = std::function<void(Fake_Port& port, const std::string& written)>;

  explicit Fake_Port(Virtual_Clock& clock);

  Open_Status Open(const std::string& device_path, int bit_rate = kBitRate) override;
  void Close() override;
  bool Is_Open() const override;
  Result<int> Write(std::span<const std::uint8_t> bytes) override;
  Result<int> Read(std::span<std::uint8_t> buffer) override;
  int Bytes_Waiting() override;
  void Purge_Receive() override;
  void Purge_Transmit() override;
  Result<bool> Wait_For_Data(std::chrono::microseconds timeout) override;

  // Input that arrives `delay` after the present virtual time.
  void Queue_Input(const std::string& bytes, std::chrono::microseconds delay = {});
  void Set_Responder(Responder responder);
  // Opening fails with this errno (0: opens).
  void Refuse_Open(int error_number);
  // From now on every write, read and wait fails with this errno, as when
  // the adapter is unplugged.
  void Fail(int error_number);

  std::string Opened_Path() const;
  int Opened_Bit_Rate() const;
  std::vector<Wire_Event> Events() const;
  // Every write call's bytes, in order.
  std::vector<std::string> Writes() const;
  void Clear_Events();

 private:
  struct Chunk {
    std::chrono::microseconds arrival;
    std::string bytes;
  };
  std::size_t Arrived_Locked() const;

  Virtual_Clock& clock_;
  mutable std::mutex mutex_;
  bool open_ = false;
  int open_error_ = 0;
  int failure_ = 0;
  std::string opened_path_;
  int opened_bit_rate_ = 0;
  std::deque<Chunk> input_;
  std::vector<Wire_Event> events_;
  Responder responder_;
};

}  // namespace common::serial::testing
