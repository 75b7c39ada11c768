/*
 * Plays a serial line in memory and in virtual time. Queued input sits in a deque sorted by
 * arrival; a chunk counts as received once the clock reaches its arrival, and Read and
 * Wait_For_Data move the clock forward instead of sleeping. Write records the bytes as an event
 * and then lets the responder queue an answer for later reads. The port's mutex guards its state;
 * the clock has its own mutex, taken while the port's is held and never the other way round.
 */
#include "common/serial/testing/fake_port.h"

#include <algorithm>
#include <cerrno>

namespace common::serial::testing {

void Virtual_Clock::Sleep(std::chrono::microseconds duration) {
  std::lock_guard lock(mutex_);
  now_ += duration;
}

std::chrono::microseconds Virtual_Clock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void Virtual_Clock::Advance_To(std::chrono::microseconds time) {
  std::lock_guard lock(mutex_);
  // A time already past leaves the clock alone: at 500 us, advancing to 300 us keeps 500.
  now_ = std::max(now_, time);
}

Fake_Port::Fake_Port(Virtual_Clock& clock) : clock_(clock) {}

Open_Status Fake_Port::Open(const std::string& device_path, int bit_rate) {
  std::lock_guard lock(mutex_);
  // Path and speed are recorded before the refusal check, so a test can inspect a refused attempt
  // too.
  opened_path_ = device_path;
  opened_bit_rate_ = bit_rate;
  if (open_error_ != 0) return Open_Status{open_error_, Describe_Open_Error(open_error_, device_path)};
  open_ = true;
  return {};
}

void Fake_Port::Close() {
  std::lock_guard lock(mutex_);
  open_ = false;
}

bool Fake_Port::Is_Open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

Result<int> Fake_Port::Write(std::span<const std::uint8_t> bytes) {
  std::string written(bytes.begin(), bytes.end());
  Responder responder;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return Error{Write_Error_Text(EBADF)};
    if (failure_ != 0) return Error{Write_Error_Text(failure_)};
    events_.push_back({Wire_Event::Kind::kWrite, written});
    // Copied out so that the call below runs without the lock: a responder may call Queue_Input,
    // which locks the same non-recursive mutex and would deadlock.
    responder = responder_;
  }
  if (responder) responder(*this, written);
  return static_cast<int>(bytes.size());
}

// The caller must hold mutex_. Arrival order lets the count stop at the first chunk still to come.
std::size_t Fake_Port::Arrived_Locked() const {
  const auto now = clock_.Now();
  std::size_t n = 0;
  for (const Chunk& chunk : input_) {
    if (chunk.arrival > now) break;
    n += chunk.bytes.size();
  }
  return n;
}

Result<int> Fake_Port::Read(std::span<std::uint8_t> buffer) {
  std::lock_guard lock(mutex_);
  if (!open_) return Error{Read_Error_Text(EBADF)};
  if (failure_ != 0) return Error{Read_Error_Text(failure_)};
  if (Arrived_Locked() == 0) {
    const auto deadline = clock_.Now() + std::chrono::duration_cast<std::chrono::microseconds>(kCallTimeout);
    // The deadline itself still counts: with the clock at 0, a chunk due at 2000000 us is read,
    // while one due at 2000001 us gives kTimedOut and leaves the clock at 2000000.
    if (input_.empty() || input_.front().arrival > deadline) {
      clock_.Advance_To(deadline);
      return kTimedOut;
    }
    clock_.Advance_To(input_.front().arrival);
  }
  const auto now = clock_.Now();
  std::size_t n = 0;
  while (n < buffer.size() && !input_.empty() && input_.front().arrival <= now) {
    Chunk& chunk = input_.front();
    const std::size_t take = std::min(buffer.size() - n, chunk.bytes.size());
    std::copy_n(chunk.bytes.begin(), take, buffer.begin() + static_cast<std::ptrdiff_t>(n));
    n += take;
    // A chunk larger than the room left keeps its tail at the front: 6 bytes read into a buffer of
    // 4 leave 2 for the next call.
    chunk.bytes.erase(0, take);
    if (chunk.bytes.empty()) input_.pop_front();
  }
  return static_cast<int>(n);
}

int Fake_Port::Bytes_Waiting() {
  std::lock_guard lock(mutex_);
  if (!open_) return -1;
  return static_cast<int>(Arrived_Locked());
}

void Fake_Port::Purge_Receive() {
  std::lock_guard lock(mutex_);
  // Chunks due later survive the purge, as bytes the adapter has not sent yet.
  const auto now = clock_.Now();
  while (!input_.empty() && input_.front().arrival <= now) input_.pop_front();
  events_.push_back({Wire_Event::Kind::kPurgeReceive, {}});
}

void Fake_Port::Purge_Transmit() {
  std::lock_guard lock(mutex_);
  events_.push_back({Wire_Event::Kind::kPurgeTransmit, {}});
}

Result<bool> Fake_Port::Wait_For_Data(std::chrono::microseconds timeout) {
  std::lock_guard lock(mutex_);
  if (!open_) return Error{Read_Error_Text(EBADF)};
  if (failure_ != 0) return Error{Read_Error_Text(failure_)};
  if (Arrived_Locked() > 0) return true;
  const auto deadline = clock_.Now() + timeout;
  if (!input_.empty() && input_.front().arrival <= deadline) {
    clock_.Advance_To(input_.front().arrival);
    return true;
  }
  clock_.Advance_To(deadline);
  return false;
}

void Fake_Port::Queue_Input(const std::string& bytes, std::chrono::microseconds delay) {
  if (bytes.empty()) return;
  std::lock_guard lock(mutex_);
  // Chunks with equal arrival keep the order in which they were queued, because upper_bound
  // inserts after them.
  Chunk chunk{clock_.Now() + delay, bytes};
  // Keep arrival order so the front is always the next to arrive.
  auto at = std::upper_bound(input_.begin(), input_.end(), chunk.arrival,
                             [](auto time, const Chunk& c) { return time < c.arrival; });
  input_.insert(at, std::move(chunk));
}

void Fake_Port::Set_Responder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void Fake_Port::Refuse_Open(int error_number) {
  std::lock_guard lock(mutex_);
  open_error_ = error_number;
}

void Fake_Port::Fail(int error_number) {
  std::lock_guard lock(mutex_);
  // Leaves open_ as it is, so Is_Open can still report true while calls fail; 0 ends the failure.
  failure_ = error_number;
}

std::string Fake_Port::Opened_Path() const {
  std::lock_guard lock(mutex_);
  return opened_path_;
}

int Fake_Port::Opened_Bit_Rate() const {
  std::lock_guard lock(mutex_);
  return opened_bit_rate_;
}

std::vector<Wire_Event> Fake_Port::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<std::string> Fake_Port::Writes() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> writes;
  for (const Wire_Event& e : events_) {
    if (e.kind == Wire_Event::Kind::kWrite) writes.push_back(e.bytes);
  }
  return writes;
}

void Fake_Port::Clear_Events() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

}  // namespace common::serial::testing
