#pragma once
// A SocketCAN interface (can0, vcan0, slcan0 from slcand, ...): frames go
// out and come in whole through a raw CAN socket, so the waits count frames;
// bit-rate changes go through netlink and need CAP_NET_ADMIN.
//
// The bit-rate policy: an interface not at the wanted rate (an unknown rate
// counts as another one) is taken down, set and brought up again, and is
// left up; only an interface without bit rates (vcan), or one whose set the
// kernel refuses as unsupported, is used at the rate it has, with one
// warning. A rate outside the interface's fixed list is refused before
// anything is sent. Nothing but a CAN interface is ever changed.
#include <functional>
#include <optional>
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
  // False for a rate outside the interface's fixed list (slcan: 62500).
  bool Can_Set(std::uint32_t bit_rate) const override;
  std::string Refusal_Text(std::uint32_t bit_rate) const override;
  std::optional<std::string> Listen_Refusal() const override { return std::nullopt; }

 protected:
  common::serial::Open_Status Open_Device() override;
  void Close_Device() override;
  common::Status Start_Can(std::uint32_t bit_rate) override;
  common::Status Change_Bit_Rate(std::uint32_t bit_rate) override;
  // The bit-rate policy as for the dialogue; then the socket only reads,
  // and hears the controller's reports of a bus in error.
  common::Status Start_Listen_Only(std::uint32_t bit_rate) override;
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
  // Why listening ends on the controller's error frame `in`; nothing for a
  // report that leaves the bus usable.
  std::optional<common::Error> Bus_Error(const can_frame& in) const;
  common::Error Socket_Error(std::string_view what, int error_number) const;
  // The rates of the interface's fixed list; empty when it takes any.
  std::vector<std::uint32_t> Fixed_Bit_Rates() const;
  // Warns once that the interface keeps its rate, and remembers it.
  void Warn_Rate_Kept();
  common::Status Bring_Up(int index);
  // A change the kernel refused with `error_number` while `doing`, at
  // `step` of it (for the user only when it is not about the right).
  common::Error Change_Refused(const std::string& doing, int error_number, const std::string& step = {}) const;

  Can_Socket_Access access_;
  Warning_Sink warn_;
  // The interface is used at the rate it has; the warning was given.
  bool rate_kept_ = false;
  int fd_ = -1;
  Frame_Queue frames_;
};

}  // namespace busflash
