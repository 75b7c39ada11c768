// Arbitrary bytes from the adapter, arriving in bursts, through the
// decoding of data replies and acknowledgements. The first byte chooses the
// reception; every further byte below 4 starts a new burst that many polls
// later, so gaps both join and split collections.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "busflash/boot/usb_can.h"
#include "common/serial/testing/fake_port.h"

using common::serial::testing::Fake_Port;
using common::serial::testing::Virtual_Clock;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Virtual_Clock clock;
  Fake_Port* port = nullptr;
  busflash::Link_Setup setup;
  setup.clock = &clock;
  setup.port_factory = [&] {
    auto p = std::make_unique<Fake_Port>(clock);
    port = p.get();
    return p;
  };
  busflash::TUSB_CAN can("fuzz", setup);
  can.Open_Port();

  const auto poll = busflash::Link_Timing{}.poll;
  std::chrono::microseconds at{0};
  std::string burst;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] < 4) {
      port->Queue_Input(burst, at);
      burst.clear();
      at += poll * data[i] + std::chrono::microseconds(500);
    } else {
      burst += static_cast<char>(data[i]);
    }
  }
  port->Queue_Input(burst, at);

  switch (data[0] % 3) {
    case 0:
      if (can.Receive_Data(16) && can.Payload_Count != 16) std::abort();
      break;
    case 1:
      if (can.Receive_Data(64) && can.Payload_Count != 64) std::abort();
      break;
    default:
      (void)can.Receive_Ack();
      break;
  }
  return 0;
}
