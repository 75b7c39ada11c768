#pragma once
// An slcan (Lawicel) adapter's side of the line: commands ended by CR
// ("C", "S0"-"S8", "O", "L" (open listen-only), "t"/"T" frames, an empty
// command), answered with CR (done), BEL (failed) or "z"/"Z" CR (frame
// queued); frames from the bus reported as "t"/"T" records ("r"/"R" for
// remote frames), with a time stamp if asked. Anything else the updater
// sends is reported as a violation: it needs no other command, and sends no
// frame while the channel listens.
#include <cstdint>
#include <string>
#include <string_view>

#include "sim_adapter.h"
#include "sim_log.h"

namespace busflash::sim {

enum class Slcan_Ack {
  kLetter,      // "z\r" after "t", "Z\r" after "T", as Lawicel adapters answer
  kCarriageReturn,  // a bare "\r", as some clones answer
};

struct Slcan_Style {
  Slcan_Ack ack = Slcan_Ack::kLetter;
  // A 4-digit time stamp after the data of every reported frame.
  bool time_stamps = false;
  // Reported frames in lower-case hexadecimal.
  bool lower_case = false;
};

class Slcan_Adapter final : public Sim_Adapter {
 public:
  Slcan_Adapter(Sim_Log& log, bool log_frames, Slcan_Style style) : log_(log), log_frames_(log_frames), style_(style) {}

  void Receive(std::string_view bytes, const Frame_Sink& on_frame, std::string& answers) override;
  std::string Report(const Can_Frame& frame) const override;

  std::uint32_t Bit_Rate() const override { return bit_rate_; }
  bool Can_On() const override { return open_; }
  std::string_view Off_Reason() const override { return "the slcan channel is not open (no O yet)"; }

 private:
  void Command(std::string_view command, const Frame_Sink& on_frame, std::string& answers);
  void Frame_Command(std::string_view command, const Frame_Sink& on_frame, std::string& answers);

  Sim_Log& log_;
  bool log_frames_;
  Slcan_Style style_;
  std::string pending_;
  bool open_ = false;
  // Opened by "L": the adapter sends nothing on the bus.
  bool listen_only_ = false;
  std::uint32_t bit_rate_ = 0;
  mutable std::uint32_t time_stamp_ = 0;
};

}  // namespace busflash::sim
