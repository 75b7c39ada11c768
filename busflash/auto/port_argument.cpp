/*
 * Turns the port argument into a ready channel object in two stages. Read_Port_Argument picks the
 * interface kind by its prefix, checks the rest and splits off a serial speed; Make_Channel then
 * constructs the class for that kind from the parsed values and the caller's factories.
 * Channel_For joins the two and hands a parse error on unchanged, so no channel is built from a
 * refused argument.
 */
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
  // An empty text is not a number, so a device ending in a bare "@" keeps it as part of its name.
  // The cast is needed because isdigit is undefined for negative char values.
  return !text.empty() && std::ranges::all_of(text, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

common::Result<Port_Argument> Read_Port_Argument(std::string_view text) {
  if (text.empty()) return common::Error{"no port chosen: the port argument is empty"};
  // The kind whose prefix the argument starts with; the kind without a
  // prefix takes the rest.
  const common::updater::Interface_Kind_Info* kind = nullptr;
  for (const common::updater::Interface_Kind_Info& info : common::updater::kInterfaceKinds) {
    // The kind without a prefix is taken only while nothing is chosen, and a matching prefix
    // replaces it, so it may stand anywhere in the table. It must be there, though: it is what
    // makes the pointer valid for a text with no known prefix.
    if (info.prefix.empty() ? kind == nullptr : text.starts_with(info.prefix)) kind = &info;
  }
  Port_Argument port;
  port.kind = kind->kind;
  std::string_view device = text.substr(kind->prefix.size());
  if (!kind->serial_device) {
    // IFNAMSIZ less the terminating zero; a slash would make it a path.
    if (device.empty() || device.size() > 15 || device.find('/') != std::string_view::npos) {
      return common::Error{"\"" + std::string(text) + "\" names no CAN interface (" + std::string(kind->prefix) +
                           "can0, " + std::string(kind->prefix) + "vcan0, ...)"};
    }
    port.device = device;
    return port;
  }
  // The default holds unless a speed follows; it is 0 for a serial kind without a speed of its
  // own.
  port.serial_bit_rate = kind->default_serial_rate;
  // "@" and digits at the end give the serial speed; a path may hold "@"
  // elsewhere.
  if (const auto at = device.rfind('@');
      kind->default_serial_rate != 0 && at != std::string_view::npos && All_Digits(device.substr(at + 1))) {
    const std::string_view digits = device.substr(at + 1);
    // More than nine digits are not converted but replaced by a value just over the limit, so the
    // range check refuses them and the conversion cannot overflow. Leading zeros count as digits
    // too.
    const long long rate = digits.size() > 9 ? kLargestSerialRate + 1LL : std::stoll(std::string(digits));
    if (rate <= 0 || rate > kLargestSerialRate) {
      return common::Error{"\"" + std::string(text) + "\": the serial speed after \"@\" must be 1 to " +
                           std::to_string(kLargestSerialRate) + " bit/s"};
    }
    port.serial_bit_rate = static_cast<int>(rate);
    // "slcan:ttyACM0@115200" leaves the device "ttyACM0" and the speed 115200.
    device = device.substr(0, at);
  }
  // Tested after the speed is cut off, so "slcan:@115200" is refused as well.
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
      // Leaves the switch for the return below, which also serves any value outside the
      // enumerators, so the result is never null.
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
