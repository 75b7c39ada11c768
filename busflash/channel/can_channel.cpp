/*
 * Runs the rules shared by all interfaces around the device-specific virtual hooks. A call first
 * looks for a stop, then refuses a bit rate, listen request or frame that cannot be carried, and
 * only then reaches a hook. Failures that hooks return after opening go through Checked, which
 * keeps the first one for Port_Error; refusals and stops come back as plain errors and leave
 * Port_Failed unset. Input is gathered by moving waiting units with Take and turning them into
 * frames with Take_Collection.
 */
#include "busflash/channel/can_channel.h"

#include <algorithm>
#include <cerrno>

namespace busflash {
namespace {

common::Error Stopped_Error() { return {std::string(kStoppedText)}; }

}  // namespace

std::string Bit_Rate_List_Text(std::span<const std::uint32_t> rates) {
  std::string text;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    if (i > 0) text += i + 1 == rates.size() ? " and " : ", ";
    text += std::to_string(rates[i]);
  }
  return text;
}

Can_Channel::Can_Channel(std::string device, const Channel_Setup& setup)
    : device_(std::move(device)), clock_(setup.clock), timing_(setup.timing) {}

// Closes nothing: the derived part, with its Close_Device, is already gone here.
Can_Channel::~Can_Channel() = default;

bool Can_Channel::Can_Set(std::uint32_t) const { return true; }

std::string Can_Channel::Refusal_Text(std::uint32_t bit_rate) const {
  return std::to_string(bit_rate) + " bit/s cannot be set on the " + std::string(Kind_Name());
}

common::serial::Open_Status Can_Channel::Open() {
  if (Stopped()) return {ECANCELED, std::string(kStoppedText)};
  common::serial::Open_Status status = Open_Device();
  open_.store(status.ok());
  return status;
}

void Can_Channel::Close() {
  // The exchange lets one caller through, so Close_Device runs once per successful Open even when
  // Close is repeated.
  if (!open_.exchange(false)) return;
  Close_Device();
}

std::string Can_Channel::Port_Error() const {
  std::lock_guard lock(error_mutex_);
  return port_error_;
}

common::Status Can_Channel::Lost(common::Error error) {
  {
    std::lock_guard lock(error_mutex_);
    // The text is stored before the flag is set, so a thread that sees Port_Failed finds the
    // message in place. Later failures leave it unchanged.
    if (!port_failed_.load()) port_error_ = error.message;
  }
  port_failed_.store(true);
  return common::Status(std::move(error));
}

common::Status Can_Channel::Checked(common::Status status) {
  if (!status) return Lost(status.error());
  return status;
}

common::Status Can_Channel::Start(std::uint32_t bit_rate) {
  if (Stopped()) return Stopped_Error();
  if (!Can_Set(bit_rate)) return common::Error{Refusal_Text(bit_rate)};
  // Set before the hook runs, so that Start_Can already sees Listening() as false.
  listening_ = false;
  return Checked(Start_Can(bit_rate));
}

std::optional<std::string> Can_Channel::Listen_Refusal() const {
  return "the " + std::string(Kind_Name()) + " cannot listen to the bus";
}

// A class whose Listen_Refusal returns nothing must override this as well, since the dereference
// needs a text.
common::Status Can_Channel::Start_Listen_Only(std::uint32_t) { return common::Error{*Listen_Refusal()}; }

common::Status Can_Channel::Start_Listening(std::uint32_t bit_rate) {
  if (Stopped()) return Stopped_Error();
  if (std::optional<std::string> refused = Listen_Refusal()) return common::Error{std::move(*refused)};
  if (!Can_Set(bit_rate)) return common::Error{Refusal_Text(bit_rate)};
  listening_ = true;
  return Checked(Start_Listen_Only(bit_rate));
}

