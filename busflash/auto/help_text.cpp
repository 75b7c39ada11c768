/*
 * Builds the help texts as strings from the shared tables of interface kinds, bit rates,
 * subcommands and exit codes, so a changed row shows up in the help by itself. Help_Entry does the
 * layout of the argument and exit-code lists: it sets a label in its column and wraps the text
 * beside it. The usage lines and the sentences on indexes and search order are put together
 * directly and are not wrapped here. Nothing is printed or kept between calls.
 */
#include "busflash/auto/help_text.h"

#include <vector>

#include "busflash/auto/bit_rate_memory.h"
#include "busflash/auto/cli_arguments.h"
#include "busflash/auto/exit_codes.h"
#include "busflash/boot/boot_protocol.h"
#include "busflash/slcan/slcan_commands.h"
#include "common/updater_contract.h"

namespace busflash {
namespace {

// Counted in bytes, which equals columns only while the texts are plain ASCII.
constexpr std::size_t kWidth = 80;

// The last separator replaces the comma before the final word: "a", "b", "c" with " and " give "a,
// b and c". A single word gets no separator, and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& words, std::string_view last_separator) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? last_separator : std::string_view(", ");
    text += words[i];
  }
  return text;
}

// What BAUD_INDEX means, from the bit-rate list and the rates each kind of
// interface cannot set.
std::string Bit_Rate_Index_Help() {
  const auto& choices = common::updater::kBitRateChoices;
  std::vector<std::string> listed;
  std::vector<std::string> stand_ins;
  // Entry 0 is the search, which the sentence describes by itself, so the listed rates begin at 1.
  for (std::size_t i = 1; i < choices.size(); ++i) {
    listed.emplace_back(choices[i].list_text);
    // An entry whose shown text differs from the rate it really sets is collected by its index, so
    // that the help can say so.
    if (choices[i].list_text != std::to_string(choices[i].bus_rate)) stand_ins.push_back(std::to_string(i));
  }
  std::string text = "CAN bit rate of the converter: 0 searches; 1 to " + std::to_string(choices.size() - 1) + " are " +
                     Joined(listed, ", ") + " bit/s";
  if (!stand_ins.empty()) {
    // One rate is named for all collected indexes, that of entry 1. The sentence holds only while
    // each of those entries uses this same rate.
    text += " (" + Joined(stand_ins, " and ") + " use " + std::to_string(choices[1].bus_rate) + ")";
  }
  text += "; not a number: one try at " + std::to_string(common::updater::kOtherIndexBitRate) + ".";
  std::vector<std::string> missing_rates;
  std::vector<std::string> missing_indexes;
  for (std::int32_t i = kFirstSearchIndex; i <= kLastSearchIndex; ++i) {
    // An index whose rate has no slcan code is noted. Rate and index are added together, so both
    // lists stay in the same order and can be read side by side.
    if (!Slcan_Rate_Code(Bit_Rate_Of_Index(i))) {
      missing_rates.push_back(std::to_string(Bit_Rate_Of_Index(i)));
      missing_indexes.push_back(std::to_string(i));
    }
  }
  if (!missing_rates.empty()) {
    text += " " + std::string(common::updater::Interface_Info(common::updater::Interface_Kind::kSlcan).name) +
            " has no " + Joined(missing_rates, " and ") + ": index " + Joined(missing_indexes, " and ") +
            " is refused there, and a search passes it over";
  }
  return text;
}

}  // namespace

std::string Help_Entry(std::string_view label, std::size_t indent, std::size_t label_width, std::string_view text) {
  // The column where the text starts on each line: indent 2 and width 15 give 17, so after "PORT",
  // which ends at 6, eleven spaces follow.
  const std::size_t column = indent + label_width;
  std::string out(indent, ' ');
  out += label;
  std::size_t line_length = out.size();
  // A label that exactly fills its column also breaks the line, since no space would be left
  // before the text. An empty label is only the indent and stays on the line.
  if (!label.empty() && line_length >= column) {
    // A label longer than its column gets a line of its own.
    out += '\n';
    line_length = 0;
  }
  bool line_empty = true;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    const std::string_view word =
        text.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
    at = space == std::string_view::npos ? text.size() : space + 1;
    // Consecutive spaces produce empty words; skipping them leaves one space between words in the
    // output.
    if (word.empty()) continue;
    // The 1 is the space before the word, so a line may be exactly 80 long. The first word on a
    // line is placed without this test: a word too long for the line runs over the edge instead of
    // being split or breaking lines forever.
    if (!line_empty && line_length + 1 + word.size() > kWidth) {
      out += '\n';
      line_length = 0;
      line_empty = true;
    }
    if (line_empty) {
      // The subtraction is unsigned but cannot wrap: on an empty line the length is 0, the bare
      // indent, or that of a label shorter than the column.
      out += std::string(column - line_length, ' ');
      line_length = column;
    } else {
      out += ' ';
      ++line_length;
    }
    out += word;
    line_length += word.size();
    line_empty = false;
  }
  // An empty text skips the loop, so only the label and the newline come out, without padding.
  return out + '\n';
}

