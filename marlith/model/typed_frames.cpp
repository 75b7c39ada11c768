/*
 * Turns the text cells of a frame row into a Typed_Frame and back. Check_Frame runs Check_Common
 * and then the fields of its own list, while a Row_Checker adds faults to the same Checked_Frame
 * whose frame is being filled. Read_Stored_Frame builds on Read_Stored_Common and puts defaults in
 * place of unreadable numbers instead of reporting them. Common_Texts does the shared columns of
 * the opposite direction. The receive and transmit overloads differ in their timing fields and,
 * when checking, in the messages that Texts_Of picks.
 */
#include "marlith/model/typed_frames.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>

#include "common/text_to_int.h"
#include "marlith/model/byte_swap.h"
#include "marlith/model/trim.h"

namespace marlith {

namespace {

// 11 bits hold 0..2047. The upper limits in this group all fit in 32 bits, which
// Row_Checker::Number relies on when it returns an accepted value as int32.
constexpr std::int64_t kMaxCobid11 = 2047;
constexpr std::int64_t kMaxCobid29 = 0x1FFFFFFF;
constexpr std::int64_t kMaxDim = 8;
constexpr std::int64_t kMaxSwap = 255;
constexpr std::int64_t kMaxTime = 100000000;
constexpr std::uint8_t kDimWhenUnreadable = 8;

bool Blank(const std::string& text) { return Trim_Blanks(text).empty(); }

// Chosen at compile time; a type other than Receive_Frame gets the transmit messages.
template <typename Frame>
const Frame_List_Texts& Texts_Of() {
  if constexpr (std::is_same_v<Frame, Receive_Frame>) {
    return kReceiveTexts;
  } else {
    return kTransmitTexts;
  }
}

// Collects the faults of one row while it is read.
class Row_Checker {
 public:
  Row_Checker(Checked_Frame& out, int row) : out_(out), row_(row) {}

  // The number in low..high, or nullopt after recording a fault: `empty`
  // for a blank cell, `range` for anything else.
  std::optional<std::int32_t> Number(Frame_Field field, const std::string& text, std::int64_t low, std::int64_t high,
                                     int range, int empty) {
    // The fallback -1 lies below each `low` passed in this file (0 or 1), so unreadable text fails
    // the range test like a number that is too small. A new field that allows -1 would need
    // another fallback.
    const std::int32_t value = common::Text_To_Int(text, -1);
    if (value >= low && value <= high) return value;
    Fault(field, text, Blank(text) ? empty : range);
    return std::nullopt;
  }

  void Fault(Frame_Field field, const std::string& text, int message) {
    out_.faults.push_back(Frame_Fault{row_, field, text, message});
  }

 private:
  // A reference to the caller's result, so the checker must not outlive it.
  Checked_Frame& out_;
  int row_;
};

// The fields both lists share, up to SWAP.
template <typename Frame>
void Check_Common(const Frame& row_texts, Row_Checker& check, Typed_Frame& frame) {
  // The order of the checks below is the order of the faults, so moving one changes which fault
  // comes first.
  const Frame_List_Texts& which = Texts_Of<Frame>();
  const std::string_view type = Trim_Blanks(row_texts.CAN_Type);
  if (type.empty()) {
    check.Fault(Frame_Field::CAN_Type, row_texts.CAN_Type, which.empty_type);
  } else if (type != kCanType11 && type != kCanType29) {
    check.Fault(Frame_Field::CAN_Type, row_texts.CAN_Type, which.can_type);
  }
  // Any type but the 11-bit one is judged by the 29-bit range.
  const bool standard = type == kCanType11;
  frame.extended = type == kCanType29;
  // Blank and out-of-range cells share one message per type, hence the repeated argument. With the
  // 11-bit type 2048 is a fault and the identifier becomes 0; with the 29-bit type it is accepted.
  frame.identifier = static_cast<std::uint32_t>(
      check
          .Number(Frame_Field::COBID, row_texts.COBID, 0, standard ? kMaxCobid11 : kMaxCobid29,
                  standard ? which.cobid_11 : which.cobid_29, standard ? which.cobid_11 : which.cobid_29)
          .value_or(0));
  frame.dim = static_cast<std::uint8_t>(
      check.Number(Frame_Field::Dim, row_texts.Dim, 1, kMaxDim, which.dim, which.empty_dim).value_or(0));
  // 0 is a valid SWAP as well as the value left by a fault, so only Accepted tells the two apart.
  frame.swap = static_cast<std::uint8_t>(
      check.Number(Frame_Field::SWAP, row_texts.SWAP, 0, kMaxSwap, which.swap, which.empty_swap).value_or(0));
  frame.mnemonic = row_texts.Mnemonic;
}

// Going through uint64 makes the cut well defined for negative numbers too: -1 becomes 0xFFFFFFFF,
// and 4294967297 (2^32 + 1) becomes 1.
std::optional<std::uint32_t> Low_32(std::string_view text) {
  const auto value = common::Parse_Int64(text);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(*value));
}

template <typename Frame>
Stored_Frame Read_Stored_Common(const Frame& row_texts) {
  Stored_Frame stored;
  Typed_Frame& frame = stored.frame;
  frame.identifier = Low_32(row_texts.COBID).value_or(0);
  frame.extended = Trim_Blanks(row_texts.CAN_Type) == kCanType29;
  stored.dim_as_written = common::Parse_Int32(row_texts.Dim);
  // A Dim of 264 is stored as 8 (264 - 256) and 256 as 0, while dim_as_written still holds the
  // full number for callers that must notice the difference.
  frame.dim = stored.dim_as_written ? static_cast<std::uint8_t>(static_cast<std::uint32_t>(*stored.dim_as_written))
                                    : kDimWhenUnreadable;
  const auto swap = common::Parse_Int32(row_texts.SWAP);
  frame.swap = swap ? static_cast<std::uint8_t>(static_cast<std::uint32_t>(*swap)) : 0;
  frame.mnemonic = row_texts.Mnemonic;
  return stored;
}

template <typename Frame>
Frame Common_Texts(const Typed_Frame& frame) {
  Frame texts;
  texts.COBID = Cob_Id_Text(frame.identifier, frame.extended);
  texts.CAN_Type = frame.extended ? kCanType29 : kCanType11;
  // The uint8 is promoted to int here, so this gives digits and not a character.
  texts.Dim = std::to_string(frame.dim);
  texts.SWAP = Swap_Value_Text(frame.swap);
  texts.Mnemonic = frame.mnemonic;
  return texts;
}

void Default_If_Blank(std::string& cell, std::string_view value) {
  if (Blank(cell)) cell = value;
}

}  // namespace

