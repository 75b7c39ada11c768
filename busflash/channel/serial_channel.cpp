/*
 * Runs the serial side of a CAN channel on a port that a factory makes anew at every open. Until
 * the first open there is no port, so closing and purging then do nothing, while a write fails.
 */
#include "busflash/channel/serial_channel.h"

#include <cerrno>
#include <span>

namespace busflash {

Serial_Channel::Serial_Channel(const std::string& port_name, int serial_bit_rate, Port_Factory ports,
                               const Channel_Setup& setup)
    : Can_Channel(common::serial::Device_Path(port_name), setup),
      serial_bit_rate_(serial_bit_rate),
      ports_(ports ? std::move(ports) : common::serial::Create_System_Port) {}

Serial_Channel::~Serial_Channel() = default;

common::serial::Open_Status Serial_Channel::Open_Device() {
  // This destroys the port of an earlier open; the new one stays in place even when its Open
  // fails.
  port_ = ports_();
  return port_->Open(Device(), serial_bit_rate_);
}

void Serial_Channel::Close_Device() {
  if (port_) port_->Close();
}

void Serial_Channel::Discard_Input() {
  if (port_) port_->Purge_Receive();
}

void Serial_Channel::Discard_Output() {
  if (port_) port_->Purge_Transmit();
}

common::Status Serial_Channel::Write_All(std::string_view bytes) {
  if (!port_) return common::Error{common::serial::Write_Error_Text(EBADF)};
  const common::Result<int> written =
      port_->Write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  // Only an error fails the write: the count is not compared with the size.
  if (!written) return written.error();
  return common::Status::Ok();
}

}  // namespace busflash
