#pragma once
// The converter's 4096-byte configuration image: receive frame table,
// transmit frame table and parameter block, little-endian throughout. The
// converter's firmware reads it in place, so every byte position is fixed.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"
#include "common/updater_contract.h"
#include "marlith/texts/text_table.h"

namespace marlith {

inline constexpr std::size_t kBinImageSize = common::updater::kImageSize;
using Bin_Image = std::array<std::uint8_t, kBinImageSize>;

inline constexpr std::size_t kReceiveTableOffset = 0x000;
inline constexpr std::size_t kTransmitTableOffset = 0x400;
inline constexpr std::size_t kParamBlockOffset = 0x800;
inline constexpr std::size_t kFrameEntrySize = 32;
inline constexpr int kFrameEntries = 32;

// Device addresses of the two tables, written into the parameter block.
inline constexpr std::uint32_t kReceiveTableAddress = 0x67800;
inline constexpr std::uint32_t kTransmitTableAddress = 0x67C00;

// Builds the image from the saved files of a configuration. Missing files and
// values take their defaults. A file that is not well-formed XML, or a list of
// more than 32 frames, is an error naming the file.
common::Result<Bin_Image> Compile_Bin(const std::filesystem::path& file_pargen,
                                      const std::filesystem::path& file_rec,
                                      const std::filesystem::path& file_send);

// Why an update of a configuration is refused, as the index of the text that
// says so, or nullopt when it may go ahead. Without "ParGen.xml" the image
// carries the format's defaults, PROFIBUS address 0 among them, which no
// master can reach: text::kImageNeedsParameters.
std::optional<int> Update_Refusal(const std::filesystem::path& file_pargen);

// The same refusal as one line for a terminal or a log: the file that is
// missing, then the text the window shows.
std::optional<std::string> Update_Refusal_Line(const std::filesystem::path& file_pargen, const Text_Table& texts);

// The CAN bit rate in bit/s the image sets the converter to.
std::uint32_t Image_Can_Bit_Rate(const Bin_Image& image);

// Replaces the image file of the configuration folder (Image_File_In)
// atomically.
[[nodiscard]] common::Status Save_Bin(const std::filesystem::path& path_project, const Bin_Image& image);

}  // namespace marlith
