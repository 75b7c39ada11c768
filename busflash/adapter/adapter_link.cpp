/*
 * Carries text lines to the adapter over one serial port and gathers what it says back. Open_Port
 * must run first, because until then there is no port object and sends and reads fail as on a bad
 * descriptor. A failing write, read or wait passes through Port_Lost, which keeps the first
 * failure for later queries. The two readers poll the count of waiting bytes and differ in when
 * they consider an answer complete.
 */
#include "busflash/adapter/adapter_link.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace busflash {
namespace {

// Send_Line's buffer holds 601 bytes: the text and CR LF.
constexpr std::size_t kMaxLineText = 599;

// A view, not a copy: the text must outlive the write.
std::span<const std::uint8_t> Bytes_Of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Adapter_Link::Adapter_Link(const std::string& device_name, Link_Setup setup)
    : Device_Name(common::serial::Device_Path(device_name)),
      port_factory_(setup.port_factory ? std::move(setup.port_factory) : common::serial::Create_System_Port),
      clock_(setup.clock != nullptr ? setup.clock : &common::serial::Real_Clock()),
      timing_(setup.timing) {}

Adapter_Link::~Adapter_Link() { Close_Port(); }

// The port object is kept even when opening fails, so later sends reach it and report its own
// write error.
void Adapter_Link::Open_Port() {
  clock_->Sleep(timing_.open_delay);
  Comm = port_factory_();
  common::serial::Open_Status status = Comm->Open(Device_Name);
  // The outcome is read before the status is moved away below.
  Port_Open = status.ok() ? 1 : 0;
  std::lock_guard lock(error_mutex_);
  open_error_ = std::move(status);
}

// Does nothing without a port, so the destructor may call it after an explicit close.
void Adapter_Link::Close_Port() {
  if (!Comm) return;
  Comm->Close();
  Comm.reset();
}

common::serial::Open_Status Adapter_Link::Open_Error() const {
  std::lock_guard lock(error_mutex_);
  return open_error_;
}

std::string Adapter_Link::Port_Error() const {
  std::lock_guard lock(error_mutex_);
  return port_error_;
}

// Keeps only the first message, because later failures tend to be consequences of it. The text is
// stored before the flag is set, so whoever sees the flag also finds the text.
common::Status Adapter_Link::Port_Lost(common::Error error) {
  {
    std::lock_guard lock(error_mutex_);
    if (!port_failed_.load()) port_error_ = error.message;
  }
  port_failed_.store(true);
  return common::Status(std::move(error));
}

common::Status Adapter_Link::Write_All(std::string_view bytes) {
  if (!Comm) return Port_Lost({common::serial::Write_Error_Text(EBADF)});
  const common::Result<int> written = Comm->Write(Bytes_Of(bytes));
  if (!written) return Port_Lost(written.error());
  // A write whose time-out passed is not retried: the exchange is judged by
  // the replies that do arrive.
  return common::Status::Ok();
}

common::Status Adapter_Link::Send_Line(std::string_view text) {
  // 599 characters of text and CR LF make the 601 bytes of the buffer; a longer text is cut, not
  // refused.
  std::string line(text.substr(0, kMaxLineText));
  line += kLineEnd;
  if (Comm) {
    // Whatever the adapter said before this command is no answer to it.
    Comm->Purge_Transmit();
    Comm->Purge_Receive();
  }
  return Write_All(line);
}

common::Status Adapter_Link::Send_Frame(std::uint32_t identifier, const Frame_Data& data) {
  return Write_All(Frame_Line(identifier, data));
}

// Reads only when two looks in a row find the same count. With 30 bytes, then 60, then 60 waiting,
// it sleeps twice and reads 60.
common::Result<std::string> Adapter_Link::Read_Settled() {
  if (!Comm) return Port_Lost({common::serial::Read_Error_Text(EBADF)}).error();
  int empty_polls = 0;
  int remembered = 0;
  while (!abandon_.load()) {
    const int waiting = Comm->Bytes_Waiting();
    if (waiting <= 0) {
      // Only a failure matters here; whether input came is seen from the byte count on the next
      // pass.
      const common::Result<bool> input = Comm->Wait_For_Data(timing_.poll);
      if (!input) return Port_Lost(input.error()).error();
      if (++empty_polls >= timing_.settle_empty_polls) return std::string();
    } else if (waiting != remembered) {
      remembered = waiting;
      clock_->Sleep(timing_.poll);
    } else {
      std::vector<std::uint8_t> buffer(static_cast<std::size_t>(waiting));
      const common::Result<int> n = Comm->Read(buffer);
      if (!n) return Port_Lost(n.error()).error();
      if (*n <= 0) return std::string();
      return std::string(buffer.begin(), buffer.begin() + *n);
    }
  }
  // An abandoned wait gives an empty answer, not an error.
  return std::string();
}

// Unlike Read_Settled it reads each burst at once and goes on until the line falls quiet.
common::Result<std::string> Adapter_Link::Collect_Replies() {
  if (!Comm) return Port_Lost({common::serial::Read_Error_Text(EBADF)}).error();
  std::string collected;
  int empty_polls = 0;
  std::vector<std::uint8_t> buffer;
  while (!abandon_.load()) {
    const int waiting = Comm->Bytes_Waiting();
    if (waiting > 0) {
      // The collection never grows past its capacity; once full it ends and
      // the surplus stays in the driver until the next purge.
      const std::size_t take = std::min(static_cast<std::size_t>(waiting), timing_.collect_capacity - collected.size());
      buffer.resize(take);
      const common::Result<int> n = Comm->Read(buffer);
      if (!n) return Port_Lost(n.error()).error();
      if (*n > 0) collected.append(buffer.begin(), buffer.begin() + *n);
      if (collected.size() >= timing_.collect_capacity) break;
      clock_->Sleep(timing_.poll);
      // Quiet polls must follow one another, so each burst starts the count again.
      empty_polls = 0;
      continue;
    }
    // Without any input the loop ends on the poll after collect_empty_polls: with 1100 of them,
    // the 1101st look ends it after 1100 waits.
    ++empty_polls;
    // The sleep that would follow the last empty poll changes nothing that
    // is collected, so the collection ends at once.
    if ((!collected.empty() && empty_polls >= timing_.quiet_polls) || empty_polls > timing_.collect_empty_polls) break;
    const common::Result<bool> input = Comm->Wait_For_Data(timing_.poll);
    if (!input) return Port_Lost(input.error()).error();
  }
  return collected;
}

}  // namespace busflash
