#include "busflash/auto/port_argument.h"

#include <algorithm>
#include <cctype>

#include "busflash/adapter/usb_can_channel.h"
#include "busflash/slcan/slcan_channel.h"
#include "busflash/socketcan/socketcan_channel.h"

namespace busflash {
namespace {

constexpr int kLargestSerialRate = 12000000;

bool All_Digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

common::Result<Port_Argument> Read_Port_Argument(std::string_view text) {
  if (text.empty()) return common::Error{"no port chosen: the port argument is empty"};
  Port_Argument port;
  if (text.starts_with(common::updater::kSocketCanPrefix)) {
    port.kind = Interface_Kind::kSocketCan;
    port.device = text.substr(common::updater::kSocketCanPrefix.size());
    // IFNAMSIZ less the terminating zero; a slash would make it a path.
    if (port.device.empty() || port.device.size() > 15 || port.device.find('/') != std::string::npos) {
      return common::Error{"\"" + std::string(text) + "\" names no CAN interface (can:can0, can:vcan0, ...)"};
    }
    return port;
  }
  if (!text.starts_with(common::updater::kSlcanPrefix)) {
    port.device = text;
    return port;
  }
  port.kind = Interface_Kind::kSlcan;
  port.serial_bit_rate = kDefaultSlcanSerialRate;
  std::string_view device = text.substr(common::updater::kSlcanPrefix.size());
  // "@" and digits at the end give the serial speed; a path may hold "@"
  // elsewhere.
  if (const auto at = device.rfind('@'); at != std::string_view::npos && All_Digits(device.substr(at + 1))) {
    const std::string_view digits = device.substr(at + 1);
    const long long rate = digits.size() > 9 ? kLargestSerialRate + 1LL : std::stoll(std::string(digits));
    if (rate <= 0 || rate > kLargestSerialRate) {
      return common::Error{"\"" + std::string(text) + "\": the serial speed after \"@\" must be 1 to " +
                           std::to_string(kLargestSerialRate) + " bit/s"};
    }
    port.serial_bit_rate = static_cast<int>(rate);
    device = device.substr(0, at);
  }
  if (device.empty()) return common::Error{"no port chosen: \"" + std::string(text) + "\" names no serial device"};
  port.device = device;
  return port;
}

std::unique_ptr<Can_Channel> Make_Channel(const Port_Argument& port, const Channel_Factories& factories,
                                          const Channel_Setup& setup) {
  switch (port.kind) {
    case Interface_Kind::kSlcan:
      return std::make_unique<Slcan_Channel>(port.device, port.serial_bit_rate, factories.serial_ports, setup);
    case Interface_Kind::kSocketCan:
      return std::make_unique<SocketCan_Channel>(port.device, factories.can_sockets, setup, factories.warn);
    case Interface_Kind::kUsbCanAdapter:
      break;
  }
  return std::make_unique<Usb_Can_Channel>(port.device, factories.serial_ports, setup);
}

common::Result<std::unique_ptr<Can_Channel>> Channel_For(std::string_view port_argument,
                                                              const Channel_Factories& factories,
                                                              const Channel_Setup& setup) {
  const common::Result<Port_Argument> port = Read_Port_Argument(port_argument);
  if (!port) return port.error();
  return Make_Channel(*port, factories, setup);
}

}  // namespace busflash
