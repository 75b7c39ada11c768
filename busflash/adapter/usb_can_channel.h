#pragma once
// The USB-to-CAN adapter on a serial port at 3000000 bit/s: ASCII command
// lines ("BAUDRATE_CAN=...", CR LF), "SEND_PACKET=" frame lines, and "PR="
// reception records in the byte stream. Its waits count bytes, as the
// adapter's driver queue shows them.
#include <optional>
#include <string>
#include <string_view>

#include "busflash/channel/serial_channel.h"

namespace busflash {

class Usb_Can_Channel final : public Serial_Channel {
 public:
  Usb_Can_Channel(const std::string& port_name, Port_Factory ports, const Channel_Setup& setup);

  common::updater::Interface_Kind Kind() const override { return common::updater::Interface_Kind::kUsbCanAdapter; }

  bool Adapter_Confirmed() const override { return false; }
  // An slcan adapter answers each of this adapter's lines with BEL, which
  // the USB-CAN adapter never sends: once one was read, the hint names the
  // slcan form of the port argument.
  std::string Answer_Hint() const override;
  // Its reception records carry no data length, and the identifier maps
  // that would open it to every frame are not known.
  std::optional<std::string> Listen_Refusal() const override;

  // Purges both queues, then writes the text and CR LF in one call; at most
  // 599 characters of text.
  [[nodiscard]] common::Status Send_Line(std::string_view text);

 protected:
  // "DISABLE BIN MODE", "DISABLE INFO MESSAGE", the bit rate, "ENABLE CAN
  // RXTX" and the two identifier maps, each followed by a line pause.
  common::Status Start_Can(std::uint32_t bit_rate) override;
  common::Status Change_Bit_Rate(std::uint32_t bit_rate) override;
  // One 40-byte frame line with the frame's identifier field, no purge.
  common::Status Send_Frame(const Can_Frame& frame) override;
  common::Result<int> Waiting() override;
  common::Result<bool> Wait_For_Input(std::chrono::microseconds timeout) override;
  common::Result<int> Take(int units) override;
  std::vector<Can_Frame> Take_Collection() override;
  int Collection_Capacity() const override;

 private:
  std::string collected_;
  bool bell_read_ = false;
};

}  // namespace busflash
