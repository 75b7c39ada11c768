/*
 * Turns the command line into a Sim_Options and reads the preset files that it names.
 * Parse_Sim_Options walks the arguments once, and small parsers turn the compound values into
 * rules, figures or bus traffic, answering nullopt for anything malformed so that the caller can
 * word the error. What depends on several options is settled after the walk, so their order does
 * not matter. Parsing opens no file: Load_Presets does that afterwards and puts the contents into
 * the settings, so it has to run before a simulator is built from them.
 */
#include "sim_options.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "common/regular_file.h"
#include "common/text_to_int.h"

namespace busflash::sim {

namespace {

common::Error Usage_Error(const std::string& text) { return common::Error{text + " (see --help)"}; }

// Both bounds are inclusive. The check is made in 64 bits, before callers narrow the result: with
// UINT32_MAX as the upper bound, 4294967296 is refused instead of wrapping to 0.
std::optional<std::int64_t> Number(const std::string& text, std::int64_t low, std::int64_t high) {
  const std::optional<std::int64_t> value = common::Parse_Int64(text);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

// "read:3" gives kind Read and first 3. How many replies the rule covers is not known here;
// Parse_Sim_Options fills in `times` after its loop.
std::optional<Fault_Rule> Fault(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string kind = text.substr(0, colon);
  Fault_Rule rule;
  if (kind == "read") {
    rule.kind = Request_Kind::Read;
  } else if (kind == "write") {
    rule.kind = Request_Kind::Write;
  } else if (kind == "identify") {
    rule.kind = Request_Kind::Identify;
  } else {
    return std::nullopt;
  }
  // Requests are counted from 1, so "read:0" is refused.
  const auto ordinal = Number(text.substr(colon + 1), 1, UINT32_MAX);
  if (!ordinal) return std::nullopt;
  rule.first = static_cast<std::uint32_t>(*ordinal);
  return rule;
}

// "START:END:SUM", three 32-bit numbers.
std::optional<std::array<std::uint32_t, 3>> Figures(const std::string& text) {
  std::array<std::uint32_t, 3> figures{};
  std::size_t from = 0;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    // The last figure takes all the remaining text instead of looking for a colon. For
    // "0x8000:0x83E8:0x1E240" the colons are found at 6 and 13, and the third figure runs from 14
    // to the end. With fewer than two colons the search fails and the whole value is refused.
    const std::size_t colon = i + 1 < figures.size() ? text.find(':', from) : text.size();
    if (colon == std::string::npos) return std::nullopt;
    const auto value = Number(text.substr(from, colon - from), 0, UINT32_MAX);
    if (!value) return std::nullopt;
    figures[i] = static_cast<std::uint32_t>(*value);
    from = colon + 1;
  }
  return figures;
}

// "ID:DLC:PERIOD_MS" and optionally ":FLAGS", the letters x (extended) and
// r (remote frame).
std::optional<Bus_Traffic> Traffic(const std::string& text) {
  std::vector<std::string> fields;
  // Empty fields are kept, so a trailing colon as in "0x10:8:100:" makes a fourth, empty field,
  // which sets no flag. `from` never passes the end of the text, as substr requires.
  for (std::size_t from = 0;;) {
    const std::size_t colon = text.find(':', from);
    fields.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  if (fields.size() < 3 || fields.size() > 4) return std::nullopt;
  Bus_Traffic traffic;
  bool extended = false;
  // The flags come last in the text but are read first, because x decides how large the identifier
  // may be: "0x800:8:100" is refused, "0x800:8:100:x" is accepted.
  if (fields.size() == 4) {
    for (const char flag : fields[3]) {
      if (flag == 'x') {
        extended = true;
      } else if (flag == 'r') {
        traffic.remote = true;
      } else {
        return std::nullopt;
      }
    }
  }
  const auto id = Number(fields[0], 0, extended ? 0x1FFFFFFF : 0x7FF);
  const auto length = Number(fields[1], 0, 8);
  const auto period = Number(fields[2], 1, 60000);
  if (!id || !length || !period) return std::nullopt;
  // The mark keeps extended 0x123 distinct from standard 0x123, which have the same number; both
  // identifier ranges lie below it.
  traffic.id = static_cast<std::uint32_t>(*id) | (extended ? kExtendedMark : 0);
  traffic.length = static_cast<std::uint8_t>(*length);
  traffic.period = std::chrono::milliseconds(*period);
  return traffic;
}

}  // namespace

// Each row of the table holds references into `options`, so storing the bytes through a row fills
// the converter's settings directly. An option that was not given leaves its row without a file
// and its bytes untouched. On an error the other preset may already be stored, so the options
// should not be used after a failure.
common::Status Load_Presets(Sim_Options& options) {
  const struct {
    const std::optional<std::filesystem::path>& file;
    std::string& bytes;
    const Memory_Area& area;
  } presets[] = {{options.preset_firmware, options.settings.converter.firmware, kFirmwareArea},
                 {options.preset_project, options.settings.converter.project, kProjectArea}};
  for (const auto& preset : presets) {
    if (!preset.file) continue;
    common::Result<common::Regular_File> read =
        common::Read_Regular_File(*preset.file, preset.area.end - preset.area.first);
    if (!read) return read.error();
    // `end` is exclusive, so a file exactly as long as the area fits and one byte more is an
    // error; nothing is cut to size.
    if (read->size > preset.area.end - preset.area.first) {
      return common::Error{preset.file->string() + ": larger than the " + std::string(preset.area.name) + " area"};
    }
    preset.bytes = std::move(read->bytes);
  }
  return common::Status::Ok();
}

common::Result<Sim_Options> Parse_Sim_Options(const std::vector<std::string>& arguments) {
  Sim_Options options;
  Converter_Settings& converter = options.settings.converter;
  // Kept apart from the rules until the loop is over, because a count may come before the rules it
  // applies to. Without a count option each rule covers a single reply.
  std::uint32_t drop_count = 1;
  std::uint32_t corrupt_count = 1;
  // An option that only an adapter on a serial line knows, for the refusal
  // of --can.
  std::optional<std::string> line_option;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // A copy, since an inline value is cut off it below; arguments[i] keeps the full spelling for
    // the message about an unknown option.
    std::string name = arguments[i];
    std::optional<std::string> inline_value;
    // "--can=vcan0" becomes the name "--can" and the value "vcan0". The first equals sign splits,
    // so a value may itself contain one. Only names with two dashes are split.
    if (const std::size_t equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
      inline_value = name.substr(equals + 1);
      name.resize(equals);
    }
    // Prefers the inline value and otherwise consumes the next argument, moving `i` past it. That
    // argument is taken whatever it looks like, so "--protection -1" works without an equals sign,
    // but "--can --quiet" takes "--quiet" as the interface. Call it once per option: a second call
    // would take a further argument.
    auto value = [&]() -> std::optional<std::string> {
      if (inline_value) return std::exchange(inline_value, std::nullopt);
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    // False means that a value was attached, as in "--quiet=1", which is reported after the chain
    // of options. The target is set even then, but the error discards the options.
    auto flag = [&](bool& target) {
      target = true;
      return !inline_value;
    };

    // Only options without a value can clear this; those that need one return their own error at
    // once.
    bool ok = true;
    if (name == "--help" || name == "-h") {
      // Parsing goes on after --help, so a bad option elsewhere on the line still wins over the
      // help text.
      ok = flag(options.help);
    } else if (name == "--quiet") {
      ok = flag(options.quiet);
    } else if (name == "--strict") {
      ok = flag(options.strict);
    } else if (name == "--verbose") {
      // Goes into the simulator's settings, whereas --quiet stays in the options and is applied by
      // main to finished lines; with both given, the frame lines are produced and then dropped.
      ok = flag(options.settings.log_frames);
    } else if (name == "--can") {
      const auto text = value();
      // The check for empty text catches "--can=", which does have a value, of length zero.
      if (!text || text->empty()) return Usage_Error("--can needs a SocketCAN interface, e.g. vcan0");
      options.can_interface = *text;
    } else if (name == "--protocol") {
      // Noted because the option was given, not for what it says: "--protocol usb-can" names the
      // default and still cannot go with --can. If several such options are given, the refusal
      // names the last.
      line_option = name;
      const auto text = value();
      // An optional without a value equals no string, so a missing value falls through to the
      // error like a wrong one.
      if (text == "usb-can") {
        options.settings.protocol = Sim_Protocol::kUsbCan;
      } else if (text == "slcan") {
        options.settings.protocol = Sim_Protocol::kSlcan;
      } else {
        return Usage_Error("--protocol needs usb-can or slcan");
      }
    } else if (name == "--slcan-ack") {
      line_option = name;
      const auto text = value();
      if (text == "letter") {
        options.settings.slcan.ack = Slcan_Ack::kLetter;
      } else if (text == "cr") {
        options.settings.slcan.ack = Slcan_Ack::kCarriageReturn;
      } else {
        return Usage_Error("--slcan-ack needs letter or cr");
      }
    } else if (name == "--slcan-time-stamps") {
      line_option = name;
      ok = flag(options.settings.slcan.time_stamps);
    } else if (name == "--slcan-lower-case") {
      line_option = name;
      ok = flag(options.settings.slcan.lower_case);
    } else if (name == "--bus-traffic") {
      line_option = name;
      const auto text = value();
      const auto traffic = text ? Traffic(*text) : std::nullopt;
      if (!traffic) {
        return Usage_Error(
            "--bus-traffic needs ID:DLC:PERIOD_MS[:FLAGS]: an identifier up to 0x7FF (0x1FFFFFFF with the flag "
            "x), a length 0 to 8, a period of 1 to 60000 ms, flags x (extended) and r (remote frame)");
      }
      // Each use adds one more sender, in the order given, instead of replacing the one before.
      options.settings.bus_traffic.push_back(*traffic);
    } else if (name == "--absent") {
      // flag() can only set its target to true, and this one has to become false, so the check for
      // an attached value is written out.
      options.settings.converter_present = false;
      ok = !inline_value;
    } else if (name == "--protection") {
      const auto text = value();
      // The range covers the signed and the unsigned spelling of a 32-bit word: -1 and 0xFFFFFFFF
      // both end up as 0xFFFFFFFF after the cast.
      const auto word = text ? Number(*text, INT32_MIN, UINT32_MAX) : std::nullopt;
      if (!word) return Usage_Error("--protection needs a 32-bit word, e.g. 0x48");
      converter.protection_word = static_cast<std::uint32_t>(*word);
    } else if (name == "--can-rate") {
      const auto text = value();
      const auto rate = text ? Number(*text, 1, UINT32_MAX) : std::nullopt;
      if (!rate) return Usage_Error("--can-rate needs a bit rate in bit/s, e.g. 250000");
      converter.application_rate = static_cast<std::uint32_t>(*rate);
    } else if (name == "--drop-reply" || name == "--corrupt-reply") {
      const auto text = value();
      const auto rule = text ? Fault(*text) : std::nullopt;
      // The two options differ only in the list that receives the rule. Repeated use adds rules,
      // so several separate replies can be hit in one run.
      if (!rule) return Usage_Error(name + " needs KIND:N with KIND read, write or identify and N from 1");
      (name == "--drop-reply" ? converter.drops : converter.corruptions).push_back(*rule);
    } else if (name == "--drop-count" || name == "--corrupt-count") {
      const auto text = value();
      const auto count = text ? Number(*text, 0, UINT32_MAX) : std::nullopt;
      // 0 is allowed and means without end, unlike the request number in a rule. If the option is
      // repeated, the last count holds.
      if (!count) return Usage_Error(name + " needs a count (0: every one from N on)");
      (name == "--drop-count" ? drop_count : corrupt_count) = static_cast<std::uint32_t>(*count);
    } else if (name == "--readback-flip") {
      const auto text = value();
      // kMemoryEnd is exclusive, hence the - 1: 0x7FFFF is the last address accepted.
      const auto address = text ? Number(*text, kReadableFirst, kMemoryEnd - 1) : std::nullopt;
      if (!address) return Usage_Error("--readback-flip needs an address from 0x8000 to 0x7FFFF");
      converter.readback_flips.push_back(static_cast<std::uint32_t>(*address));
    } else if (name == "--hangup-after") {
      // Refused with --can because Serve_Can_Bus has no line to cut and never asks Hangup_Due().
      line_option = name;
      const auto text = value();
      const auto count = text ? Number(*text, 1, UINT32_MAX) : std::nullopt;
      if (!count) return Usage_Error("--hangup-after needs a block request number from 1");
      converter.hangup_after = static_cast<std::uint32_t>(*count);
    } else if (name == "--preset-firmware" || name == "--preset-project") {
      const auto text = value();
      if (!text || text->empty()) return Usage_Error(name + " needs a file");
      (name == "--preset-firmware" ? options.preset_firmware : options.preset_project) = *text;
    } else if (name == "--preset-firmware-info") {
      const auto text = value();
      const auto figures = text ? Figures(*text) : std::nullopt;
      if (!figures) return Usage_Error("--preset-firmware-info needs START:END:SUM, e.g. 0x8000:0x83E8:0x1E240");
      converter.firmware_info = *figures;
    } else if (name == "--memory-out") {
      const auto text = value();
      if (!text || text->empty()) return Usage_Error("--memory-out needs a file");
      options.memory_out = *text;
    } else if (name == "--dump-area") {
      const auto area_name = value();
      const Memory_Area* area = area_name ? Area_Named(*area_name) : nullptr;
      // The pointer is compared, not the name, so that only the first two writable areas pass even
      // if Area_Named knows others. The dump keeps this pointer and main follows it after the run.
      if (area == nullptr || (area != &kWritableAreas[0] && area != &kWritableAreas[1])) {
        return Usage_Error("--dump-area needs firmware or project, then a file");
      }
      // The file is a second argument and cannot come through value(). `i` stands on the area
      // name, or on the option itself in the form "--dump-area=firmware FILE", so the file is the
      // next argument either way.
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) return Usage_Error("--dump-area needs a file");
      options.dumps.push_back(Area_Dump{area, arguments[++i]});
    } else if (name == "--reply-delay") {
      const auto text = value();
      const auto delay = text ? Number(*text, 0, 10000) : std::nullopt;
      if (!delay) return Usage_Error("--reply-delay needs milliseconds from 0 to 10000");
      options.reply_delay_ms = static_cast<int>(*delay);
    } else {
      // Stray words without dashes end here too, since no option takes a positional argument.
      return Usage_Error("unknown option \"" + arguments[i] + "\"");
    }
    if (!ok) return Usage_Error(name + " takes no value");
  }