common::Result<std::vector<Can_Frame>> Can_Channel::Hear(std::chrono::microseconds timeout) {
  if (Stopped()) return Stopped_Error();
  const common::Result<bool> input = Checked(Wait_For_Input(timeout));
  if (!input) return input.error();
  const common::Result<int> waiting = Checked(Waiting());
  if (!waiting) return waiting.error();
  if (*waiting <= 0) return std::vector<Can_Frame>();
  const common::Result<int> taken = Checked(Take(*waiting));
  if (!taken) return taken.error();
  return Take_Collection();
}

common::Status Can_Channel::Set_Bit_Rate(std::uint32_t bit_rate) {
  if (Stopped()) return Stopped_Error();
  if (!Can_Set(bit_rate)) return common::Error{Refusal_Text(bit_rate)};
  return Checked(Change_Bit_Rate(bit_rate));
}

common::Status Can_Channel::Send(const Can_Frame& frame) {
  if (Stopped()) return Stopped_Error();
  if (listening_) return common::Error{"a channel that listens to the bus sends nothing on it"};
  // Identifier 0x800 is refused in a standard frame but passes in an extended one.
  const std::uint32_t largest = frame.extended ? kMaxExtendedIdentifier : kMaxStandardIdentifier;
  if (frame.length > frame.data.size() || frame.id > largest) {
    return common::Error{"no CAN frame carries identifier " + std::to_string(frame.id) + " with " +
                         std::to_string(frame.length) + " bytes"};
  }
  return Checked(Send_Frame(frame));
}

void Can_Channel::Discard_Received() {
  if (!Stopped()) Discard_Input();
}

void Can_Channel::Discard_Pending() {
  if (Stopped()) return;
  // Output goes first, so that input arriving while it drains is discarded too.
  Discard_Output();
  Discard_Input();
}

common::Result<std::vector<Can_Frame>> Can_Channel::Read_Settled() {
  int empty_polls = 0;
  int remembered = 0;
  while (!Stopped()) {
    // Input counts as settled when two looks in a row find the same amount: counts of 12, 30, 30
    // sleep twice and take 30 at the third look.
    const common::Result<int> waiting = Checked(Waiting());
    if (!waiting) return waiting.error();
    if (*waiting <= 0) {
      const common::Result<bool> input = Checked(Wait_For_Input(timing_.poll));
      if (!input) return input.error();
      // Counts over the whole call; input in between does not reset it.
      if (++empty_polls >= timing_.settle_empty_polls) return std::vector<Can_Frame>();
    } else if (*waiting != remembered) {
      remembered = *waiting;
      clock_.Sleep(timing_.poll);
    } else {
      // Nothing arrived during the last poll: the answer is complete.
      const common::Result<int> taken = Checked(Take(*waiting));
      if (!taken) return taken.error();
      return Take_Collection();
    }
  }
  return Stopped_Error();
}

common::Result<std::vector<Can_Frame>> Can_Channel::Collect_Replies() {
  int collected = 0;
  int empty_polls = 0;
  const int capacity = Collection_Capacity();
  while (!Stopped()) {
    const common::Result<int> waiting = Checked(Waiting());
    if (!waiting) return waiting.error();
    if (*waiting > 0) {
      // The collection never grows past its capacity; once full it ends and
      // the surplus stays behind until the next discard.
      const common::Result<int> taken = Checked(Take(std::min(*waiting, capacity - collected)));
      if (!taken) return taken.error();
      collected += std::max(0, *taken);
      if (collected >= capacity) break;
      clock_.Sleep(timing_.poll);
      empty_polls = 0;
      continue;
    }
    ++empty_polls;
    // The sleep that would follow the last empty poll changes nothing that
    // is collected, so the collection ends at once.
    if ((collected > 0 && empty_polls >= timing_.quiet_polls) || empty_polls > timing_.collect_empty_polls) break;
    const common::Result<bool> input = Checked(Wait_For_Input(timing_.poll));
    if (!input) return input.error();
  }
  // A stop during the last sleep also lands here, so a partial collection is never returned as an
  // answer.
  if (Stopped()) return Stopped_Error();
  return Take_Collection();
}

void Can_Channel::Stop() { clock_.Stop(); }

}  // namespace busflash
