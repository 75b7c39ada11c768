#pragma once
// The USB-to-CAN adapter's command side: it takes CR LF terminated lines,
// keeps its CAN bit rate and whether CAN is on, and turns each frame line
// into a frame on the bus. Any line that is not one of the fixed forms is
// reported and has no effect.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sim_log.h"
#include "wire_format.h"

namespace busflash::sim {

class Usb_Can_Adapter {
 public:
  // Called for each frame line, in order, with the adapter's state as it is
  // at that line.
  using Frame_Sink = std::function<void(const Can_Frame&)>;

  Usb_Can_Adapter(Sim_Log& log, bool log_frames) : log_(log), log_frames_(log_frames) {}

  // Bytes as the updater wrote them; lines may arrive in pieces.
  void Receive(std::string_view bytes, const Frame_Sink& on_frame);

  std::uint32_t Bit_Rate() const { return bit_rate_; }
  bool Can_On() const { return can_on_; }

 private:
  void Line(std::string_view line, const Frame_Sink& on_frame);
  void Bit_Rate_Line(std::string_view line);
  void Frame_Line(std::string_view line, const Frame_Sink& on_frame);

  Sim_Log& log_;
  bool log_frames_;
  std::string pending_;
  // An overlong line is reported once and skipped up to its LF.
  bool skipping_ = false;
  std::uint32_t bit_rate_ = 0;
  bool can_on_ = false;
};

}  // namespace busflash::sim
