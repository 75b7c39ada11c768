#pragma once
// A SocketCAN interface without the kernel's CAN sockets: a socketpair
// carries `struct can_frame` between the channel and a thread that plays the
// bus with converter-sim's converter on it; the interface's bit rate is a
// value the channel sets through the same calls as through netlink.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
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

class SocketCan_Stand_In {
 public:
  // `present` false: no converter on the bus; frames go nowhere.
  explicit SocketCan_Stand_In(sim::Converter_Settings settings = {}, bool present = true);
  ~SocketCan_Stand_In();
  SocketCan_Stand_In(const SocketCan_Stand_In&) = delete;
  SocketCan_Stand_In& operator=(const SocketCan_Stand_In&) = delete;

  Can_Socket_Access Access();

  // The interface's bit rate cannot be set (as on vcan); it runs at `rate`.
  void Fix_Bit_Rate(std::uint32_t rate);
  // The process lacks CAP_NET_ADMIN.
  void Deny_Configure();
  // The rates the channel configured, in order.
  std::vector<std::uint32_t> Configured() const;
  // Every frame the channel sent, with its identifier as on the bus.
  std::vector<std::uint32_t> Sent_Identifiers() const;
  // The interface goes away: the channel's socket reads end of file.
  void Unplug();

  // What the converter has seen and holds, once the bus has carried every
  // frame the channel sent (the bus runs on a thread of its own).
  sim::Converter_Counts Counts() const;
  bool In_Boot_Loader() const;
  std::string Memory(std::uint32_t address, std::size_t count) const;
  int Violations() const;
  // Every log line of the converter, violations included.
  std::vector<std::string> Log() const;

 private:
  class Rates;
  common::Result<int> Open(const std::string& name);
  void Serve(int fd);
  void Carry(int fd);
  void Stop_Serving();
  // Waits until the bus thread waits for the next frame and none is there.
  void Settle() const;

  mutable std::mutex mutex_;
  std::vector<std::string> log_;
  sim::Sim_Log sim_log_;
  sim::Boot_Converter converter_;
  const bool present_;
  std::uint32_t bus_rate_ = 125000;
  bool fixed_ = false;
  bool may_configure_ = true;
  std::vector<std::uint32_t> configured_;
  std::vector<std::uint32_t> sent_;
  int bus_fd_ = -1;
  // The bus thread is in its read, everything before it answered; or it
  // has ended.
  bool reading_ = false;
  bool ended_ = false;
  std::thread bus_;
};

}  // namespace busflash::testing
