#pragma once
// A SocketCAN interface without the kernel's CAN sockets: a socketpair
// carries `struct can_frame` between the channel and a thread that plays the
// bus with converter-sim's converter on it; the interface's link (up or
// down, its bit rate, the rates it takes, what the kernel refuses) is a
// table that the channel changes through the same calls as through netlink.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "boot_converter.h"
#include "busflash/socketcan/can_socket.h"
#include "sim_log.h"

namespace busflash::testing {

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
  explicit SocketCan_Stand_In(sim::Converter_Settings settings = {}, Stand_In_Link link = {});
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

  sim::Converter_Counts Counts() const;
  bool In_Boot_Loader() const;
  std::string Memory(std::uint32_t address, std::size_t count) const;
  int Violations() const;

 private:
  class Links;
  common::Result<int> Open(const std::string& name);
  void Serve(int fd);
  void Stop_Serving();
  // The converter hears what is sent just now (under mutex_).
  bool Converter_Hears() const;

  mutable std::mutex mutex_;
  std::vector<std::string> log_;
  sim::Sim_Log sim_log_;
  sim::Boot_Converter converter_;
  Stand_In_Link link_;
  std::vector<std::string> changes_;
  std::vector<std::uint32_t> sent_;
  int bus_fd_ = -1;
  std::thread bus_;
};

}  // namespace busflash::testing
