#pragma once
// What the other nodes on a bus send, per identifier: how many frames, how
// often, and what the last one carried. It knows no wire: frames come in
// with the time they were heard.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "busflash/channel/can_frame.h"

namespace busflash {

// One identifier as heard. A standard and an extended identifier of the
// same number are two entries, and so are the data frames and the remote
// frames of one identifier.
struct Tally_Entry {
  std::uint32_t id = 0;
  bool extended = false;
  bool remote = false;
  // The last frame's data length (of a remote frame: the length it asks
  // for), and its data; only `length` bytes of it count, none of a remote
  // frame.
  std::uint8_t length = 0;
  Frame_Data data{};
  std::uint64_t count = 0;
  // The mean time from one frame to the next, in milliseconds; nothing
  // after a single frame.
  std::optional<double> period_ms;
};

class Frame_Tally {
 public:
  // `heard_at` on any clock that never goes back, the same for every frame.
  void Add(const Can_Frame& frame, std::chrono::microseconds heard_at);

  // By identifier; of equal numbers the standard identifier first, and of
  // one identifier its data frames before its remote frames.
  std::vector<Tally_Entry> Entries() const;
  std::uint64_t Frame_Count() const { return frames_; }
  std::size_t Entry_Count() const { return heard_.size(); }

 private:
  // Identifier, extended, remote: the order Entries lists them in.
  using Key = std::tuple<std::uint32_t, bool, bool>;
  struct Heard {
    std::uint8_t length = 0;
    Frame_Data data{};
    std::uint64_t count = 0;
    std::chrono::microseconds first{0};
    std::chrono::microseconds last{0};
  };

  std::map<Key, Heard> heard_;
  std::uint64_t frames_ = 0;
};

}  // namespace busflash