std::string Arguments_Help() {
  std::string help = Help_Entry("PORT", 2, 15, "the CAN interface:");
  for (const common::updater::Interface_Kind_Info& kind : common::updater::kInterfaceKinds) {
    std::string text(kind.help);
    // A default rate of 0 marks a kind that has no serial speed to set, so none is mentioned.
    if (kind.default_serial_rate != 0) text += " (default " + std::to_string(kind.default_serial_rate) + ")";
    // Indent 19 and width 20 start the text at column 39, which leaves 41 characters a line for
    // it.
    help += Help_Entry(kind.form, 19, 20, text);
  }
  help += Help_Entry("BAUD_INDEX", 2, 15, Bit_Rate_Index_Help());
  help += Help_Entry("C1 C2 C3 C4", 2, 15,
                     std::string(common::updater::kFirmwareWrite) + ": write the firmware; " +
                         std::string(common::updater::kFirmwareReadBack) + ": read it back and compare; " +
                         std::string(common::updater::kProjectWrite) + ": write the project; " +
                         std::string(common::updater::kProjectReadBack) + ": read it back and compare; " +
                         "anything else (" + std::string(common::updater::kNotRequested) +
                         ") skips the step; case does not matter");
  help += Help_Entry("FIRMWARE_FILE", 2, 15, "firmware image file");
  help +=
      Help_Entry("PROJECT_FILE", 2, 15,
                 "configuration image (" + std::string(common::updater::kImageRelativePath) + " of a configuration)");
  return help;
}

std::string Cli_Usage() {
  const std::string program(common::updater::kCliProgram);
  std::string usage = "Usage: " + program + " [OPTIONS] PORT BAUD_INDEX C1 C2 C3 C4 FIRMWARE_FILE PROJECT_FILE\n";
  // As wide as "Usage: ", so the program name lines up on each usage line.
  const std::string indent(std::string_view("Usage: ").size(), ' ');
  for (const Subcommand& subcommand : kSubcommands) {
    usage += indent + program + " [OPTIONS] " + std::string(subcommand.name) + " PORT INDEX" +
             (subcommand.takes_file ? " FILE" : "") +
             (subcommand.options.empty() ? "" : " " + std::string(subcommand.options)) + "\n";
  }
  return usage + indent + program + " --list-ports\n";
}

std::string Single_Index_Help() {
  // The upper limit comes from the table: with 12 entries, the last index is 11.
  return "INDEX a BAUD_INDEX from " + std::to_string(common::updater::kSearchIndex) + " (search) to " +
         std::to_string(common::updater::kBitRateChoices.size() - 1);
}

std::string Search_Order_Help() {
  return "A search (index " + std::to_string(common::updater::kSearchIndex) +
         ") tries first the bit rate last found on the same port (kept in $XDG_STATE_HOME/" +
         std::string(common::updater::kProgram) + "/" + std::string(kBitRateMemoryName) +
         ", default ~/.local/state), then the configuration's bit rate when $" +
         std::string(common::updater::kConfiguredBitRateVariable) + " gives it in bit/s, then the usual order from " +
         std::to_string(Bit_Rate_Of_Index(kFirstSearchIndex)) + " bit/s up, no rate twice.";
}

std::string Exit_Codes_Help() {
  std::string help = "Exit codes:\n";
  for (const Exit_Code_Meaning& meaning : kExitCodeMeanings) {
    // The meanings start at column 7, after the indent of 2 and the code padded to 5.
    help += Help_Entry(std::to_string(meaning.code), 2, 5, meaning.meaning);
  }
  return help;
}

}  // namespace busflash
