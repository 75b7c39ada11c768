#pragma once
// A CAN interface as the boot-loader dialogue needs it: open, CAN on at a
// bit rate, change the bit rate, send one frame, discard what was received,
// wait for frames, close. Errors are values.
//
// The waits of the dialogue are one rule for every interface and live here
// (Read_Settled, Collect_Replies); an interface only says how many units of
// input wait (bytes of the USB-CAN adapter's text, or whole frames), hands
// them over and turns what it handed over into frames.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "busflash/channel/can_frame.h"
#include "busflash/channel/link_timing.h"
#include "busflash/channel/stoppable_clock.h"
#include "common/result.h"
#include "common/serial/clock.h"
#include "common/serial/serial_port.h"
#include "common/updater_contract.h"

namespace busflash {

// What every kind of channel needs from outside; the defaults are the real
// clock and the real timing.
struct Channel_Setup {
  common::serial::Clock* clock = nullptr;
  Link_Timing timing;
};

// What a stopped channel answers every call with.
inline constexpr std::string_view kStoppedText = "Stopped";

// Bit rates for messages: "10000, 20000 and 50000".
std::string Bit_Rate_List_Text(std::span<const std::uint32_t> rates);

class Can_Channel {
 public:
  virtual ~Can_Channel();
  Can_Channel(const Can_Channel&) = delete;
  Can_Channel& operator=(const Can_Channel&) = delete;

  virtual common::updater::Interface_Kind Kind() const = 0;
  // What messages call this kind of interface: "USB-CAN adapter", "slcan".
  std::string_view Kind_Name() const { return common::updater::Interface_Info(Kind()).name; }
  // The device or interface as it is opened ("/dev/ttyUSB0", "can0").
  const std::string& Device() const { return device_; }
  // Whether a silent bus can still mean a silent adapter: true once the
  // interface itself is known to be there (an slcan adapter answered its
  // set-up, a SocketCAN interface exists); the USB-CAN adapter answers
  // none of its commands.
  virtual bool Adapter_Confirmed() const { return true; }
  // What the interface's own output suggests when no converter answered
  // (an slcan adapter on the USB-CAN adapter's port); empty when nothing.
  virtual std::string Answer_Hint() const { return {}; }
  // False for a bit rate this kind of interface cannot run.
  virtual bool Can_Set(std::uint32_t bit_rate) const;
  // Why Can_Set said no, naming the bit rate and the kind of interface.
  virtual std::string Refusal_Text(std::uint32_t bit_rate) const;

  // Opens the device; error_number tells "no such device" from "busy" or
  // "permission denied".
  common::serial::Open_Status Open();
  void Close();
  bool Is_Open() const { return open_.load(); }

  // CAN on at `bit_rate`: the interface's whole set-up, as at first contact.
  [[nodiscard]] common::Status Start(std::uint32_t bit_rate);
  [[nodiscard]] common::Status Set_Bit_Rate(std::uint32_t bit_rate);
  [[nodiscard]] common::Status Send(const Can_Frame& frame);
  // Forgets what was received so far.
  void Discard_Received();
  // Lets what is being sent go out, then forgets what was received.
  void Discard_Pending();

  // Waits until the input stops growing for one poll, then takes it in one
  // piece; nothing after settle_empty_polls polls without input.
  [[nodiscard]] common::Result<std::vector<Can_Frame>> Read_Settled();
  // Gathers input until quiet_polls polls in a row find nothing, at most
  // the interface's capacity; nothing after about collect_empty_polls polls
  // without input.
  [[nodiscard]] common::Result<std::vector<Can_Frame>> Collect_Replies();

  // Listening to the bus. Why this kind of interface cannot listen without
  // sending on the bus; nothing when it can.
  virtual std::optional<std::string> Listen_Refusal() const;
  // CAN on at `bit_rate` such that nothing is ever sent on the bus: an slcan
  // adapter opened listen-only, a SocketCAN interface only read.
  [[nodiscard]] common::Status Start_Listening(std::uint32_t bit_rate);
  // Sleeps until frames arrive or `timeout` passes, then hands over every
  // frame that waits, remote frames included; none when nothing came.
  [[nodiscard]] common::Result<std::vector<Can_Frame>> Hear(std::chrono::microseconds timeout);

  // From any thread: every call fails with kStoppedText and every wait and
  // pause ends at once, so a stop needs no cooperation from inside the
  // long waits of a search or a transfer.
  void Stop();
  bool Stopped() const { return clock_.Stopped(); }

  // Set once a send, read or wait failed after opening (the adapter was
  // unplugged); the first failure's text stays in Port_Error.
  bool Port_Failed() const { return port_failed_.load(); }
  std::string Port_Error() const;

  // The pauses of the dialogue on this channel; a stop ends them.
  common::serial::Clock& Clock() { return clock_; }
  const Link_Timing& Timing() const { return timing_; }

 protected:
  Can_Channel(std::string device, const Channel_Setup& setup);

  virtual common::serial::Open_Status Open_Device() = 0;
  virtual void Close_Device() = 0;
  virtual common::Status Start_Can(std::uint32_t bit_rate) = 0;
  virtual common::Status Change_Bit_Rate(std::uint32_t bit_rate) = 0;
  virtual common::Status Send_Frame(const Can_Frame& frame) = 0;
  virtual void Discard_Input() = 0;
  virtual void Discard_Output() = 0;
  // Units of input received and not yet taken (bytes or frames).
  virtual common::Result<int> Waiting() = 0;
  // Sleeps until a unit of input waits or `timeout` passes; true when one
  // waits.
  virtual common::Result<bool> Wait_For_Input(std::chrono::microseconds timeout) = 0;
  // Moves up to `units` waiting units into the collection; how many moved.
  virtual common::Result<int> Take(int units) = 0;
  // The frames of everything taken since the last call.
  virtual std::vector<Can_Frame> Take_Collection() = 0;
  // Units one collection holds at most.
  virtual int Collection_Capacity() const = 0;

  // Pauses inside an interface's own set-up.
  void Pause(Link_Timing::Duration duration) { clock_.Sleep(duration); }

  // Start_Listening's set-up; only called when Listen_Refusal gave nothing.
  virtual common::Status Start_Listen_Only(std::uint32_t bit_rate);
  // Started by Start_Listening (not Start): remote frames are handed over,
  // and a bus in error ends the listening.
  bool Listening() const { return listening_; }

 private:
  common::Status Checked(common::Status status);
  common::Status Lost(common::Error error);
  template <typename T>
  common::Result<T> Checked(common::Result<T> result) {
    if (!result) return Lost(result.error()).error();
    return result;
  }

  const std::string device_;
  Stoppable_Clock clock_;
  Link_Timing timing_;
  std::atomic<bool> open_{false};
  bool listening_ = false;
  std::atomic<bool> port_failed_{false};
  mutable std::mutex error_mutex_;
  std::string port_error_;
};

}  // namespace busflash
