#pragma once
// The converter on the CAN bus: its application, which only listens for the
// BOOT frame, and its boot-loader, which assembles request messages from
// numbered frames and answers identify, read, write and go-to-application.
// Every frame that breaks the message form is reported and left unanswered.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter_memory.h"
#include "sim_log.h"
#include "wire_format.h"

namespace busflash::sim {

inline constexpr std::uint32_t kBootLoaderRate = 1000000;

enum class Request_Kind { Identify, Read, Write };

std::string_view Request_Kind_Name(Request_Kind kind);

// Affects the replies to the requests of one kind numbered first, first + 1,
// ... (from 1, well-formed requests only); times 0 means every one from
// first on.
struct Fault_Rule {
  Request_Kind kind = Request_Kind::Read;
  std::uint32_t first = 1;
  std::uint32_t times = 1;
};

struct Converter_Settings {
  std::uint32_t protection_word = 0x48;
  std::uint32_t application_rate = 250000;
  std::vector<Fault_Rule> drops;
  std::vector<Fault_Rule> corruptions;
  // Addresses whose byte every read returns inverted; memory keeps the truth.
  std::vector<std::uint32_t> readback_flips;
  // The block request (read or write) numbered so is left unanswered and the
  // line is cut; 0 never cuts it.
  std::uint32_t hangup_after = 0;
  // What the converter holds from the start (none of it counts as written):
  // a firmware at the firmware area's start, with the firmware information
  // that describes it; a configuration image at the project area's start;
  // and firmware information of its own (start, end, byte sum), which
  // replaces the firmware's.
  std::string firmware;
  std::string project;
  std::optional<std::array<std::uint32_t, 3>> firmware_info;
};

struct Converter_Counts {
  int boot_entries = 0;
  int go_to_application = 0;
  std::uint32_t identify = 0;
  std::uint32_t read = 0;
  std::uint32_t write = 0;
};

class Boot_Converter {
 public:
  Boot_Converter(Converter_Settings settings, Sim_Log& log);

  // The bit rate the converter listens and answers at just now.
  std::uint32_t Bit_Rate() const { return boot_loader_ ? kBootLoaderRate : settings_.application_rate; }
  bool In_Boot_Loader() const { return boot_loader_; }

  // One frame from the bus; returns the converter's answer, sent as one burst.
  std::vector<Can_Frame> Receive(const Can_Frame& frame);

  bool Hangup_Due() const { return hangup_due_; }
  const Converter_Memory& Memory() const { return memory_; }
  const Converter_Counts& Counts() const { return counts_; }

 private:
  void Application_Frame(const Can_Frame& frame);
  std::vector<Can_Frame> Boot_Loader_Frame(const Can_Frame& frame);
  void Data_Frame(std::uint32_t index, const Can_Frame& frame);
  std::vector<Can_Frame> End_Frame(const Can_Frame& frame);
  std::vector<Can_Frame> Message(std::string_view text);
  std::vector<Can_Frame> Identify();
  std::vector<Can_Frame> Read(std::uint32_t address, std::uint32_t count);
  std::vector<Can_Frame> Write(std::string_view command, std::uint32_t address, std::uint32_t count,
                               std::string_view data_and_check);
  // Applies the drop and corrupt rules to the answer of the request just
  // counted; true when the answer is to be corrupted.
  bool Drop_Or_Corrupt(Request_Kind kind, std::uint32_t ordinal, std::vector<Can_Frame>& answer);
  bool Block_Request_Cuts_Line();
  void Forget_Message();

  Converter_Settings settings_;
  Sim_Log& log_;
  Converter_Memory memory_;
  Converter_Counts counts_;
  bool boot_loader_ = false;
  bool hangup_due_ = false;
  int preamble_run_ = 0;
  // Frame text gathered for the message under way.
  std::string text_;
  // A broken message is ignored up to its end frame or the next frame 0, so
  // one fault gives one report.
  bool discarding_ = false;
  std::uint32_t block_requests_ = 0;
};

}  // namespace busflash::sim
