#pragma once
// A SocketCAN interface (can0, vcan0, slcan0 from slcand, ...): frames go
// out and come in whole through a raw CAN socket, so the waits count frames;
// bit-rate changes go through netlink and need CAP_NET_ADMIN.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "busflash/channel/can_channel.h"
#include "busflash/channel/frame_queue.h"
#include "busflash/socketcan/can_socket.h"

namespace busflash {

class SocketCan_Channel final : public Can_Channel {
 public:
  // `warn` hears, once, that the interface's bit rate cannot be set and
  // the rate it has is used.
  using Warning_Sink = std::function<void(const std::string&)>;

  SocketCan_Channel(const std::string& interface_name, Can_Socket_Access access, const Channel_Setup& setup,
                    Warning_Sink warn = {});
  ~SocketCan_Channel() override;

  common::updater::Interface_Kind Kind() const override { return common::updater::Interface_Kind::kSocketCan; }

 protected:
  common::serial::Open_Status Open_Device() override;
  void Close_Device() override;
  common::Status Start_Can(std::uint32_t bit_rate) override;
  common::Status Change_Bit_Rate(std::uint32_t bit_rate) override;
  common::Status Send_Frame(const Can_Frame& frame) override;
  void Discard_Input() override;
  // A frame on a socket is out as soon as the send returns.
  void Discard_Output() override {}
  common::Result<int> Waiting() override;
  common::Result<bool> Wait_For_Input(std::chrono::microseconds timeout) override;
  common::Result<int> Take(int units) override;
  std::vector<Can_Frame> Take_Collection() override;
  int Collection_Capacity() const override;

 private:
  // Moves every frame the socket holds into frames_.
  common::Status Drain();

  Can_Socket_Access access_;
  Warning_Sink warn_;
  bool warned_ = false;
  int fd_ = -1;
  Frame_Queue frames_;
};

}  // namespace busflash
