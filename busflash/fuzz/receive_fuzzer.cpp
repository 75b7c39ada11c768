// Arbitrary bytes from the adapter, arriving in bursts, through the waits
// and the decoding of data replies and acknowledgements, on the USB-CAN
// adapter's channel and on slcan. The first byte chooses the reception and
// the adapter; every further byte below 4 starts a new burst that many polls
// later, so gaps both join and split collections.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "busflash/adapter/usb_can_channel.h"
#include "busflash/boot/boot_dialogue.h"
#include "busflash/slcan/slcan_channel.h"
#include "common/serial/testing/fake_port.h"

using common::serial::testing::Fake_Port;
using common::serial::testing::Virtual_Clock;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Virtual_Clock clock;
  Fake_Port* port = nullptr;
  const busflash::Port_Factory ports = [&] {
    auto p = std::make_unique<Fake_Port>(clock);
    port = p.get();
    return p;
  };
  const busflash::Channel_Setup setup{&clock, {}};
  std::unique_ptr<busflash::Can_Channel> channel;
  if (data[0] & 4) {
    channel = std::make_unique<busflash::Slcan_Channel>("fuzz", 115200, ports, setup);
  } else {
    channel = std::make_unique<busflash::Usb_Can_Channel>("fuzz", ports, setup);
  }
  if (!channel->Open().ok()) std::abort();
  busflash::Boot_Dialogue dialogue(*channel);

  const auto poll = setup.timing.poll;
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

  switch (data[0] % 4) {
    case 0:
      if (const auto payload = dialogue.Receive_Data(16); payload && payload->size() != 16) std::abort();
      break;
    case 1:
      if (const auto payload = dialogue.Receive_Data(64); payload && payload->size() != 64) std::abort();
      break;
    case 2:
      (void)dialogue.Receive_Ack();
      break;
    default:
      if (const auto answer = channel->Read_Settled(); !answer) std::abort();
      break;
  }
  return 0;
}
