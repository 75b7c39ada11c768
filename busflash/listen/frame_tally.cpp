#include "busflash/listen/frame_tally.h"

namespace busflash {

void Frame_Tally::Add(const Can_Frame& frame, std::chrono::microseconds heard_at) {
  // Only the USB-CAN adapter's text records can be half readable, and it
  // does not listen; such a frame names no identifier to count it under.
  if (frame.id_unreadable || frame.data_unreadable) return;
  Heard& heard = heard_[Key{frame.id, frame.extended, frame.remote}];
  if (heard.count == 0) heard.first = heard_at;
  heard.last = heard_at;
  heard.length = frame.length;
  heard.data = frame.remote ? Frame_Data{} : frame.data;
  ++heard.count;
  ++frames_;
}

std::vector<Tally_Entry> Frame_Tally::Entries() const {
  std::vector<Tally_Entry> entries;
  entries.reserve(heard_.size());
  for (const auto& [key, heard] : heard_) {
    Tally_Entry entry;
    std::tie(entry.id, entry.extended, entry.remote) = key;
    entry.length = heard.length;
    entry.data = heard.data;
    entry.count = heard.count;
    if (heard.count > 1) {
      const std::chrono::duration<double, std::milli> span = heard.last - heard.first;
      entry.period_ms = span.count() / static_cast<double>(heard.count - 1);
    }
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace busflash
