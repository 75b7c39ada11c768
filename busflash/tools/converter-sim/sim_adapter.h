#pragma once
// The adapter's side of the updater's serial line, whichever command set it
// speaks: it takes the updater's bytes, keeps its CAN bit rate and whether
// CAN is on, turns each frame it is told to send into a frame on the bus,
// and reports each frame from the bus in its own form.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "wire_format.h"

namespace busflash::sim {

class Sim_Adapter {
 public:
  // Called for each frame the updater sends, in order, with the adapter's
  // state as it is at that point.
  using Frame_Sink = std::function<void(const Can_Frame&)>;

  virtual ~Sim_Adapter() = default;

  // Bytes as the updater wrote them, possibly in pieces. The adapter's own
  // answers to them (acknowledgements) go to `answers`.
  virtual void Receive(std::string_view bytes, const Frame_Sink& on_frame, std::string& answers) = 0;
  // How a frame from the bus (its identifier field, bit 29 marking an
  // extended frame) reaches the updater.
  virtual std::string Report(const Can_Frame& frame) const = 0;

  virtual std::uint32_t Bit_Rate() const = 0;
  virtual bool Can_On() const = 0;
  // Why frames go nowhere while CAN is off, for the log.
  virtual std::string_view Off_Reason() const = 0;
};

}  // namespace busflash::sim
