#pragma once
// The slcan (Lawicel) wire: one-letter commands ended by CR, frames as
// "t"/"T" records in hexadecimal, and the adapter's answers: CR (done), BEL
// (the command failed), "z"/"Z" CR (frame queued).
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "busflash/channel/can_frame.h"

namespace busflash {

inline constexpr std::string_view kSlcanClose = "C\r";
inline constexpr std::string_view kSlcanOpen = "O\r";
// Opens the channel listen-only: the adapter neither sends frames nor
// acknowledges those of others.
inline constexpr std::string_view kSlcanListenOnly = "L\r";
// An empty command: clears whatever the adapter holds of a broken command.
inline constexpr std::string_view kSlcanEmpty = "\r";

// The CAN bit rates of the "S" command, by its digit: S0 is the first.
inline constexpr std::array<std::uint32_t, 9> kSlcanBitRates = {10000,  20000,  50000,  100000, 125000,
                                                                250000, 500000, 800000, 1000000};

// The digit of the "S" command for a CAN bit rate; nothing for a rate the
// command cannot set.
std::optional<char> Slcan_Rate_Code(std::uint32_t bit_rate);
// The rates the "S" command knows, for messages: "10000, 20000, ... and
// 1000000".
std::string Slcan_Bit_Rates_Text();
// "S<n>\r"; empty for a rate without a code.
std::string Slcan_Bit_Rate_Command(std::uint32_t bit_rate);
// "T" + 8 identifier digits (extended) or "t" + 3 (standard), the length
// digit, the data in upper-case hexadecimal, CR.
std::string Slcan_Frame_Command(const Can_Frame& frame);

// Takes the frames out of the adapter's output as it arrives in pieces.
// "t"/"T" records (an optional 4-digit time stamp after the data, digits in
// either case) give frames, and "r"/"R" records remote frames once asked
// for; answers, empty lines and anything else are passed over.
class Slcan_Reader {
 public:
  void Feed(std::string_view bytes);
  // Remote frames are handed over too (listening), or passed over.
  void Keep_Remote(bool keep) { keep_remote_ = keep; }
  // Frames read and not yet taken.
  std::size_t Pending() const { return frames_.size(); }
  // Everything the adapter said that ended with CR or BEL, frames and
  // answers alike, since the reader was made.
  std::size_t Lines() const { return lines_; }
  Can_Frame Take();
  void Clear();

 private:
  void Record(std::string_view line);

  std::string line_;
  bool overlong_ = false;
  bool keep_remote_ = false;
  std::size_t lines_ = 0;
  std::deque<Can_Frame> frames_;
};

// The frame of one record without its CR ("t"/"T", or "r"/"R" for a remote
// frame, which carries a length but no data); nothing when it is none.
std::optional<Can_Frame> Read_Slcan_Record(std::string_view line);

}  // namespace busflash
