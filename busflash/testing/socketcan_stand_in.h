#pragma once
// A SocketCAN interface without the kernel's CAN sockets: a socketpair
// carries `struct can_frame` between the channel and a thread that plays the
// bus with converter-sim's converter on it; the interface's link (up or
// down, its bit rate, the rates it takes, what the kernel refuses) is a
// table that the channel changes through the same calls as through netlink.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "boot_converter.h"
#include "busflash/channel/can_channel.h"
#include "busflash/socketcan/can_socket.h"
#include "sim_log.h"

namespace busflash::testing {

// What a channel on the stand-in runs with: real time, the dialogue's pauses
// a twentieth as long. The poll stays, since it is what tells a finished
// answer on a loaded machine, and a rate nobody answers at costs half a
// second, not eleven.
Channel_Setup Stand_In_Setup();
// How much faster than the real ones the stand-in's runs take every pause.
inline constexpr double kStandInTimeScale = 0.05;

// The interface as the kernel would describe it, and how it answers changes.
struct Stand_In_Link {
  bool is_can = true;
  // A CAN device (kind "can"); false: vcan, which has no bit rate and whose
  // bus carries every frame to the converter.
  bool settable = true;
  bool up = true;
  std::uint32_t bit_rate = 125000;  // 0: not known
  std::vector<std::uint32_t> fixed_bit_rates;
  // The errno every change is refused with (EPERM: no CAP_NET_ADMIN).
  int refuse_changes = 0;
  // The errno bringing the interface up is refused with.
  int refuse_up = 0;
  // The errno a set of the bit rate is refused with, once the interface is
  // down (EOPNOTSUPP: a driver without bit timing).
  int refuse_set = 0;
};

class SocketCan_Stand_In {
 public:
  // `present` false: no converter on the bus; frames go nowhere.
  explicit SocketCan_Stand_In(sim::Converter_Settings settings = {}, Stand_In_Link link = {}, bool present = true);
  ~SocketCan_Stand_In();
  SocketCan_Stand_In(const SocketCan_Stand_In&) = delete;
  SocketCan_Stand_In& operator=(const SocketCan_Stand_In&) = delete;

  Can_Socket_Access Access();

  Stand_In_Link Link() const;
  // The changes the channel made, in order: "down", "up", "bit rate N".
  std::vector<std::string> Changes() const;
  // Every frame the channel sent, with its identifier as on the bus.
  std::vector<std::uint32_t> Sent_Identifiers() const;
  // The interface goes away: the channel's socket reads end of file.
  void Unplug();
  // A frame another node sends, or an error frame of the controller,
  // reaches the channel's socket as the kernel hands it over; false when no
  // channel has the interface open.
  bool Put_On_Bus(const can_frame& frame);

  // What the converter has seen and holds, once the bus has carried every
  // frame the channel sent (the bus runs on a thread of its own).
  sim::Converter_Counts Counts() const;
  bool In_Boot_Loader() const;
  std::string Memory(std::uint32_t address, std::size_t count) const;
  int Violations() const;
  // Every log line of the converter, violations included.
  std::vector<std::string> Log() const;

 private:
  class Links;
  common::Result<int> Open(const std::string& name);
  void Serve(int fd);
  void Carry(int fd);
  void Stop_Serving();
  // The converter hears what is sent just now (under mutex_).
  bool Converter_Hears() const;
  // Waits until the bus thread waits for the next frame and none is there.
  void Settle() const;

  mutable std::mutex mutex_;
  std::vector<std::string> log_;
  sim::Sim_Log sim_log_;
  sim::Boot_Converter converter_;
  Stand_In_Link link_;
  std::vector<std::string> changes_;
  const bool present_;
  std::vector<std::uint32_t> sent_;
  int bus_fd_ = -1;
  // The bus thread is in its read, everything before it answered; or it
  // has ended.
  bool reading_ = false;
  bool ended_ = false;
  // Told whenever reading_ or ended_ changes.
  mutable std::condition_variable bus_changed_;
  std::thread bus_;
};

}  // namespace busflash::testing
