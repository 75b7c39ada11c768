/*
 * Drives the USB-to-CAN adapter with text lines over the port that the base class holds. Start_Can
 * sends the set-up lines one by one, each through Send_Line, while frames go out directly through
 * Send_Frame. In the other direction Take appends raw bytes to collected_, and Take_Collection
 * parses them into frames and empties it. Take also looks for a BEL, which Answer_Hint turns into
 * advice to try the slcan form of the port.
 */
#include "busflash/adapter/usb_can_channel.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "busflash/adapter/adapter_commands.h"
#include "busflash/adapter/reception_record.h"

namespace busflash {
namespace {

// Send_Line's buffer holds 601 bytes: the text and CR LF.
constexpr std::size_t kMaxLineText = 599;
// How an slcan adapter refuses a command it does not know.
constexpr std::uint8_t kBell = 0x07;

}  // namespace

Usb_Can_Channel::Usb_Can_Channel(const std::string& port_name, Port_Factory ports, const Channel_Setup& setup)
    : Serial_Channel(port_name, common::serial::kBitRate, std::move(ports), setup) {}

std::optional<std::string> Usb_Can_Channel::Listen_Refusal() const {
  return "the " + std::string(Kind_Name()) +
         " cannot listen to the bus: its reception records carry no data length, and the identifier maps that "
         "would open it to every frame are not known; listen through an slcan adapter (" +
         std::string(common::updater::kSlcanPrefix) + "DEVICE) or a SocketCAN interface (" +
         std::string(common::updater::kSocketCanPrefix) + "IFNAME)";
}

std::string Usb_Can_Channel::Answer_Hint() const {
  if (!bell_read_) return {};
  return "an slcan adapter seems to answer on " + Device() + " (it refuses this adapter's commands with BEL): try " +
         std::string(common::updater::kSlcanPrefix) + Device();
}

common::Status Usb_Can_Channel::Send_Line(std::string_view text) {
  // Longer text is cut without an error: 700 characters go out as the first 599 and the line end.
  std::string line(text.substr(0, kMaxLineText));
  line += kLineEnd;
  // Whatever the adapter said before this command is no answer to it.
  Discard_Output();
  Discard_Input();
  return Write_All(line);
}

common::Status Usb_Can_Channel::Start_Can(std::uint32_t bit_rate) {
  const std::string set_up[] = {std::string(kBinModeOff), std::string(kInfoMessagesOff), Bit_Rate_Line(bit_rate),
                                std::string(kCanOn),      Map_29_Line(),                 Map_11_Line()};
  // The first line that cannot be written ends the set-up. No reply is read here, so success means
  // only that the lines were written.
  for (const std::string& line : set_up) {
    if (common::Status sent = Send_Line(line); !sent) return sent;
    Pause(Timing().line_pause);
  }
  return common::Status::Ok();
}

common::Status Usb_Can_Channel::Change_Bit_Rate(std::uint32_t bit_rate) { return Send_Line(Bit_Rate_Line(bit_rate)); }

common::Status Usb_Can_Channel::Send_Frame(const Can_Frame& frame) {
  // A purge here, as in Send_Line, would throw away receptions not yet taken and frame lines still
  // queued for output.
  return Write_All(Frame_Line(Field_Of(frame), frame.data, frame.length));
}

common::Result<int> Usb_Can_Channel::Waiting() {
  if (Port() == nullptr) return common::Error{common::serial::Read_Error_Text(EBADF)};
  return Port()->Bytes_Waiting();
}

common::Result<bool> Usb_Can_Channel::Wait_For_Input(std::chrono::microseconds timeout) {
  if (Port() == nullptr) return common::Error{common::serial::Read_Error_Text(EBADF)};
  return Port()->Wait_For_Data(timeout);
}

common::Result<int> Usb_Can_Channel::Take(int units) {
  if (Port() == nullptr) return common::Error{common::serial::Read_Error_Text(EBADF)};
  // Without the clamp a negative count would turn into a huge size in the cast.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::max(units, 0)));
  const common::Result<int> n = Port()->Read(buffer);
  if (!n) return n.error();
  if (*n <= 0) return 0;
  // One BEL sets the flag for the life of the channel; later reads without one do not clear it.
  if (std::find(buffer.begin(), buffer.begin() + *n, kBell) != buffer.begin() + *n) bell_read_ = true;
  collected_.append(buffer.begin(), buffer.begin() + *n);
  return *n;
}

std::vector<Can_Frame> Usb_Can_Channel::Take_Collection() {
  std::vector<Can_Frame> frames;
  Record_Reader reader(collected_);
  while (const std::optional<Reception_Record> record = reader.Next_Record()) frames.push_back(Frame_Of_Record(*record));
  // Everything goes, also bytes that made no record, so the next collection starts empty.
  collected_.clear();
  return frames;
}

int Usb_Can_Channel::Collection_Capacity() const { return static_cast<int>(Timing().collect_capacity); }

}  // namespace busflash
