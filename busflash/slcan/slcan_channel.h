#pragma once
// An slcan (Lawicel) adapter on a serial line (CANable, USBtin, CANUSB, ...).
// Its waits count whole received frames: the adapter's answers to commands
// and frames ("\r", "\a", "z\r") neither end nor satisfy a wait.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "busflash/channel/frame_queue.h"
#include "busflash/channel/serial_channel.h"
#include "busflash/slcan/slcan_commands.h"

namespace busflash {

class Slcan_Channel final : public Serial_Channel {
 public:
  Slcan_Channel(const std::string& port_name, int serial_bit_rate, Port_Factory ports, const Channel_Setup& setup);

  common::updater::Interface_Kind Kind() const override { return common::updater::Interface_Kind::kSlcan; }
  bool Can_Set(std::uint32_t bit_rate) const override;
  std::string Refusal_Text(std::uint32_t bit_rate) const override;
  std::optional<std::string> Listen_Refusal() const override { return std::nullopt; }

 protected:
  void Close_Device() override;
  // An empty command, then "C", "S<n>", "O"; an adapter that answers none
  // of them (each gets CR or BEL) is not there, and no search starts.
  common::Status Start_Can(std::uint32_t bit_rate) override;
  // "C", "S<n>", "O": the channel must be closed to take a bit rate.
  common::Status Change_Bit_Rate(std::uint32_t bit_rate) override;
  // As Start_Can, but "L" opens the channel listen-only.
  common::Status Start_Listen_Only(std::uint32_t bit_rate) override;
  common::Status Send_Frame(const Can_Frame& frame) override;
  void Discard_Input() override;
  common::Result<int> Waiting() override;
  common::Result<bool> Wait_For_Input(std::chrono::microseconds timeout) override;
  common::Result<int> Take(int units) override;
  std::vector<Can_Frame> Take_Collection() override;
  int Collection_Capacity() const override;

 private:
  // The empty command, then close, set and `open`, and the adapter's answer.
  common::Status Set_Up(std::uint32_t bit_rate, std::string_view open);
  // "C", "S<n>" and `open`.
  common::Status Reopen(std::uint32_t bit_rate, std::string_view open);
  // Moves what the port holds into the reader.
  common::Status Pump();
  // Waits for the adapter to answer anything after `lines` lines.
  common::Status Wait_For_Answer(std::size_t lines);

  Slcan_Reader reader_;
  Frame_Queue frames_;
};

}  // namespace busflash
