#pragma once
// The three rows of the automatic sequence's status panel (start, firmware,
// project), each set by a code, and the texts and colours of every code.
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/updater_failures.h"

namespace busflash {

enum class Status_Row { kInit, kFirmware, kProject };

// The rows' codes are those of the failure table, which says what a failure
// leaves in each row.
using common::updater::kInitNotFound;
using common::updater::kInitOk;
using common::updater::kInitProtection;
using common::updater::kInitWaiting;
using common::updater::kRowError;
using common::updater::kRowFileMissing;
using common::updater::kRowFirmwareProtection;
using common::updater::kRowKept;
using common::updater::kRowNotUsed;
using common::updater::kRowOk;
using common::updater::kRowProjectProtection;
using common::updater::kRowReadBackError;
using common::updater::kRowReading;
using common::updater::kRowWaiting;
using common::updater::kRowWriting;

struct Status_Rows {
  int init = kInitWaiting;
  int firmware = kRowNotUsed;
  int project = kRowNotUsed;
  bool operator==(const Status_Rows&) const = default;
};

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t kColourBlack = 0x000000;
inline constexpr std::uint32_t kColourGrey = 0x808080;
inline constexpr std::uint32_t kColourBrightGreen = 0x00FF00;
inline constexpr std::uint32_t kColourDarkGreen = 0x008000;
inline constexpr std::uint32_t kColourBlue = 0x0000FF;
inline constexpr std::uint32_t kColourRed = 0xFF0000;

struct Status_Text {
  std::string_view text;
  std::uint32_t colour;
};

// Text and colour of `code` in `row`; nothing for a code the row never gets.
std::optional<Status_Text> Row_Status(Status_Row row, int code);

// The row's text, or an empty text for a code the row never gets.
std::string_view Row_Text(Status_Row row, int code);

// The bit rate found by Enter_Boot, by index: 1 "5 Kbit/s" to 11 "1 Mbit/s";
// empty for any other index.
std::string_view Bit_Rate_Text(std::int32_t index);

}  // namespace busflash
