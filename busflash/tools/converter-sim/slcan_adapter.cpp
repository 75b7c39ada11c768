/*
 * Plays the adapter's end of the serial line. Incoming bytes are cut into commands at each CR, and
 * a command either changes the channel's state (bit rate, open, listen-only) or becomes a frame
 * for the caller's sink; replies are appended to the caller's string. In the other direction a
 * frame from the bus becomes a text record. A bit rate must be set before the channel opens, and
 * it outlives a close, so C and then O open the channel again at the old rate.
 */
#include "slcan_adapter.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace busflash::sim {

namespace {

// The longest is an extended frame with 8 bytes: letter, 8 identifier digits, length digit and 16
// data digits, 26 characters.
constexpr std::size_t kLongestCommand = 1 + 8 + 1 + 16;
// Indexed by the digit after S, so S5 gives 250000.
constexpr std::array<std::uint32_t, 9> kRates = {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000};
constexpr char kOk = '\r';
constexpr char kFailed = '\a';

}  // namespace

void Slcan_Adapter::Receive(std::string_view bytes, const Frame_Sink& on_frame, std::string& answers) {
  for (const char c : bytes) {
    if (c != '\r') {
      // Keeps at most one character more than the longest command, 27 in all. That is enough to
      // recognise an overlong one, and input without a CR cannot grow the buffer.
      if (pending_.size() <= kLongestCommand) pending_ += c;
      continue;
    }
    const std::string command = std::move(pending_);
    pending_.clear();
    if (command.size() > kLongestCommand) {
      log_.Violation("line", "slcan command longer than any: \"" + Printable(command) + "\"");
      answers += kFailed;
      continue;
    }
    Command(command, on_frame, answers);
  }
}

void Slcan_Adapter::Command(std::string_view command, const Frame_Sink& on_frame, std::string& answers) {
  if (command.empty()) {
    // Clears a half-received command; many adapters answer it with BEL.
    answers += kFailed;
    return;
  }
  // A handled command returns; a `break` leads to the report of an unknown command below the
  // switch.
  switch (command[0]) {
    case 'C':
      if (command.size() != 1) break;
      open_ = false;
      listen_only_ = false;
      log_.Event("ADAPTER: C (channel closed)");
      answers += kOk;
      return;
    case 'O':
    case 'L':
      if (command.size() != 1) break;
      if (open_ || bit_rate_ == 0) {
        log_.Violation(
            "line", std::string(command) + (open_ ? " while the channel is open" : " before any S: no bit rate set"));
        answers += kFailed;
        return;
      }
      open_ = true;
      listen_only_ = command[0] == 'L';
      log_.Event("ADAPTER: " + std::string(command) +
                 (listen_only_ ? " (channel open listen-only at " : " (channel open at ") + std::to_string(bit_rate_) +
                 " bit/s)");
      answers += kOk;
      return;
    case 'S':
      if (command.size() != 2 || command[1] < '0' || command[1] > '8') break;
      if (open_) {
        log_.Violation("line", "S while the channel is open: \"" + Printable(command) + "\"");
        answers += kFailed;
        return;
      }
      bit_rate_ = kRates[static_cast<std::size_t>(command[1] - '0')];
      log_.Event("ADAPTER: " + std::string(command) + " (" + std::to_string(bit_rate_) + " bit/s)");
      answers += kOk;
      return;
    case 't':
    case 'T':
      Frame_Command(command, on_frame, answers);
      return;
    default:
      break;
  }
  log_.Violation("line", "unknown slcan command: \"" + Printable(command) + "\"");
  answers += kFailed;
}

void Slcan_Adapter::Frame_Command(std::string_view command, const Frame_Sink& on_frame, std::string& answers) {
  const bool extended = command[0] == 'T';
  const std::size_t id_digits = extended ? 8 : 3;
  const std::size_t length_at = 1 + id_digits;
  // Too short a command gives -1, and a character other than 0 to 8 gives a value outside the
  // range. Both fail the next test before any substr() could start past the end.
  const int length = command.size() > length_at ? command[length_at] - '0' : -1;
  if (length < 0 || length > 8 || command.size() != length_at + 1 + 2 * static_cast<std::size_t>(length) ||
      !Is_Upper_Hex(command.substr(1, id_digits)) || !Is_Upper_Hex(command.substr(length_at + 1))) {
    log_.Violation("line", "frame command needs its identifier, a length 0-8 and as many bytes in upper-case "
                           "hexadecimal: \"" + Printable(command) + "\"");
    answers += kFailed;
    return;
  }
  const std::uint32_t id = *Upper_Hex_Value(command.substr(1, id_digits));
  // The digits alone allow too much: three reach 0xFFF and eight reach 0xFFFFFFFF, while
  // identifiers have 11 or 29 bits.
  if (id > (extended ? 0x1FFFFFFFu : 0x7FFu)) {
    log_.Violation("line", "identifier out of range: \"" + Printable(command) + "\"");
    answers += kFailed;
    return;
  }
  if (!open_ || listen_only_) {
    log_.Violation("line", std::string(open_ ? "frame while the channel listens only: \""
                                             : "frame while the channel is closed: \"") +
                               Printable(command) + "\"");
    answers += kFailed;
    return;
  }
  // Reported only: the frame is still acknowledged and handed on.
  if (length != 8) {
    log_.Violation("frame", "the boot-loader dialogue sends 8 data bytes, not " + std::to_string(length) + ": \"" +
                                Printable(command) + "\"");
  }
  answers += style_.ack == Slcan_Ack::kLetter ? std::string(extended ? "Z\r" : "z\r") : std::string("\r");
  Can_Frame frame;
  // The converter knows its identifiers as the dialogue's fields, bit 29
  // marking an extended frame.
  frame.id = extended ? id | kExtendedMark : id;
  for (std::size_t i = 0; i < static_cast<std::size_t>(length); ++i) {
    frame.data[i] = static_cast<std::uint8_t>(*Upper_Hex_Value(command.substr(length_at + 1 + 2 * i, 2)));
  }
  if (log_frames_) log_.Event("ADAPTER: " + std::string(command));
  on_frame(frame);
}

std::string Slcan_Adapter::Report(const Can_Frame& frame) const {
  const bool extended = (frame.id & kExtendedMark) != 0;
  // The limit keeps a frame that claims more bytes than it can hold from being read past its data.
  const std::size_t length = std::min<std::size_t>(frame.length, frame.data.size());
  std::string record = std::string(1, frame.remote ? (extended ? 'R' : 'r') : (extended ? 'T' : 't')) +
                       (extended ? Hex_Text(frame.id & 0x1FFFFFFF, 8) : Hex_Text(frame.id & 0x7FF, 3));
  record += static_cast<char>('0' + length);
  // A remote frame states a length but carries no bytes: identifier 7DF with length 1 gives r7DF1.
  for (std::size_t i = 0; i < length && !frame.remote; ++i) record += Hex_Text(frame.data[i], 2);
  if (style_.time_stamps) {
    record += Hex_Text(time_stamp_, 4);
    // Counts reported frames instead of measuring time: 0000, 0001 and so on, back to 0000 after
    // 59999 (EA5F).
    time_stamp_ = (time_stamp_ + 1) % 60000;
  }
  if (style_.lower_case) {
    // Starts behind the type letter, whose case tells an extended frame from a standard one.
    for (std::size_t i = 1; i < record.size(); ++i) {
      record[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(record[i])));
    }
  }
  return record + "\r";
}

}  // namespace busflash::sim
