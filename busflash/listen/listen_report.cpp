/*
 * Turns a listening result into text, as an aligned table or as a JSON object. Both walk the
 * tally's entries in the order it gives them and share the helpers for decimals, seconds and data
 * bytes, so the two differ in layout and in how they write identifiers, not in the values.
 */
#include "busflash/listen/listen_report.h"

#include <cstdio>

#include "busflash/auto/cli_arguments.h"
#include "busflash/channel/hex_text.h"
#include "common/updater_contract.h"

namespace busflash {
namespace {

// `value` with one decimal: 100.0, 99.8.
std::string One_Decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Seconds as given (5), or to a tenth when a stop cut them (2.3).
std::string Seconds_Text(std::chrono::microseconds duration) {
  std::string text = One_Decimal(std::chrono::duration<double>(duration).count());
  // 5 s becomes 5 and 2.3 s stays 2.3; a listening of 40 ms rounds to 0.0 and reads 0.
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

// As the slcan wire and the configurator's frame lists write identifiers:
// 3 digits standard, 8 extended.
std::string Identifier_Text(const Tally_Entry& entry) { return Hex_Text(entry.id, entry.extended ? 8 : 3); }

// Only the first `length` bytes count, and never more than the array holds. Three bytes give "AA
// BB CD" with a space as separator and "AABBCD" with an empty one; a remote frame gives an empty
// text.
std::string Data_Text(const Tally_Entry& entry, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < entry.length && i < entry.data.size() && !entry.remote; ++i) {
    if (i > 0) text += separator;
    text += Hex_Text(entry.data[i], 2);
  }
  return text;
}

// `right` puts the fill in front, which aligns numbers at their last digit. A text wider than its
// column is kept whole and pushes the rest of the line along.
std::string Padded(std::string text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
}

}  // namespace

std::string Listen_Table(const Listen_Result& result) {
  const std::string where =
      "at " + std::to_string(result.bit_rate) + " bit/s in " + Seconds_Text(result.listened) + " s";
  const std::vector<Tally_Entry> entries = result.tally.Entries();
  if (entries.empty()) {
    return "Nothing was heard " + where + ": no other node sends, or the bus runs at another bit rate.\n";
  }
  std::string table = "Heard " + where + ": " + std::to_string(result.tally.Frame_Count()) + " frames of " +
                      std::to_string(entries.size()) + (entries.size() == 1 ? " identifier" : " identifiers") + "\n";
  // The heading's columns are 10, 6, 5, 10 and 11 characters wide, then two spaces before the
  // data. The widths in the loop have to change together with it.
  table += "ID        Format  DLC     Count  Period ms  Last data\n";
  for (const Tally_Entry& entry : entries) {
    table += Padded(Identifier_Text(entry), 10, false) + (entry.extended ? "29-bit" : "11-bit") +
             Padded(std::to_string(entry.length), 5, true) + Padded(std::to_string(entry.count), 10, true) +
             Padded(entry.period_ms ? One_Decimal(*entry.period_ms) : "-", 11, true) + "  " +
             (entry.remote ? "remote frame" : Data_Text(entry, " ")) + "\n";
  }
  return table;
}

std::string Listen_Json(const Listen_Result& result) {
  std::string json = "{\"bit_rate\":" + std::to_string(result.bit_rate) +
                     ",\"seconds\":" + Seconds_Text(result.listened) + ",\"frames\":[";
  // Empty before the first entry and a comma from then on, so no comma trails the last one and an
  // empty tally gives [].
  const char* separator = "";
  for (const Tally_Entry& entry : result.tally.Entries()) {
    json += separator;
    separator = ",";
    // The identifier is a decimal number here, not the table's hex text: 0x123 is written as 291.
    // The data holds hex digits only, so the string needs no escaping. "remote" appears only when
    // true, and a reader has to take its absence as false.
    json += "{\"id\":" + std::to_string(entry.id) + ",\"extended\":" + (entry.extended ? "true" : "false") +
            ",\"dlc\":" + std::to_string(entry.length) + ",\"count\":" + std::to_string(entry.count) +
            ",\"period_ms\":" + (entry.period_ms ? One_Decimal(*entry.period_ms) : "null") + ",\"data\":\"" +
            Data_Text(entry, "") + "\"" + (entry.remote ? ",\"remote\":true" : "") + "}";
  }
  return json + "]}\n";
}

std::string Listen_Help() {
  // The limits come from the same constants the program uses, so the range of INDEX follows the
  // table of bit rates when that grows.
  return "listen hears the bus at the bit rate of INDEX (1 to " +
         std::to_string(common::updater::kBitRateChoices.size() - 1) + ", no search) for --seconds S (1 to " +
         std::to_string(kMaxListenSeconds) + ", default " + std::to_string(kDefaultListenSeconds) +
         ") and sends nothing: an slcan adapter is opened listen-only, a SocketCAN interface is only read; the "
         "USB-CAN adapter cannot listen. It prints per identifier its format, length, count, mean period and last "
         "data, or with --json one object. Ctrl-C ends it early and still prints what was heard (exit 0). A remote "
         "frame is an entry of its own.";
}

}  // namespace busflash
