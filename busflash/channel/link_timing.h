#pragma once
// Every pause and poll of the adapter and boot-loader dialogue, with the
// values the converter and adapter are known to work with. Tests scale the
// durations down; the poll counts stay, since they define "quiet".
#include <chrono>
#include <cstddef>

namespace busflash {

struct Link_Timing {
  using Duration = std::chrono::microseconds;

  // Lets the adapter's USB device settle before the port is opened.
  Duration open_delay{std::chrono::milliseconds(200)};
  // One polling step of Read_Settled and Collect_Replies.
  Duration poll{std::chrono::milliseconds(10)};
  // After every command line and every frame line.
  Duration line_pause{std::chrono::milliseconds(10)};
  // Lets the adapter take a new CAN bit rate.
  Duration bit_rate_pause{std::chrono::milliseconds(100)};
  // After the BOOT frame at a known bit rate, and during a search.
  Duration boot_pause{std::chrono::milliseconds(1000)};
  Duration search_boot_pause{std::chrono::milliseconds(500)};
  // The boot-loader's start after the switch to 1000000 bit/s.
  Duration boot_loader_start{std::chrono::milliseconds(3000)};
  // Before a failed block of a read is asked for again.
  Duration retry_pause{std::chrono::milliseconds(10)};
  // An adapter that answers its commands (slcan) and has not answered its
  // set-up by then is not there.
  Duration adapter_answer_wait{std::chrono::milliseconds(500)};

  // About 11 s without any input ends a wait.
  int settle_empty_polls = 1100;
  int collect_empty_polls = 1100;
  // Two empty polls in a row after input end a collection.
  int quiet_polls = 2;
  std::size_t collect_capacity = 10000;

  // The same timing with every duration multiplied by `factor`.
  Link_Timing Scaled(double factor) const;
};

}  // namespace busflash
