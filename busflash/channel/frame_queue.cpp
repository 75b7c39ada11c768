/*
 * Moves received frames, oldest first, from the pending queue into the collection; the swap in
 * Take_Collection leaves that empty for the next gathering.
 */
#include "busflash/channel/frame_queue.h"

namespace busflash {

int Frame_Queue::Take(int units) {
  int taken = 0;
  while (taken < units && !pending_.empty()) {
    collected_.push_back(pending_.front());
    pending_.pop_front();
    ++taken;
  }
  return taken;
}

std::vector<Can_Frame> Frame_Queue::Take_Collection() {
  std::vector<Can_Frame> frames;
  frames.swap(collected_);
  return frames;
}

void Frame_Queue::Clear() {
  pending_.clear();
  collected_.clear();
}

}  // namespace busflash