// True also for a field that was not checked at all, such as Time in a transmit row whose OnTimer
// is off.
bool Checked_Frame::Accepted(Frame_Field field) const {
  return std::none_of(faults.begin(), faults.end(), [field](const Frame_Fault& f) { return f.field == field; });
}

Checked_Frame Check_Frame(const Receive_Frame& row_texts, int row) {
  Checked_Frame checked;
  Row_Checker check(checked, row);
  Check_Common(row_texts, check, checked.frame);
  checked.frame.time_out = static_cast<std::uint32_t>(
      check.Number(Frame_Field::TimeOut, row_texts.TimeOut, 0, kMaxTime, kReceiveTexts.time, kReceiveTexts.empty_time)
          .value_or(0));
  return checked;
}

Checked_Frame Check_Frame(const Transmit_Frame& row_texts, int row) {
  Checked_Frame checked;
  Row_Checker check(checked, row);
  Check_Common(row_texts, check, checked.frame);
  // Set before the Time check below, which depends on on_timer. With the timer off, `time` stays 0
  // and unreadable text in the Time cell causes no fault.
  checked.frame.on_change = Is_Check_Yes(row_texts.OnChange);
  checked.frame.on_timer = Is_Check_Yes(row_texts.OnTimer);
  // Time matters only for a frame sent on its timer.
  if (checked.frame.on_timer) {
    checked.frame.time = static_cast<std::uint32_t>(
        check.Number(Frame_Field::Time, row_texts.Time, 0, kMaxTime, kTransmitTexts.time, kTransmitTexts.empty_time)
            .value_or(0));
  }
  return checked;
}

Stored_Frame Read_Stored_Frame(const Receive_Frame& row_texts) {
  Stored_Frame stored = Read_Stored_Common(row_texts);
  stored.frame.time_out = Low_32(row_texts.TimeOut).value_or(0);
  return stored;
}

Stored_Frame Read_Stored_Frame(const Transmit_Frame& row_texts) {
  Stored_Frame stored = Read_Stored_Common(row_texts);
  // Stricter than Check_Frame: a "y" or " Y" that counts as set there is read as not set here.
  stored.frame.on_change = row_texts.OnChange == kCheckYes;
  stored.frame.on_timer = row_texts.OnTimer == kCheckYes;
  // Read whether or not on_timer is set, unlike in Check_Frame.
  stored.frame.time = Low_32(row_texts.Time).value_or(0);
  return stored;
}

std::string Cob_Id_Text(std::uint32_t identifier, bool extended) {
  char text[16];
  // The widths are minimums: 5 gives "0x005" or "0x00000005". The longest result has 10 characters
  // and a terminator, so 16 bytes are enough.
  std::snprintf(text, sizeof text, extended ? "0x%08X" : "0x%03X", static_cast<unsigned>(identifier));
  return text;
}

Receive_Frame Receive_Frame_Texts(const Typed_Frame& frame) {
  Receive_Frame texts = Common_Texts<Receive_Frame>(frame);
  texts.TimeOut = std::to_string(frame.time_out);
  return texts;
}

Transmit_Frame Transmit_Frame_Texts(const Typed_Frame& frame) {
  Transmit_Frame texts = Common_Texts<Transmit_Frame>(frame);
  texts.OnChange = frame.on_change ? kCheckYes : kCheckNo;
  texts.OnTimer = frame.on_timer ? kCheckYes : kCheckNo;
  texts.Time = std::to_string(frame.time);
  return texts;
}

// Works on its own copy, so the caller must use the returned row. A blank Dim is left blank and
// Check_Frame still reports it.
Receive_Frame With_New_Row_Defaults(Receive_Frame row_texts) {
  Default_If_Blank(row_texts.SWAP, "0");
  Default_If_Blank(row_texts.TimeOut, "0");
  return row_texts;
}

// Time is not filled in: with OnTimer at N it is not checked, and once the timer is switched on a
// blank Time becomes a fault.
Transmit_Frame With_New_Row_Defaults(Transmit_Frame row_texts) {
  Default_If_Blank(row_texts.SWAP, "0");
  Default_If_Blank(row_texts.OnChange, kCheckNo);
  Default_If_Blank(row_texts.OnTimer, kCheckNo);
  return row_texts;
}

}  // namespace marlith
