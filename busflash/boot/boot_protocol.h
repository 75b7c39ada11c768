#pragma once
// The converter boot-loader's protocol: identifiers, memory map, request
// messages and how message text travels in CAN frames.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "busflash/channel/can_frame.h"

namespace busflash {

// Three preamble frames of zeros precede the BOOT frame.
inline constexpr std::uint32_t kPreambleIdentifier = 0x2FFFFFFF;
// The BOOT frame, and every frame the boot-loader sends back.
inline constexpr std::uint32_t kBootIdentifier = 0x220559FF;
// Data frame k of a request is kDataIdentifier + 8 * k.
inline constexpr std::uint32_t kDataIdentifier = 0x22055000;
inline constexpr std::uint32_t kEndIdentifier = 0x220559FE;
inline constexpr Frame_Data kBootFrameData = {'B', 'O', 'O', 'T', 'B', 'O', 'O', 'T'};
// The boot-loader's own CAN bit rate.
inline constexpr std::uint32_t kBootLoaderBitRate = 1000000;

inline constexpr std::uint8_t kIdentifyCommand = 0x50;
inline constexpr std::uint8_t kGoToApplicationCommand = 0x41;
inline constexpr std::uint8_t kReadCommand = 0x03;
// Writes into the firmware or project area.
inline constexpr std::uint8_t kAreaWriteCommand = 0x02;
// Writes the protection word or the firmware information.
inline constexpr std::uint8_t kWordWriteCommand = 0x0B;

inline constexpr std::uint32_t kFirmwareAddress = 0x8000;
inline constexpr std::uint32_t kProjectAddress = 0x67800;
inline constexpr std::uint32_t kProtectionAddress = 0x78000;
inline constexpr std::uint32_t kFirmwareInfoAddress = 0x78100;
// No block of a file write may reach past these: the firmware area ends
// where the project begins, the project area where the protection word is.
inline constexpr std::uint32_t kFirmwareAreaEnd = kProjectAddress;
inline constexpr std::uint32_t kProjectAreaEnd = kProtectionAddress;
inline constexpr std::uint32_t kBlockSize = 64;
// The firmware information: start, end and byte sum of the firmware.
inline constexpr std::uint32_t kFirmwareInfoSize = 12;

// The two areas that take files.
enum class Area { kFirmware = 0, kProject = 1 };
std::uint32_t Area_Address(Area area);
// One past the area's last byte.
std::uint32_t Area_End(Area area);
// The longest file the area takes: a file is written in blocks from the
// area's start while the block address is not above start + size, and the
// last of them must still end inside the area.
std::uint32_t Largest_File(Area area);
// "firmware" or "project".
const char* Area_Name(Area area);
// An address of the converter's memory as messages show it: "0x08040".
std::string Hex_Address(std::uint32_t address);

// Room of Message_Text; a request never needs all of it.
inline constexpr std::size_t kMessageCapacity = 321;

// CAN bit rate of a selection index (window list or command line): 0 and
// 1 to 11 as the updater's bit-rate list says, 250000 for any other.
std::uint32_t Bit_Rate_Of_Index(std::int32_t index);
// First and last index that a search tries.
inline constexpr std::int32_t kFirstSearchIndex = 3;
inline constexpr std::int32_t kLastSearchIndex = 11;
// The index a search tries `bit_rate` at; nothing for a rate it never tries.
std::optional<std::int32_t> Search_Index_Of(std::uint32_t bit_rate);

// Request messages start with the header byte, always 0 ("00").
// Header, the address in 6 digits, "03", the count in 4 digits.
std::string Read_Request(std::uint32_t header, std::uint32_t address, std::uint32_t count);
// Header, address, command, count, the data bytes, their exclusive or.
std::string Write_Request(std::uint32_t header, std::uint32_t address, std::uint8_t command,
                          std::span<const std::uint8_t> data);
// Address and count 0: identify (0x50) and go-to-application (0x41).
std::string Command_Request(std::uint32_t header, std::uint8_t command);

// 8 characters of message text t0..t7 travel as t3 t2 t1 t0 t7 t6 t5 t4.
Frame_Data Frame_Data_Of_Text(std::string_view text);
std::string Frame_Text_Of_Data(const Frame_Data& data);
// The end frame's text: n in three decimal digits, then "00000".
std::string End_Frame_Text(int message_length);

// The identify check on the settled answer: the converter answered when the
// second frame of the answer comes from the boot-loader's identifier.
bool Converter_Answered(const std::vector<Can_Frame>& answer);

}  // namespace busflash
