/*
 * Drives an slcan adapter over the serial port. Commands leave through Write_All, and Pump brings
 * input back: it feeds the port's bytes to reader_ and moves each finished frame into frames_. The
 * waits call Pump before they look at the result, so a half-received record never counts.
 * Starting, for dialogue or listening, goes through Set_Up, which needs an answer from the
 * adapter; a later rate change uses Reopen alone and waits for none.
 */
#include "busflash/slcan/slcan_channel.h"

#include <cerrno>

namespace busflash {
Slcan_Channel::Slcan_Channel(const std::string& port_name, int serial_bit_rate, Port_Factory ports,
                             const Channel_Setup& setup)
    : Serial_Channel(port_name, serial_bit_rate, std::move(ports), setup) {}

// Must hold before Reopen runs: for a rate without a code, such as 62500, Slcan_Bit_Rate_Command
// returns an empty string and no rate would be set.
bool Slcan_Channel::Can_Set(std::uint32_t bit_rate) const { return Slcan_Rate_Code(bit_rate).has_value(); }

std::string Slcan_Channel::Refusal_Text(std::uint32_t bit_rate) const {
  return std::to_string(bit_rate) + " bit/s cannot be set on an slcan adapter (its S command knows " +
         Slcan_Bit_Rates_Text() + " bit/s)";
}

// The close command needs the port, so it goes out before the base class closes the device. Its
// result is ignored because closing goes on either way.
void Slcan_Channel::Close_Device() {
  // Leaves the adapter off the bus for whoever opens it next.
  if (Port() != nullptr && !Port_Failed()) (void)Write_All(kSlcanClose);
  Serial_Channel::Close_Device();
  // Half a line or an untaken frame would otherwise turn up after the next opening.
  reader_.Clear();
  frames_.Clear();
}

// The remote filter is set before Set_Up, whose wait already parses input.
common::Status Slcan_Channel::Start_Can(std::uint32_t bit_rate) {
  reader_.Keep_Remote(false);
  return Set_Up(bit_rate, kSlcanOpen);
}

common::Status Slcan_Channel::Start_Listen_Only(std::uint32_t bit_rate) {
  reader_.Keep_Remote(true);
  return Set_Up(bit_rate, kSlcanListenOnly);
}

common::Status Slcan_Channel::Set_Up(std::uint32_t bit_rate, std::string_view open) {
  // Counted before the first command, so an answer to any of the commands ends the wait. The
  // remaining answers may arrive later; the reader passes them over.
  const std::size_t lines = reader_.Lines();
  if (common::Status sent = Write_All(kSlcanEmpty); !sent) return sent;
  if (common::Status changed = Reopen(bit_rate, open); !changed) return changed;
  if (common::Status answered = Wait_For_Answer(lines); !answered) return answered;
  Pause(Timing().line_pause);
  return common::Status::Ok();
}

common::Status Slcan_Channel::Wait_For_Answer(std::size_t lines) {
  common::serial::Serial_Port* port = Port();
  if (port == nullptr) return common::Error{common::serial::Read_Error_Text(EBADF)};
  const auto deadline = Clock().Now() + Timing().adapter_answer_wait;
  for (;;) {
    // Input is read before the time is checked, so an answer that came just at the deadline still
    // counts. Any finished line will do, BEL included.
    if (common::Status pumped = Pump(); !pumped) return pumped;
    if (reader_.Lines() > lines) return common::Status::Ok();
    const auto left = deadline - Clock().Now();
    if (left <= std::chrono::microseconds::zero() || Stopped()) break;
    const common::Result<bool> input = port->Wait_For_Data(left);
    if (!input) return input.error();
  }
  // A stop and a timeout both leave the loop; the stop is reported first so that it isn't mistaken
  // for a missing adapter.
  if (Stopped()) return common::Error{std::string(kStoppedText)};
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Timing().adapter_answer_wait);
  return common::Error{"no slcan adapter answers on " + Device() + ": nothing came back to its set-up commands in " +
                       std::to_string(waited.count()) +
                       " ms (a wrong port, an adapter that is no slcan adapter, or one that is unplugged)"};
}

common::Status Slcan_Channel::Change_Bit_Rate(std::uint32_t bit_rate) {
  // A listening channel stays listen-only.
  return Reopen(bit_rate, Listening() ? kSlcanListenOnly : kSlcanOpen);
}

// Stops at the first failed write, so the open command never follows a rate that was not sent. For
// 500000 and kSlcanOpen the writes are C, S6 and O.
common::Status Slcan_Channel::Reopen(std::uint32_t bit_rate, std::string_view open) {
  for (const std::string& command : {std::string(kSlcanClose), Slcan_Bit_Rate_Command(bit_rate), std::string(open)}) {
    if (common::Status sent = Write_All(command); !sent) return sent;
  }
  return common::Status::Ok();
}

common::Status Slcan_Channel::Send_Frame(const Can_Frame& frame) { return Write_All(Slcan_Frame_Command(frame)); }

// The reader's half line goes along with the port's bytes; otherwise it would be joined to
// whatever arrives next.
void Slcan_Channel::Discard_Input() {
  Serial_Channel::Discard_Input();
  reader_.Clear();
  frames_.Discard_Pending();
}

common::Status Slcan_Channel::Pump() {
  common::serial::Serial_Port* port = Port();
  if (port == nullptr) return common::Error{common::serial::Read_Error_Text(EBADF)};
  const int waiting = port->Bytes_Waiting();
  if (waiting <= 0) return common::Status::Ok();
  std::string bytes(static_cast<std::size_t>(waiting), '\0');
  const common::Result<int> n =
      port->Read(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  if (!n) return n.error();
  // A read may bring fewer bytes than were waiting; the zero filler behind them must not reach the
  // reader.
  if (*n > 0) reader_.Feed(std::string_view(bytes).substr(0, static_cast<std::size_t>(*n)));
  while (reader_.Pending() > 0) frames_.Push(reader_.Take());
  return common::Status::Ok();
}

common::Result<int> Slcan_Channel::Waiting() {
  if (common::Status pumped = Pump(); !pumped) return pumped.error();
  return frames_.Pending();
}

common::Result<bool> Slcan_Channel::Wait_For_Input(std::chrono::microseconds timeout) {
  common::serial::Serial_Port* port = Port();
  if (port == nullptr) return common::Error{common::serial::Read_Error_Text(EBADF)};
  // Answers that arrive meanwhile are read and passed over; the wait goes
  // on until a frame is there or its time is up.
  const auto deadline = Clock().Now() + timeout;
  for (;;) {
    if (common::Status pumped = Pump(); !pumped) return pumped.error();
    if (frames_.Pending() > 0) return true;
    const auto left = deadline - Clock().Now();
    // Checked after the queue, so a frame already received is reported even with a zero timeout or
    // after a stop.
    if (left <= std::chrono::microseconds::zero() || Stopped()) return false;
    const common::Result<bool> input = port->Wait_For_Data(left);
    if (!input) return input.error();
    if (!*input) return false;
  }
}

common::Result<int> Slcan_Channel::Take(int units) { return frames_.Take(units); }

std::vector<Can_Frame> Slcan_Channel::Take_Collection() { return frames_.Take_Collection(); }

int Slcan_Channel::Collection_Capacity() const { return kFrameCollectionCapacity; }

}  // namespace busflash
