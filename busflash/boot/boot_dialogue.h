#pragma once
// The dialogue with the converter's boot-loader over any CAN channel:
// bringing it into its boot-loader (at a known bit rate or by searching),
// request messages split into frames, data replies and acknowledgements,
// and going back to the application. Every pause and poll limit is the
// channel's timing; nothing here knows which interface carries the frames.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "busflash/channel/can_channel.h"
#include "common/result.h"

namespace busflash {

// Why a search tries a bit rate when it does.
enum class Search_Reason {
  // Its turn in the usual order, from 20000 bit/s up.
  kInOrder,
  // The last rate a converter was found at on this port.
  kRemembered,
  // The CAN bit rate of the configuration being updated.
  kConfigured,
};

// A bit rate for a search to try before the usual order.
struct Search_Hint {
  std::int32_t index = 0;
  Search_Reason reason = Search_Reason::kRemembered;
};

// What a search reports while it runs: each bit rate as it is tried and a
// bit rate the interface cannot set, passed over. The search's end (kEnded)
// is added by the converter session, which alone knows when a search of its
// own is over, found or not.
struct Search_Event {
  enum class Kind { kTrying, kSkipped, kEnded };
  Kind kind = Kind::kTrying;
  std::int32_t index = 0;
  std::uint32_t bit_rate = 0;
  // kTrying: how many bit rates remain after this one.
  int remaining = 0;
  // kSkipped: why, naming the bit rate and the interface.
  std::string reason;
  // kTrying: why this rate now.
  Search_Reason why = Search_Reason::kInOrder;
};
using Search_Observer = std::function<void(const Search_Event&)>;

// How a search explains its choice of a rate: "the last rate found on this
// port", "the configuration's bit rate"; empty for the usual order.
std::string_view Search_Reason_Text(Search_Reason reason);

class Boot_Dialogue {
 public:
  explicit Boot_Dialogue(Can_Channel& channel) : channel_(channel) {}

  // Brings the converter into its boot-loader at the bit rate of `index`, or
  // searches indexes 3 to 11 when it is 0: first the `hints` (each once, and
  // only those a search would try), then the usual order without the rates
  // already tried. The index it answered at, or -1. The error is the
  // channel's, or the refusal of a bit rate the interface cannot set (then
  // nothing at all was sent).
  [[nodiscard]] common::Result<std::int32_t> Enter_Boot(std::int32_t index, const Search_Observer& observer = {},
                                                        std::span<const Search_Hint> hints = {});
  // The switch to 1000000 bit/s and the go-to-application request; no reply.
  [[nodiscard]] common::Status Go_To_Application();

  // Why Enter_Boot(index) would send nothing: the interface cannot set the
  // index's bit rate. Nothing when it can (a search always can).
  std::optional<std::string> Refusal(std::int32_t index) const;

  // Sends `text` (at most 321 characters) as data frames, filled up with '0'
  // to whole frames, and the end frame that carries its length.
  [[nodiscard]] common::Status Send_Message(std::string_view text);
  // Decodes `count` bytes (64 or 16) of reply frames; nothing when they do
  // not all arrive intact.
  std::optional<std::vector<std::uint8_t>> Receive_Data(int count);
  bool Receive_Ack();

 private:
  // Preamble, BOOT, the switch to the boot-loader's rate, identify. True
  // when the converter answered.
  common::Result<bool> Boot_Attempt(Link_Timing::Duration boot_pause);
  void Sleep(Link_Timing::Duration duration) { channel_.Clock().Sleep(duration); }

  Can_Channel& channel_;
};

}  // namespace busflash
