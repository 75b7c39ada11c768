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
#include "busflash/socketcan/can_socket.h"
#include "sim_log.h"

namespace busflash::testing {

class SocketCan_Stand_In {
 public:
  explicit SocketCan_Stand_In(sim::Converter_Settings settings = {});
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

  sim::Converter_Counts Counts() const;
  bool In_Boot_Loader() const;
  std::string Memory(std::uint32_t address, std::size_t count) const;
  int Violations() const;

 private:
  class Rates;
  common::Result<int> Open(const std::string& name);
  void Serve(int fd);
  void Stop_Serving();

  mutable std::mutex mutex_;
  std::vector<std::string> log_;
  sim::Sim_Log sim_log_;
  sim::Boot_Converter converter_;
  std::uint32_t bus_rate_ = 125000;
  bool fixed_ = false;
  bool may_configure_ = true;
  std::vector<std::uint32_t> configured_;
  std::vector<std::uint32_t> sent_;
  int bus_fd_ = -1;
  std::thread bus_;
};

}  // namespace busflash::testing
