// Arbitrary slcan adapter output, fed in pieces, through the reader: every
// frame it gives is one the bus can carry, and a remote frame only to a
// listener.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "busflash/slcan/slcan_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  busflash::Slcan_Reader reader;
  // The first byte splits the rest into two reads, and its top bit makes
  // the reader a listener's.
  const std::size_t split = size > 0 ? data[0] % (size + 1) : 0;
  const bool listening = size > 0 && (data[0] & 0x80) != 0;
  reader.Keep_Remote(listening);
  reader.Feed(text.substr(0, split));
  reader.Feed(text.substr(split));
  while (reader.Pending() > 0) {
    const busflash::Can_Frame frame = reader.Take();
    if (frame.length > 8) std::abort();
    if (frame.id > (frame.extended ? busflash::kMaxExtendedIdentifier : busflash::kMaxStandardIdentifier)) std::abort();
    if (frame.remote) {
      if (!listening || frame.data != busflash::Frame_Data{}) std::abort();
      continue;
    }
    // What was read is written back the same way, but for case.
    if (!busflash::Read_Slcan_Record(busflash::Slcan_Frame_Command(frame).substr(0, 1 + (frame.extended ? 8 : 3) + 1 +
                                                                                     2 * frame.length))) {
      std::abort();
    }
  }
  return 0;
}
