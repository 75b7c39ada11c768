#pragma once
// The updater's port argument names the CAN interface and its kind, by the
// prefixes of common::updater::kInterfaceKinds:
//   DEVICE               the USB-CAN adapter on a serial device (a path, or a
//                        name in /dev such as ttyUSB0)
//   slcan:DEVICE[@BPS]   an slcan (Lawicel) adapter on a serial device, at
//                        BPS bit/s on the serial line
//   can:IFNAME           a SocketCAN interface (can0, vcan0, slcan0, ...)
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "busflash/channel/can_channel.h"
#include "busflash/channel/serial_channel.h"
#include "busflash/socketcan/can_socket.h"
#include "common/result.h"
#include "common/updater_contract.h"

namespace busflash {

using common::updater::Interface_Kind;

struct Port_Argument {
  Interface_Kind kind = Interface_Kind::kUsbCanAdapter;
  // The serial device (path or name in /dev), or the SocketCAN interface.
  std::string device;
  // The serial line's speed; slcan only.
  int serial_bit_rate = 0;
};

// The error says what is wrong, in words for the user ("no port chosen"
// for an empty argument).
common::Result<Port_Argument> Read_Port_Argument(std::string_view text);

// How channels reach the system; tests put fakes here.
struct Channel_Factories {
  Port_Factory serial_ports;  // empty: the system's serial port
  Can_Socket_Access can_sockets;  // empty: the kernel's CAN sockets
  // Hears what a channel warns about (a SocketCAN interface used at the
  // bit rate it has); empty: nobody.
  std::function<void(const std::string&)> warn;
};

std::unique_ptr<Can_Channel> Make_Channel(const Port_Argument& port, const Channel_Factories& factories,
                                          const Channel_Setup& setup);

// Read_Port_Argument and Make_Channel in one step.
common::Result<std::unique_ptr<Can_Channel>> Channel_For(std::string_view port_argument,
                                                              const Channel_Factories& factories,
                                                              const Channel_Setup& setup);

}  // namespace busflash
