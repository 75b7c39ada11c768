/*
 * Holds the conversation with the converter's boot-loader over one CAN channel. Enter_Boot chooses
 * the bit rates to try and runs Boot_Attempt for each; that one and Go_To_Application speak
 * through Send_Message, while Receive_Data and Receive_Ack evaluate the replies to a message sent
 * before. The channel's bit rate is shared state: an attempt begins at the application's rate and
 * ends at kBootLoaderBitRate, where the later messages go on.
 */
#include "busflash/boot/boot_dialogue.h"

#include <algorithm>

#include "busflash/boot/boot_protocol.h"
#include "busflash/channel/hex_text.h"

namespace busflash {
namespace {

constexpr Frame_Data kZeroFrame{};
constexpr std::string_view kAcknowledgement = "O.K.";

}  // namespace

// Index 0 asks for a search, which leaves out unsettable rates itself, so it is never refused
// here.
std::optional<std::string> Boot_Dialogue::Refusal(std::int32_t index) const {
  if (index == 0) return std::nullopt;
  const std::uint32_t bit_rate = Bit_Rate_Of_Index(index);
  if (channel_.Can_Set(bit_rate)) return std::nullopt;
  return channel_.Refusal_Text(bit_rate);
}

common::Status Boot_Dialogue::Send_Message(std::string_view text) {
  // Anything beyond the capacity is cut off, and the end frame then announces the shortened
  // length.
  text = text.substr(0, kMessageCapacity);
  const int length = static_cast<int>(text.size());
  channel_.Discard_Pending();
  // Rounds up: 20 characters take (20 + 7) / 8 = 3 frames, the last with 4 characters and "0000".
  // An empty text sends the end frame alone.
  const int frames = (length + 7) / 8;
  for (int k = 0; k < frames; ++k) {
    // Characters past the end of the message travel as '0'.
    std::string part(text.substr(static_cast<std::size_t>(8 * k), 8));
    part.resize(8, '0');
    // The identifier grows by 8 per frame, so it carries the offset of the frame's first
    // character: 0, 8, 16.
    const std::uint32_t field = kDataIdentifier + 8 * static_cast<std::uint32_t>(k);
    if (common::Status sent = channel_.Send(Frame_Of_Field(field, Frame_Data_Of_Text(part))); !sent) return sent;
    Sleep(channel_.Timing().line_pause);
  }
  Sleep(channel_.Timing().line_pause);
  // Dropped before the end frame goes out; a discard after it could lose the answer to this
  // message.
  channel_.Discard_Received();
  return channel_.Send(Frame_Of_Field(kEndIdentifier, Frame_Data_Of_Text(End_Frame_Text(length))));
}

// A frame carries 8 hex digits, which are 4 bytes, so a count that is no positive multiple of 4 is
// turned away before anything is read. Success therefore returns exactly count bytes; too few give
// nothing.
std::optional<std::vector<std::uint8_t>> Boot_Dialogue::Receive_Data(int count) {
  if (count <= 0 || count % 4 != 0) return std::nullopt;
  const common::Result<std::vector<Can_Frame>> collected = channel_.Collect_Replies();
  if (!collected) return std::nullopt;
  std::vector<std::uint8_t> payload;
  for (const Can_Frame& frame : *collected) {
    // Frames from other senders are passed over and do not spoil the block.
    if (!Comes_From(frame, kBootIdentifier)) continue;
    // A reply that breaks off spoils the whole block: it is asked for again.
    if (frame.data_unreadable || frame.length != 8) return std::nullopt;
    const std::string text = Frame_Text_Of_Data(frame.data);
    for (std::size_t q = 0; q < 4; ++q) {
      const int high = Hex_Digit_Value(text[2 * q]);
      const int low = Hex_Digit_Value(text[2 * q + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      // "4F" becomes 4 * 16 + 15 = 79.
      payload.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    if (static_cast<int>(payload.size()) >= count) return payload;
  }
  return std::nullopt;
}

// One matching frame among the collected replies is enough, with the text anywhere in its eight
// characters. A failed channel and a missing answer both give false.
bool Boot_Dialogue::Receive_Ack() {
  const common::Result<std::vector<Can_Frame>> collected = channel_.Collect_Replies();
  if (!collected) return false;
  return std::ranges::any_of(*collected, [](const Can_Frame& frame) {
    return Comes_From(frame, kBootIdentifier) && !frame.data_unreadable && frame.length == 8 &&
           Frame_Text_Of_Data(frame.data).find(kAcknowledgement) != std::string::npos;
  });
}

// The caller must already have set the rate to be tried. An error means that the channel failed;
// false means that it worked but the converter did not answer.
common::Result<bool> Boot_Dialogue::Boot_Attempt(Link_Timing::Duration boot_pause) {
  const Link_Timing& timing = channel_.Timing();
  for (int i = 0; i < 3; ++i) {
    if (common::Status s = channel_.Send(Frame_Of_Field(kPreambleIdentifier, kZeroFrame)); !s) return s.error();
    Sleep(timing.line_pause);
  }
  if (common::Status s = channel_.Send(Frame_Of_Field(kBootIdentifier, kBootFrameData)); !s) return s.error();
  Sleep(timing.line_pause);
  Sleep(boot_pause);
  // The frames above go out at the rate under trial, the identify command below at the
  // boot-loader's. Switching before the boot frame is sent would put that frame on the bus at the
  // wrong rate.
  if (common::Status s = channel_.Set_Bit_Rate(kBootLoaderBitRate); !s) return s.error();
  Sleep(timing.bit_rate_pause);
  Sleep(timing.boot_loader_start);
  if (common::Status s = Send_Message(Command_Request(0, kIdentifyCommand)); !s) return s.error();
  const common::Result<std::vector<Can_Frame>> answer = channel_.Read_Settled();
  if (!answer) return answer.error();
  return Converter_Answered(*answer);
}

std::string_view Search_Reason_Text(Search_Reason reason) {
  switch (reason) {
    case Search_Reason::kRemembered:
      return "the last rate found on this port";
    case Search_Reason::kConfigured:
      return "the configuration's bit rate";
    case Search_Reason::kInOrder:
      break;
  }
  return {};
}

// Returns the index at which the converter answered, or -1 when none did. An error stands for a
// refused rate or a failed channel.
common::Result<std::int32_t> Boot_Dialogue::Enter_Boot(std::int32_t index, const Search_Observer& observer,
                                                       std::span<const Search_Hint> hints) {
  // A bit rate the interface cannot set is refused before anything is sent.
  if (std::optional<std::string> refusal = Refusal(index)) return common::Error{std::move(*refusal)};
  if (common::Status s = channel_.Start(Bit_Rate_Of_Index(index)); !s) return s.error();
  const Link_Timing& timing = channel_.Timing();
  // A given index gets one attempt; the hints and the observer play no part in it.
  if (index != 0) {
    const common::Result<bool> found = Boot_Attempt(timing.boot_pause);
    if (!found) return found.error();
    return *found ? index : -1;
  }

  // The hints first, each once and only where a search goes at all; then
  // the usual order without what the hints tried.
  std::vector<Search_Hint> tried;
  // Captures the list by reference, so it also sees entries added after this point.
  auto planned = [&tried](std::int32_t i) {
    return std::ranges::any_of(tried, [i](const Search_Hint& hint) { return hint.index == i; });
  };
  // With 5 and 8 inside the search range and settable, the hints 8, 8, 5 plan 8 and then 5; the
  // loop below adds the remaining indices in ascending order.
  for (const Search_Hint& hint : hints) {
    if (hint.index >= kFirstSearchIndex && hint.index <= kLastSearchIndex && !planned(hint.index) &&
        channel_.Can_Set(Bit_Rate_Of_Index(hint.index))) {
      tried.push_back(hint);
    }
  }
  // The whole plan is made before the first try, so the observer hears of all skipped rates first
  // and the remaining count is exact from the start.
  for (std::int32_t i = kFirstSearchIndex; i <= kLastSearchIndex; ++i) {
    if (!channel_.Can_Set(Bit_Rate_Of_Index(i))) {
      if (observer) {
        observer({Search_Event::Kind::kSkipped, i, Bit_Rate_Of_Index(i), 0, channel_.Refusal_Text(Bit_Rate_Of_Index(i)),
                  Search_Reason::kInOrder});
      }
    } else if (!planned(i)) {
      tried.push_back({i, Search_Reason::kInOrder});
    }
  }
  for (std::size_t n = 0; n < tried.size(); ++n) {
    const std::int32_t i = tried[n].index;
    // The fourth value counts the tries still to come: with four planned, the first reports 3 and
    // the last 0.
    if (observer) {
      observer({Search_Event::Kind::kTrying,
                i,
                Bit_Rate_Of_Index(i),
                static_cast<int>(tried.size() - n - 1),
                {},
                tried[n].reason});
    }
    // Needed on each round, because the previous attempt left the channel at the boot-loader's
    // rate.
    if (common::Status s = channel_.Set_Bit_Rate(Bit_Rate_Of_Index(i)); !s) return s.error();
    Sleep(timing.bit_rate_pause);
    const common::Result<bool> found = Boot_Attempt(timing.search_boot_pause);
    // A channel error ends the search; only an unanswered attempt moves on to the next rate.
    if (!found) return found.error();
    if (*found) return i;
  }
  return -1;
}

// Sets the rate itself, so it does not depend on an attempt made earlier. No reply is awaited:
// success means that the command was sent, not that the application runs.
common::Status Boot_Dialogue::Go_To_Application() {
  if (common::Status s = channel_.Set_Bit_Rate(kBootLoaderBitRate); !s) return s;
  Sleep(channel_.Timing().bit_rate_pause);
  return Send_Message(Command_Request(0, kGoToApplicationCommand));
}

}  // namespace busflash
