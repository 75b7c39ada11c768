#pragma once
// The USB-to-CAN adapter's command side: it takes CR LF terminated lines,
// keeps its CAN bit rate and whether CAN is on, and turns each frame line
// into a frame on the bus. Any line that is not one of the fixed forms is
// reported and has no effect.
#include <cstdint>
#include <string>
#include <string_view>

#include "sim_adapter.h"
#include "sim_log.h"

namespace busflash::sim {

class Usb_Can_Adapter final : public Sim_Adapter {
 public:
  Usb_Can_Adapter(Sim_Log& log, bool log_frames) : log_(log), log_frames_(log_frames) {}

  // The adapter answers no command; frames come back as "PR=" records.
  void Receive(std::string_view bytes, const Frame_Sink& on_frame, std::string& answers) override;
  std::string Report(const Can_Frame& frame) const override { return Reception_Record(frame); }

  std::uint32_t Bit_Rate() const override { return bit_rate_; }
  bool Can_On() const override { return can_on_; }
  std::string_view Off_Reason() const override { return "CAN is not on (no ENABLE CAN RXTX yet)"; }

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
