// The tally of what was heard, on times given by the test: one entry per
// identifier, format and kind of frame, in a fixed order, with counts, the
// mean period and the last frame's length and data.
#include "busflash/listen/frame_tally.h"

#include <gtest/gtest.h>

namespace busflash {
namespace {

using namespace std::chrono_literals;

Can_Frame Frame(std::uint32_t id, bool extended, std::uint8_t length, std::uint8_t first_byte, bool remote = false) {
  Can_Frame frame;
  frame.id = id;
  frame.extended = extended;
  frame.length = length;
  frame.remote = remote;
  for (std::size_t i = 0; i < length && !remote; ++i) frame.data[i] = static_cast<std::uint8_t>(first_byte + i);
  return frame;
}

TEST(FrameTally, CountsEachIdentifierFormatAndKindApartInAFixedOrder) {
  Frame_Tally tally;
  const struct {
    Can_Frame frame;
    std::chrono::microseconds at;
  } heard[] = {
      {Frame(0x123, true, 4, 0x10), 0ms},
      {Frame(0x123, false, 8, 0x20), 5ms},
      {Frame(0x7FF, false, 2, 0x30), 7ms},
      {Frame(0x123, false, 2, 0x40, true), 9ms},
      {Frame(0x123, false, 8, 0x50), 15ms},
      {Frame(0x100, false, 0, 0), 16ms},
      // Its length changes: the last one counts.
      {Frame(0x123, false, 3, 0x60), 35ms},
      {Frame(0x123, true, 4, 0x70), 100ms},
  };
  for (const auto& [frame, at] : heard) tally.Add(frame, at);
  // Only the USB-CAN adapter's half-readable records could bring these.
  Can_Frame unreadable = Frame(0x200, false, 8, 0);
  unreadable.data_unreadable = true;
  tally.Add(unreadable, 101ms);

  struct Expected {
    std::uint32_t id;
    bool extended, remote;
    std::uint8_t length;
    std::uint8_t first_byte;
    std::uint64_t count;
    std::optional<double> period_ms;
  };
  const Expected expected[] = {
      {0x100, false, false, 0, 0, 1, std::nullopt},
      // Standard before extended, data before remote: 5, 15 and 35 ms.
      {0x123, false, false, 3, 0x60, 3, 15.0},
      {0x123, false, true, 2, 0, 1, std::nullopt},
      {0x123, true, false, 4, 0x70, 2, 100.0},
      {0x7FF, false, false, 2, 0x30, 1, std::nullopt},
  };
  const std::vector<Tally_Entry> entries = tally.Entries();
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    const Tally_Entry& entry = entries[i];
    EXPECT_EQ(entry.id, expected[i].id);
    EXPECT_EQ(entry.extended, expected[i].extended);
    EXPECT_EQ(entry.remote, expected[i].remote);
    EXPECT_EQ(entry.length, expected[i].length);
    EXPECT_EQ(entry.count, expected[i].count);
    EXPECT_EQ(entry.period_ms, expected[i].period_ms);
    const Can_Frame last = Frame(entry.id, entry.extended, entry.length, expected[i].first_byte, entry.remote);
    EXPECT_EQ(entry.data, last.data);
  }
  EXPECT_EQ(tally.Frame_Count(), 8u);
  EXPECT_EQ(tally.Entry_Count(), 5u);
}

}  // namespace
}  // namespace busflash
