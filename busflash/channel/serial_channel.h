#pragma once
// What the CAN adapters on a serial line share: the port, opened at the
// adapter's speed, the purges, and writes that count a refused write as the
// adapter being gone.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "busflash/channel/can_channel.h"
#include "common/serial/serial_port.h"

namespace busflash {

using Port_Factory = std::function<std::unique_ptr<common::serial::Serial_Port>()>;

class Serial_Channel : public Can_Channel {
 protected:
  // `port_name` is a device path or a name in /dev ("ttyUSB0"); `ports`
  // empty: the system's serial port.
  Serial_Channel(const std::string& port_name, int serial_bit_rate, Port_Factory ports, const Channel_Setup& setup);
  ~Serial_Channel() override;

  common::serial::Open_Status Open_Device() override;
  void Close_Device() override;
  void Discard_Input() override;
  void Discard_Output() override;

  // Writes all bytes in one call. A write whose time-out passed is not
  // retried: the exchange is judged by the replies that do arrive.
  common::Status Write_All(std::string_view bytes);
  // Null until the port opened.
  common::serial::Serial_Port* Port() { return port_.get(); }

 private:
  int serial_bit_rate_;
  Port_Factory ports_;
  std::unique_ptr<common::serial::Serial_Port> port_;
};

}  // namespace busflash