  // Checked after the loop, so that the refusal is the same whichever of the two options came
  // first.
  if (options.can_interface && line_option) {
    return Usage_Error(*line_option +
                       " belongs to an adapter on a serial line; with --can the converter is on the "
                       "CAN interface itself");
  }
  // One count serves all rules of its list, wherever it stood on the line: "--drop-count 3
  // --drop-reply read:2" gives first 2 and times 3, which takes the replies to reads 2, 3 and 4.
  for (Fault_Rule& rule : converter.drops) rule.times = drop_count;
  for (Fault_Rule& rule : converter.corruptions) rule.times = corrupt_count;
  return options;
}

// Names, defaults and limits are repeated here by hand, so a change in Parse_Sim_Options needs the
// same change in this text. It is a raw string: line breaks and spaces print as they stand, and a
// closing bracket directly followed by a double quote would end it early.
std::string Usage_Text() {
  return R"(Usage: converter-sim [OPTION]...
Simulates the USB-to-CAN adapter (or an slcan adapter) with the CAN/PROFIBUS
converter behind it on a pseudo-terminal. The first line on standard output is
the terminal's device path (e.g. /dev/pts/3): give it to the updater as its
serial port (as slcan:/dev/pts/3 with --protocol slcan). The simulator serves
until SIGTERM or SIGINT (or until --hangup-after cuts the line), across any
number of openings of the port.

With --can the converter sits on a SocketCAN interface instead, with no
adapter between; the first line is then the updater's port argument
(can:vcan0). On vcan, which has no bit rates, it hears every frame whatever
bit rate the updater believes it set.

Interface:
  --can IFNAME           the converter on the SocketCAN interface IFNAME
                         (vcan0; sudo modprobe vcan; sudo ip link add vcan0
                         type vcan; sudo ip link set vcan0 up); takes none of
                         the adapter options nor --hangup-after

Adapter:
  --protocol KIND        usb-can (default): the USB-CAN adapter's command
                         lines and "PR=" records; slcan: the slcan (Lawicel)
                         commands C, S0-S8, O, L, t/T and "T" records
  --slcan-ack STYLE      how a sent frame is acknowledged: letter (default,
                         "z" or "Z" and CR) or cr (a bare CR)
  --slcan-time-stamps    report frames with a 4-digit time stamp
  --slcan-lower-case     report frames in lower-case hexadecimal

Converter:
  --can-rate BITS        the application's CAN bit rate (default 250000); the
                         boot-loader always runs at 1000000
  --protection WORD      protection word at 0x78000 (default 0x48)
  --absent               no converter on the bus: no frame is ever answered
  --bus-traffic ID:DLC:PERIOD_MS[:FLAGS]
                         another node on the bus sends frame ID with DLC
                         bytes every PERIOD_MS at the converter's bit rate;
                         FLAGS: x extended identifier, r remote frame. The
                         adapter reports it while its channel is open at
                         that rate; the n-th report of an identifier (from
                         0) carries n in its bytes, most significant first.
                         May be given more than once; not with --can
  --preset-firmware FILE the converter holds FILE at 0x8000, and the firmware
                         information that describes it
  --preset-project FILE  the converter holds FILE at 0x67800
  --preset-firmware-info START:END:SUM
                         the firmware information at 0x78100 holds these
                         figures instead
                         (what is preset counts as never written)

Faults (N counts well-formed requests of one KIND from 1; KIND is read, write
(commands 02 and 0B) or identify):
  --drop-reply KIND:N    send no reply to request N of KIND (the write itself
                         is still stored); may be given more than once
  --drop-count K         drop K replies in a row from N on, so that retries
                         fail K times (default 1; 0: every one from N on)
  --corrupt-reply KIND:N corrupt the reply: a read answers one frame whose text
                         holds the non-hexadecimal 'G'; a write acknowledges
                         "O#K." instead of "O.K."; identify answers one record
                         only; may be given more than once
  --corrupt-count K      as --drop-count, for --corrupt-reply
  --readback-flip ADDR   reads return the byte at ADDR inverted (memory keeps
                         the written value); may be given more than once
  --hangup-after N       on block request N (every read or write counts, the
                         protection read too) answer nothing, close the
                         terminal as an unplugged adapter would, and end

Output:
  --memory-out FILE      on exit, write a description of the converter (below)
  --dump-area AREA FILE  on exit, write the firmware or project area from its
                         start to its last written byte (unwritten bytes 0xFF)
  --reply-delay MS       delay of every answer (default 2)
  --quiet                log only violations, faults and the summary
  --verbose              log every frame line too
  --strict               exit with status 3 when any violation was seen
  --help                 show this text

Numbers are decimal, or hexadecimal after 0x, 0X, x, X or $.

Standard error carries one line per event:
  ADAPTER: <command line>                 an accepted adapter command
  CAN: frame <ID> not delivered: <why>    first of a run of lost frames
  CONVERTER: BOOT frame: boot-loader at 1000000 bit/s
  BOOT: identify #<n>
  BOOT: read #<n> address=0x<6 hex> count=<decimal>
  BOOT: write #<n> command=<02|0B> address=0x<6 hex> count=<decimal>
  BOOT: go-to-application: application at <rate> bit/s
  FAULT: reply to <kind> #<n> dropped | corrupted
  FAULT: line cut at block request <n>, left unanswered
  LINK: port opened | port closed | line cut
  VIOLATION: <category>: <what was wrong, with the offending text>
                                          category: line, frame, message,
                                          read or write
  SUMMARY: ...                            at the end
A line or message that breaks the form is not acted on and not answered.

The --memory-out file holds "key value" lines:
  state boot-loader|application
  application_rate <bit/s>
  boot_entries <n>
  go_to_application <n>
  identify_requests <n>
  read_requests <n>
  write_requests <n>
  protection_word 0x<8 hex>
  firmware_info_written 0|1
  firmware_start 0x<8 hex>      (bytes 0-3 at 0x78100, least significant first)
  firmware_end 0x<8 hex>        (bytes 4-7)
  firmware_byte_sum 0x<8 hex>   (bytes 8-11)
  written <area> 0x<first> 0x<last>   one per run of written bytes; area is
                                firmware, project, protection_word or firmware_info
  bus_traffic 0x<8 hex> data|remote <n>   per --bus-traffic: the frames
                                the adapter reported (bit 29 marks extended)
  violations <n>

Exit status: 0 normal end; 1 no pseudo-terminal or an output file could not
be written; 2 bad option; 3 violations seen with --strict.
)";
}

}  // namespace busflash::sim
