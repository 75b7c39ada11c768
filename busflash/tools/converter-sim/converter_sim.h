#pragma once
// The adapter with the converter behind it, as one device on the updater's
// serial line: bytes in, reception records out. No I/O and no clock, so that
// tests can drive it directly.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boot_converter.h"
#include "sim_adapter.h"
#include "sim_log.h"
#include "slcan_adapter.h"

namespace busflash::sim {

// The command set the simulated adapter speaks on the serial line.
enum class Sim_Protocol { kUsbCan, kSlcan };

// A frame another node on the bus sends every `period`, at the converter's
// application bit rate.
struct Bus_Traffic {
  std::uint32_t id = 0;  // kExtendedMark set: an extended identifier
  std::uint8_t length = 8;
  bool remote = false;
  std::chrono::milliseconds period{100};
};

struct Sim_Settings {
  Converter_Settings converter;
  Sim_Protocol protocol = Sim_Protocol::kUsbCan;
  Slcan_Style slcan;
  // False: no converter on the bus; frames go nowhere.
  bool converter_present = true;
  // Log every frame line, not only the commands and requests.
  bool log_frames = false;
  std::vector<Bus_Traffic> bus_traffic;
};

class Converter_Sim {
 public:
  Converter_Sim(Sim_Settings settings, Sim_Log::Sink sink);

  // Bytes the updater wrote; returns the adapter's output, one entry per
  // answer (each a run of records, or the adapter's own acknowledgements,
  // to be written in one piece).
  std::vector<std::string> Receive(std::string_view bytes);

  // A frame of `length` data bytes straight from a CAN bus, with no adapter
  // between: the converter hears it whatever bit rate it runs at, as on
  // vcan. Its answer, to be sent as one burst.
  std::vector<Can_Frame> Receive_From_Bus(const Can_Frame& frame, std::size_t length);

  // The other nodes' frames due `elapsed` after the start, each as the
  // adapter reports it, to be written as it is; a frame the adapter does
  // not hear (CAN off, another bit rate) goes nowhere. The n-th frame of an
  // identifier that the adapter reports (from 0) carries n in its bytes,
  // most significant first.
  std::vector<std::string> Bus_Traffic_Due(std::chrono::milliseconds elapsed);
  // When the next of them falls due; nothing without bus traffic.
  std::optional<std::chrono::milliseconds> Next_Traffic_Due() const;

  // The line is to be cut now (the adapter is unplugged).
  bool Hangup_Due() const { return converter_.Hangup_Due(); }

  const Sim_Log& Log() const { return log_; }
  const Boot_Converter& Converter() const { return converter_; }
  const Sim_Adapter& Adapter() const { return *adapter_; }

  // The description of memory and of the run that --memory-out writes.
  std::string Memory_Report() const;

 private:
  void Frame(const Can_Frame& frame, std::vector<std::string>& answers);
  // Logs a lost frame once for each run lost for the same reason.
  void Lost(const Can_Frame& frame, const std::string& reason);

  Sim_Settings settings_;
  Sim_Log log_;
  std::unique_ptr<Sim_Adapter> adapter_;
  Boot_Converter converter_;
  // Why the last frame was lost; a run of frames lost for the same reason is
  // logged once.
  std::string loss_reason_;
  struct Traffic_State {
    Bus_Traffic traffic;
    std::chrono::milliseconds next_due{0};
    std::uint64_t reported = 0;
  };
  std::vector<Traffic_State> traffic_;
};

}  // namespace busflash::sim
