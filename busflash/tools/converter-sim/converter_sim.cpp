/*
 * Connects a simulated USB adapter to the simulated converter and keeps the log for both. Bytes
 * from the host go through the adapter, which yields CAN frames; those that can be delivered reach
 * the converter, and its replies return as adapter records. Receive_From_Bus bypasses the adapter
 * and exchanges frames directly. Periodic bus traffic is produced on request from the elapsed
 * time, and Memory_Report sums up the state as text.
 */
#include "converter_sim.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "usb_can_adapter.h"

namespace busflash::sim {

namespace {

std::unique_ptr<Sim_Adapter> Make_Adapter(const Sim_Settings& settings, Sim_Log& log) {
  if (settings.protocol == Sim_Protocol::kSlcan) {
    return std::make_unique<Slcan_Adapter>(log, settings.log_frames, settings.slcan);
  }
  return std::make_unique<Usb_Can_Adapter>(log, settings.log_frames);
}

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace

// The converter receives a copy of its settings, so settings_.converter stays usable here. Members
// are initialised in declaration order, which must place settings_ ahead of adapter_ and
// converter_. Traffic first falls due one full period after the start.
Converter_Sim::Converter_Sim(Sim_Settings settings, Sim_Log::Sink sink)
    : settings_(std::move(settings)),
      log_(std::move(sink)),
      adapter_(Make_Adapter(settings_, log_)),
      converter_(settings_.converter, log_) {
  for (const Bus_Traffic& traffic : settings_.bus_traffic) traffic_.push_back({traffic, traffic.period, 0});
}

// Catches up on all frames due by the elapsed time: with a period of 100 ms, a first call at 350
// ms handles 100, 200 and 300 and leaves 400 as next. The period must be above zero for the loop
// to end.
std::vector<std::string> Converter_Sim::Bus_Traffic_Due(std::chrono::milliseconds elapsed) {
  std::vector<std::string> reports;
  const bool heard = adapter_->Can_On() && adapter_->Bit_Rate() == settings_.converter.application_rate;
  for (Traffic_State& state : traffic_) {
    for (; state.next_due <= elapsed; state.next_due += state.traffic.period) {
      // Frames the adapter cannot hear are skipped but their due time still advances, so they are
      // not delivered in a burst once it is switched on.
      if (!heard) continue;
      Can_Frame frame;
      frame.id = state.traffic.id;
      frame.length = state.traffic.length;
      frame.remote = state.traffic.remote;
      for (std::size_t i = 0; i < frame.length && !frame.remote; ++i) {
        // The data is the count of frames reported before, most significant byte first: with
        // length 2, a count of 258 gives 01 02.
        frame.data[i] = static_cast<std::uint8_t>(state.reported >> (8 * (frame.length - 1 - i)));
      }
      ++state.reported;
      reports.push_back(adapter_->Report(frame));
    }
  }
  return reports;
}

std::optional<std::chrono::milliseconds> Converter_Sim::Next_Traffic_Due() const {
  std::optional<std::chrono::milliseconds> next;
  for (const Traffic_State& state : traffic_) {
    if (!next || state.next_due < *next) next = state.next_due;
  }
  return next;
}

// Returns the answers in sending order. The adapter's own output collects in own and is moved out
// ahead of the converter's reply to a frame; what remains is added at the end. Once the line is
// cut, further frames from the same bytes are ignored and the remaining output is withheld.
std::vector<std::string> Converter_Sim::Receive(std::string_view bytes) {
  std::vector<std::string> answers;
  std::string own;
  adapter_->Receive(
      bytes,
      [&](const Can_Frame& frame) {
        if (converter_.Hangup_Due()) return;
        // The adapter acknowledges a frame before the converter can answer it.
        if (!own.empty()) answers.push_back(std::exchange(own, {}));
        Frame(frame, answers);
      },
      own);
  if (!own.empty() && !converter_.Hangup_Due()) answers.push_back(std::move(own));
  return answers;
}

void Converter_Sim::Frame(const Can_Frame& frame, std::vector<std::string>& answers) {
  std::string reason;
  if (!adapter_->Can_On()) {
    reason = adapter_->Off_Reason();
  } else if (!settings_.converter_present) {
    reason = "no converter on the bus";
  } else if (adapter_->Bit_Rate() != converter_.Bit_Rate()) {
    reason = "adapter at " + std::to_string(adapter_->Bit_Rate()) + " bit/s, converter at " +
             std::to_string(converter_.Bit_Rate()) + " bit/s";
  }
  if (!reason.empty()) return Lost(frame, reason);
  loss_reason_.clear();
  std::string records;
  // Replies to one frame are joined into a single string, so they count as one answer.
  for (const Can_Frame& reply : converter_.Receive(frame)) records += adapter_->Report(reply);
  if (!records.empty()) answers.push_back(std::move(records));
}

std::vector<Can_Frame> Converter_Sim::Receive_From_Bus(const Can_Frame& frame, std::size_t length) {
  std::string data;
  for (std::size_t i = 0; i < std::min(length, frame.data.size()); ++i) data += Hex_Text(frame.data[i], 2);
  if (settings_.log_frames) log_.Event("CAN: " + Hex_Text(frame.id, 8) + " " + data);
  // A wrong length is reported, but the frame is still handed on with its full 8-byte data array.
  if (length != frame.data.size()) {
    log_.Violation("frame", "the boot-loader dialogue sends 8 data bytes, not " + std::to_string(length) + ": " +
                                Hex_Text(frame.id, 8) + " " + data);
  }
  if (!settings_.converter_present) {
    Lost(frame, "no converter on the bus");
    return {};
  }
  loss_reason_.clear();
  return converter_.Receive(frame);
}

// Logs a loss when its reason differs from the last one, so a run of frames lost alike gives one
// line. A delivered frame clears the reason, and the next loss is logged again.
void Converter_Sim::Lost(const Can_Frame& frame, const std::string& reason) {
  if (reason != loss_reason_) log_.Event("CAN: frame " + Hex_Text(frame.id, 8) + " not delivered: " + reason);
  loss_reason_ = reason;
}

// Builds one line per value, a key followed by the value. Preset firmware information shows in the
// start, end and sum lines, while firmware_info_written and the written lines count boot-loader
// writes alone. With neither preset nor write, those three values read 0xFFFFFFFF.
std::string Converter_Sim::Memory_Report() const {
  const Converter_Memory& memory = converter_.Memory();
  const Converter_Counts& counts = converter_.Counts();
  const std::uint32_t info = kFirmwareInfoArea.first;
  std::string report;
  auto line = [&report](const std::string& key, const std::string& value) { report += key + " " + value + "\n"; };
  line("state", converter_.In_Boot_Loader() ? "boot-loader" : "application");
  line("application_rate", std::to_string(settings_.converter.application_rate));
  line("boot_entries", std::to_string(counts.boot_entries));
  line("go_to_application", std::to_string(counts.go_to_application));
  line("identify_requests", std::to_string(counts.identify));
  line("read_requests", std::to_string(counts.read));
  line("write_requests", std::to_string(counts.write));
  line("protection_word", Hex32(memory.Protection_Word()));
  line("firmware_info_written", memory.Any_Written(kFirmwareInfoArea) ? "1" : "0");
  line("firmware_start", Hex32(memory.Little_Endian_32(info)));
  line("firmware_end", Hex32(memory.Little_Endian_32(info + 4)));
  line("firmware_byte_sum", Hex32(memory.Little_Endian_32(info + 8)));
  for (const Memory_Area& area : kWritableAreas) {
    for (const auto& [first, last] : memory.Written_Runs(area)) {
      line("written", std::string(area.name) + " " + Hex32(first) + " " + Hex32(last));
    }
  }
  for (const Traffic_State& state : traffic_) {
    line("bus_traffic",
         Hex32(state.traffic.id) + (state.traffic.remote ? " remote " : " data ") + std::to_string(state.reported));
  }
  line("violations", std::to_string(log_.Violation_Count()));
  return report;
}

}  // namespace busflash::sim
