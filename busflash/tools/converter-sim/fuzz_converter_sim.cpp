// Arbitrary bytes on the line, once with the converter in its application and
// once in its boot-loader: the simulator must judge them, never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "converter_sim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace busflash::sim;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const bool boot_first : {false, true}) {
    Converter_Sim sim(Sim_Settings{}, nullptr);
    if (boot_first) {
      std::string entry = "BAUDRATE_CAN=0003D090\r\nENABLE CAN RXTX\r\n";
      for (int i = 0; i < 3; ++i) entry += "SEND_PACKET=2FFFFFFF000000000000000008\r\n";
      entry += "SEND_PACKET=220559FF424F4F54424F4F5408\r\nBAUDRATE_CAN=000F4240\r\n";
      (void)sim.Receive(entry);
    }
    // Split once so that lines broken across reads are covered too.
    const std::size_t half = size / 2;
    (void)sim.Receive(bytes.substr(0, half));
    (void)sim.Receive(bytes.substr(half));
    (void)sim.Memory_Report();
  }
  return 0;
}
