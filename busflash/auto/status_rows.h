#pragma once
// The three rows of the automatic sequence's status panel (start, firmware,
// project), each set by a code, and the texts and colours of every code.
#include <cstdint>
#include <optional>
#include <string_view>

namespace busflash {

enum class Status_Row { kInit, kFirmware, kProject };

// Row codes the sequence gives; not every code is valid for every row.
inline constexpr int kCodeWaiting = 0;       // init "Waiting...", others "Not Used"
inline constexpr int kCodeReady = 1;         // init "OK", others "Waiting..."
inline constexpr int kCodeDone = 2;          // init "Device Not Found", others "OK"
inline constexpr int kCodeWriting = 3;       // init "PROTECTION", others "Write in Progress..."
inline constexpr int kCodeReading = 4;
inline constexpr int kCodeError = 5;
inline constexpr int kCodeReadBackError = 6;
inline constexpr int kCodeFileMissing = 7;
inline constexpr int kCodeFirmwareProtection = 8;
inline constexpr int kCodeProjectProtection = 9;

struct Status_Rows {
  int init = kCodeWaiting;
  int firmware = kCodeWaiting;
  int project = kCodeWaiting;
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
