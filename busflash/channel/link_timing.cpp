/*
 * Derives a scaled copy of the timing; starting from a full copy keeps the poll counts and
 * capacity.
 */
#include "busflash/channel/link_timing.h"

namespace busflash {

Link_Timing Link_Timing::Scaled(double factor) const {
  auto scale = [factor](Duration d) {
    // Truncates to whole microseconds: a 10 ms poll is 10000, so a factor below 0.0001 makes it
    // zero.
    return Duration(static_cast<Duration::rep>(static_cast<double>(d.count()) * factor));
  };
  Link_Timing t = *this;
  t.open_delay = scale(open_delay);
  t.poll = scale(poll);
  t.line_pause = scale(line_pause);
  t.bit_rate_pause = scale(bit_rate_pause);
  t.boot_pause = scale(boot_pause);
  t.search_boot_pause = scale(search_boot_pause);
  t.boot_loader_start = scale(boot_loader_start);
  t.retry_pause = scale(retry_pause);
  t.adapter_answer_wait = scale(adapter_answer_wait);
  return t;
}

}  // namespace busflash
