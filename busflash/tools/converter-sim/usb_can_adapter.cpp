/*
 * Splits the byte stream sent to the adapter into lines and acts on each one. Receive collects
 * chunks in pending_, cuts them at LF and hands the text before CR LF to Line, which picks a
 * branch by prefix or exact text. Bit-rate and frame lines get a further check of their digits,
 * and a frame line that passes reaches the caller through on_frame before Receive returns.
 */
#include "usb_can_adapter.h"

#include <algorithm>

namespace busflash::sim {

namespace {

// The longest line of the command set is an identifier map of 520 characters.
constexpr std::size_t kLongestLine = 600;

constexpr std::string_view kBitRatePrefix = "BAUDRATE_CAN=";
constexpr std::string_view kFramePrefix = "SEND_PACKET=";

// The only bit rates the updater ever sets.
constexpr std::uint32_t kKnownRates[] = {20000, 50000, 62500, 100000, 125000, 250000, 500000, 800000, 1000000};

std::string Map_Line(std::string_view prefix, std::string_view head, std::string_view fill, int fills) {
  std::string line(prefix);
  line += head;
  for (int i = 0; i < fills; ++i) line += fill;
  return line;
}

// Built on the first call and then reused: 8 prefix characters, 8 of the head and 252 times 2 make
// 520.
const std::string& Map29_Line() {
  static const std::string line = Map_Line("MAPPA29=", "01000000", "FF", 252);
  return line;
}

const std::string& Map11_Line() {
  static const std::string line = Map_Line("MAPPA11=", "", "00", 256);
  return line;
}

}  // namespace

void Usb_Can_Adapter::Receive(std::string_view bytes, const Frame_Sink& on_frame, std::string&) {
  // A line may arrive over several calls, so its unfinished start waits here. The views cut below
  // point into pending_, which must stay unchanged until the erase; on_frame must therefore not
  // call Receive again.
  pending_ += bytes;
  std::size_t start = 0;
  for (std::size_t lf = pending_.find('\n'); lf != std::string::npos; lf = pending_.find('\n', start)) {
    const std::string_view line(pending_.data() + start, lf - start);
    start = lf + 1;
    // This LF ends an overlong line whose start is already dropped; its tail must not be taken for
    // a command.
    if (skipping_) {
      skipping_ = false;
      continue;
    }
    if (line.empty() || line.back() != '\r') {
      log_.Violation("line", "line not ended by CR LF: \"" + Printable(line) + "\"");
      continue;
    }
    Line(line.substr(0, line.size() - 1), on_frame);
  }
  pending_.erase(0, start);
  // Only the unfinished rest is measured. Further pieces of the same overlong line are dropped
  // too, without a second report.
  if (pending_.size() > kLongestLine) {
    if (!skipping_) {
      log_.Violation("line", "more than " + std::to_string(kLongestLine) + " characters without a line end: \"" +
                                 Printable(pending_) + "\"");
    }
    skipping_ = true;
    pending_.clear();
  }
}

void Usb_Can_Adapter::Line(std::string_view line, const Frame_Sink& on_frame) {
  if (line.starts_with(kFramePrefix)) {
    Frame_Line(line, on_frame);
  } else if (line == "DISABLE BIN MODE" || line == "DISABLE INFO MESSAGE") {
    log_.Event("ADAPTER: " + std::string(line));
  } else if (line == "ENABLE CAN RXTX") {
    can_on_ = true;
    log_.Event("ADAPTER: ENABLE CAN RXTX");
  } else if (line.starts_with(kBitRatePrefix)) {
    Bit_Rate_Line(line);
  } else if (line == Map29_Line()) {
    log_.Event("ADAPTER: MAPPA29 (29-bit identifier map)");
  } else if (line == Map11_Line()) {
    log_.Event("ADAPTER: MAPPA11 (11-bit identifier map)");
  } else if (line.starts_with("MAPPA29=") || line.starts_with("MAPPA11=")) {
    // The exact maps were matched above, so only differing ones get here.
    log_.Violation("line", "identifier map differs from the fixed map: \"" + Printable(line) + "\"");
  } else {
    log_.Violation("line", "unknown command: \"" + Printable(line) + "\"");
  }
}

void Usb_Can_Adapter::Bit_Rate_Line(std::string_view line) {
  const std::string_view digits = line.substr(kBitRatePrefix.size());
  // Passing this check makes the dereference below valid; 0007A120, for example, gives 500000.
  if (digits.size() != 8 || !Is_Upper_Hex(digits)) {
    log_.Violation("line", "bit rate needs 8 upper-case hexadecimal digits: \"" + Printable(line) + "\"");
    return;
  }
  bit_rate_ = *Upper_Hex_Value(digits);
  log_.Event("ADAPTER: " + std::string(line) + " (" + std::to_string(bit_rate_) + " bit/s)");
  if (std::find(std::begin(kKnownRates), std::end(kKnownRates), bit_rate_) == std::end(kKnownRates)) {
    log_.Violation("line", "bit rate " + std::to_string(bit_rate_) + " is none of the rates the updater uses");
  }
}

void Usb_Can_Adapter::Frame_Line(std::string_view line, const Frame_Sink& on_frame) {
  // "SEND_PACKET=" + 8 identifier digits + 16 data digits + "08".
  const std::string_view fields = line.substr(kFramePrefix.size());
  // The length is tested first, because substr(24) throws on a text shorter than 24 characters.
  if (fields.size() != 26 || !Is_Upper_Hex(fields.substr(0, 24)) || fields.substr(24) != "08") {
    log_.Violation("line", "frame line needs 8 + 16 upper-case hexadecimal digits and \"08\": \"" +
                               Printable(line) + "\"");
    return;
  }
  Can_Frame frame;
  frame.id = *Upper_Hex_Value(fields.substr(0, 8));
  for (std::size_t i = 0; i < 8; ++i) {
    // Data digits follow the 8 identifier digits: byte 0 comes from positions 8 and 9, byte 7 from
    // 22 and 23.
    frame.data[i] = static_cast<std::uint8_t>(*Upper_Hex_Value(fields.substr(8 + 2 * i, 2)));
  }
  if (log_frames_) log_.Event("ADAPTER: " + std::string(line));
  on_frame(frame);
}

}  // namespace busflash::sim
