/*
 * Turns a row's code into the text and colour to show. One table serves the three rows: the code
 * picks the line and the row picks the column, with an empty text turned into no result. Bit-rate
 * texts come from the shared table of choices instead.
 */
#include "busflash/auto/status_rows.h"

#include <array>

#include "common/updater_contract.h"

namespace busflash {
namespace {

// One line per code: init, firmware, project. An empty text marks a code
// that the sequence never gives to that row.
struct Code_Texts {
  Status_Text init;
  Status_Text firmware;
  Status_Text project;
};

// The colour is never shown, because Row_Status tests the text first.
constexpr Status_Text kNone{"", kColourBlack};

// A line's position is its code, so lines must not be reordered or removed. Code 2, for example,
// is "Device Not Found" for init but "OK" for the other rows.
constexpr std::array<Code_Texts, 10> kStatusTable = {{
    {{"Waiting...", kColourBlack}, {"Not Used", kColourGrey}, {"Not Used", kColourGrey}},
    {{"OK", kColourBrightGreen}, {"Waiting...", kColourBlack}, {"Waiting...", kColourBlack}},
    {{"Device Not Found", kColourRed}, {"OK", kColourBrightGreen}, {"OK", kColourBrightGreen}},
    {{"PROTECTION", kColourRed}, {"Write in Progress...", kColourDarkGreen}, {"Write in Progress...", kColourDarkGreen}},
    {kNone, {"Read in Progress...", kColourBlue}, {"Read in Progress...", kColourBlue}},
    {kNone, {"Error", kColourRed}, {"Error", kColourRed}},
    {kNone, {"Error After Read", kColourRed}, {"Error After Read", kColourRed}},
    {kNone, {"File Firmware not found", kColourRed}, {"File Project not found", kColourRed}},
    {kNone, {"PROTECTION", kColourRed}, kNone},
    {kNone, kNone, {"PROTECTION", kColourRed}},
}};

}  // namespace

std::optional<Status_Text> Row_Status(Status_Row row, int code) {
  // Tested while still signed: -1 and 10 both give nothing.
  if (code < 0 || code >= static_cast<int>(kStatusTable.size())) return std::nullopt;
  const Code_Texts& texts = kStatusTable[static_cast<std::size_t>(code)];
  const Status_Text& text = row == Status_Row::kInit       ? texts.init
                            : row == Status_Row::kFirmware ? texts.firmware
                                                           : texts.project;
  if (text.text.empty()) return std::nullopt;
  return text;
}

std::string_view Row_Text(Status_Row row, int code) {
  const std::optional<Status_Text> status = Row_Status(row, code);
  // The view points at the table's literals, so it outlives the local optional.
  return status ? status->text : std::string_view();
}

std::string_view Bit_Rate_Text(std::int32_t index) {
  const auto& choices = common::updater::kBitRateChoices;
  // Index 0 is refused although the table has that entry, since it asks for a search and names no
  // found rate.
  if (index < 1 || index >= static_cast<std::int32_t>(choices.size())) return {};
  return choices[static_cast<std::size_t>(index)].found_text;
}

}  // namespace busflash
