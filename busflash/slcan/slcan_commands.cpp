/*
 * Converts between Can_Frame values and slcan text. The command functions build whole lines to
 * send; in the other direction Slcan_Reader gathers bytes into lines, has Read_Slcan_Record parse
 * each one and queues the resulting frames until they are taken. A line is accepted as a whole or
 * not at all, so a damaged record gives no partial frame.
 */
#include "busflash/slcan/slcan_commands.h"

#include <array>

#include "busflash/channel/can_channel.h"
#include "busflash/channel/hex_text.h"

namespace busflash {
namespace {

// The longest record: "T", 8 identifier digits, length, 16 data digits and a
// time stamp.
constexpr std::size_t kLongestRecord = 1 + 8 + 1 + 16 + 4;

// No digits give 0, not a failure. Beyond eight digits the high bits are shifted out, so for
// longer text only the digit check is of use.
std::optional<std::uint32_t> Hex_Value(std::string_view digits) {
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int digit = Hex_Digit_Value(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

}  // namespace

// The table index is the digit: 250000 stands at index 5 and gives '5'.
std::optional<char> Slcan_Rate_Code(std::uint32_t bit_rate) {
  for (std::size_t i = 0; i < kSlcanBitRates.size(); ++i) {
    if (kSlcanBitRates[i] == bit_rate) return static_cast<char>('0' + i);
  }
  return std::nullopt;
}

std::string Slcan_Bit_Rates_Text() { return Bit_Rate_List_Text(kSlcanBitRates); }

std::string Slcan_Bit_Rate_Command(std::uint32_t bit_rate) {
  const std::optional<char> code = Slcan_Rate_Code(bit_rate);
  if (!code) return {};
  return std::string("S") + *code + "\r";
}

std::string Slcan_Frame_Command(const Can_Frame& frame) {
  std::string command = frame.extended ? "T" + Hex_Text(frame.id, 8) : "t" + Hex_Text(frame.id, 3);
  command += static_cast<char>('0' + frame.length);
  for (std::size_t i = 0; i < frame.length && i < frame.data.size(); ++i) command += Hex_Text(frame.data[i], 2);
  return command + "\r";
}

std::optional<Can_Frame> Read_Slcan_Record(std::string_view line) {
  if (line.empty() || std::string_view("tTrR").find(line[0]) == std::string_view::npos) return std::nullopt;
  Can_Frame frame;
  frame.extended = line[0] == 'T' || line[0] == 'R';
  frame.remote = line[0] == 'r' || line[0] == 'R';
  const std::size_t id_digits = frame.extended ? 8 : 3;
  if (line.size() < 1 + id_digits + 1) return std::nullopt;
  const std::optional<std::uint32_t> id = Hex_Value(line.substr(1, id_digits));
  const int length = line[1 + id_digits] - '0';
  // The range check is needed because the digits hold more than an identifier may: three reach
  // 0xFFF, above the standard limit.
  if (!id || *id > (frame.extended ? kMaxExtendedIdentifier : kMaxStandardIdentifier) || length < 0 || length > 8) {
    return std::nullopt;
  }
  const std::size_t data_at = 2 + id_digits;
  const std::size_t data_digits = frame.remote ? 0 : 2 * static_cast<std::size_t>(length);
  const std::size_t rest = line.size() - data_at;
  // "t1232AABB" has data_at 5 and 4 characters left, twice its length of 2; with a time stamp 8
  // are left. A remote record may have 0 or 4.
  if (rest != data_digits && rest != data_digits + 4) return std::nullopt;
  // Checks the time stamp's digits too, and makes the dereference in the loop below sure to find a
  // value.
  if (!Hex_Value(line.substr(data_at))) return std::nullopt;
  frame.id = *id;
  frame.length = static_cast<std::uint8_t>(length);
  for (std::size_t i = 0; i < data_digits / 2; ++i) {
    frame.data[i] = static_cast<std::uint8_t>(*Hex_Value(line.substr(data_at + 2 * i, 2)));
  }
  return frame;
}

void Slcan_Reader::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    // BEL answers a failed command without a CR of its own.
    if (c == '\r' || c == '\a') {
      // Overlong lines and answers count as well, since Wait_For_Answer asks only whether the
      // adapter spoke.
      ++lines_;
      if (!overlong_) Record(line_);
      line_.clear();
      overlong_ = false;
    } else if (c == '\n') {
      // Some adapters end their lines with CR LF.
    } else if (line_.size() < kLongestRecord) {
      line_ += c;
    } else {
      // Output that is no record is dropped up to its end, never gathered.
      overlong_ = true;
    }
  }
}

// The remote filter applies as a line ends; frames already queued stay when it changes.
void Slcan_Reader::Record(std::string_view line) {
  std::optional<Can_Frame> frame = Read_Slcan_Record(line);
  if (frame && (!frame->remote || keep_remote_)) frames_.push_back(*frame);
}

// Call only while Pending() is above zero: front() on an empty deque is undefined.
Can_Frame Slcan_Reader::Take() {
  Can_Frame frame = frames_.front();
  frames_.pop_front();
  return frame;
}

// lines_ and keep_remote_ stay: the count runs for the reader's lifetime, and the filter belongs
// to the start mode.
void Slcan_Reader::Clear() {
  line_.clear();
  overlong_ = false;
  frames_.clear();
}

}  // namespace busflash
