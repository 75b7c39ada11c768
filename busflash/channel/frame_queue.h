#pragma once
// For the interfaces that hand over whole frames (slcan, SocketCAN), whose
// waits count frames: the frames received and not yet taken, and those taken
// into the collection being gathered.
#include <deque>
#include <vector>

#include "busflash/channel/can_frame.h"

namespace busflash {

// Frames one collection holds at most: a 64-byte block needs 16 reply
// frames; a bus with other traffic on it still ends a collection here.
inline constexpr int kFrameCollectionCapacity = 256;

class Frame_Queue {
 public:
  void Push(const Can_Frame& frame) { pending_.push_back(frame); }
  int Pending() const { return static_cast<int>(pending_.size()); }
  // Moves up to `units` pending frames into the collection; how many moved.
  int Take(int units);
  std::vector<Can_Frame> Take_Collection();
  // Forgets what was received and not yet taken.
  void Discard_Pending() { pending_.clear(); }
  void Clear();

 private:
  std::deque<Can_Frame> pending_;
  std::vector<Can_Frame> collected_;
};

}  // namespace busflash
