#pragma once
// The link to the USB-to-CAN adapter: it owns the serial port, sends the
// adapter's command and frame lines, and waits for its output.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "busflash/adapter/adapter_commands.h"
#include "busflash/adapter/link_timing.h"
#include "common/result.h"
#include "common/serial/clock.h"
#include "common/serial/serial_port.h"

namespace busflash {

using Port_Factory = std::function<std::unique_ptr<common::serial::Serial_Port>()>;

// Everything the link needs from outside; the defaults are the real port,
// the real clock and the real timing.
struct Link_Setup {
  Port_Factory port_factory;  // empty: common::serial::Create_System_Port
  common::serial::Clock* clock = nullptr;  // null: common::serial::Real_Clock
  Link_Timing timing;
};

class Adapter_Link {
 public:
  // `device_name` is a device path or a name in /dev ("ttyUSB0").
  explicit Adapter_Link(const std::string& device_name, Link_Setup setup = {});
  virtual ~Adapter_Link();
  Adapter_Link(const Adapter_Link&) = delete;
  Adapter_Link& operator=(const Adapter_Link&) = delete;

  // Waits open_delay, then opens the port; Port_Open tells the outcome and
  // Open_Error why it failed.
  void Open_Port();
  void Close_Port();

  // Purges both queues and writes the text with CR LF in one call; at most
  // 599 characters.
  [[nodiscard]] common::Status Send_Line(std::string_view text);
  // One 40-byte frame line, no purge.
  [[nodiscard]] common::Status Send_Frame(std::uint32_t identifier, const Frame_Data& data);
  // Waits until the adapter's answer stops growing for one poll, then reads
  // it in one piece; empty after settle_empty_polls polls without input.
  [[nodiscard]] common::Result<std::string> Read_Settled();
  // Gathers output until quiet_polls polls in a row find nothing, at most
  // collect_capacity bytes; empty after about collect_empty_polls polls
  // without input.
  [[nodiscard]] common::Result<std::string> Collect_Replies();

  common::serial::Open_Status Open_Error() const;
  // Set once a write, read or wait failed after opening (the adapter was
  // unplugged); the first failure's text stays in Port_Error.
  bool Port_Failed() const { return port_failed_.load(); }
  std::string Port_Error() const;

  std::unique_ptr<common::serial::Serial_Port> Comm;
  std::atomic<std::uint32_t> Port_Open{0};
  const std::string Device_Name;

 protected:
  common::serial::Clock& Clock() { return *clock_; }
  const Link_Timing& Timing() const { return timing_; }
  // Makes the waits of Read_Settled and Collect_Replies give up early: the
  // worker is being stopped.
  void Abandon_Waits() { abandon_.store(true); }
  common::Status Port_Lost(common::Error error);

 private:
  common::Status Write_All(std::string_view bytes);

  Port_Factory port_factory_;
  common::serial::Clock* clock_;
  Link_Timing timing_;
  std::atomic<bool> abandon_{false};
  std::atomic<bool> port_failed_{false};
  mutable std::mutex error_mutex_;
  common::serial::Open_Status open_error_;
  std::string port_error_;
};

}  // namespace busflash
