#include "marlith/generators/frame_placement.h"

#include <cstdio>
#include <optional>
#include <string>

#include "common/text_to_int.h"
#include "marlith/generators/bin_image_layout.h"
#include "marlith/model/trim.h"

namespace marlith {

namespace {

using namespace image_layout;

std::optional<std::uint8_t> Low_8(std::string_view text) {
  const auto value = common::Parse_Int32(text);
  if (!value) return std::nullopt;
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(*value));
}

template <typename Frame>
common::Result<Data_Area> Place(const std::filesystem::path& file, const std::vector<Frame>& rows) {
  if (rows.size() > static_cast<std::size_t>(kFrameEntries)) {
    return common::Error{"\"" + file.string() + "\" holds " + std::to_string(rows.size()) +
                         " frames; the configuration image has room for " + std::to_string(kFrameEntries)};
  }
  Data_Area area;
  for (const Frame& frame : rows) {
    Frame_Placement placed;
    placed.cob_id = Attribute_Low_32(frame.COBID).value_or(0);
    if (Trim_Blanks(frame.CAN_Type) == kCanType29) placed.cob_id |= kExtendedFrameBit;
    placed.dim = Low_8(frame.Dim).value_or(kDimWhenUnreadable);
    placed.swap = Low_8(frame.SWAP).value_or(0);
    placed.data_offset = area.length;
    area.length += placed.dim;
    area.frames.push_back(placed);
  }
  return area;
}

template <typename Frame>
common::Result<Data_Area> Read_And_Place(const std::filesystem::path& file,
                                         const common::Result<std::vector<Frame>>& rows) {
  if (!rows) return rows.error();
  return Place(file, *rows);
}

}  // namespace

std::optional<std::uint32_t> Attribute_Low_32(std::string_view text) {
  const auto value = common::Parse_Int64(text);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(*value));
}

std::string Cob_Id_Text(std::uint32_t identifier, bool extended) {
  char text[16];
  std::snprintf(text, sizeof text, extended ? "0x%08X" : "0x%03X", static_cast<unsigned>(identifier));
  return text;
}

common::Result<Data_Area> Place_Frames(const std::filesystem::path& file, const std::vector<Receive_Frame>& rows) {
  return Place(file, rows);
}

common::Result<Data_Area> Place_Frames(const std::filesystem::path& file, const std::vector<Transmit_Frame>& rows) {
  return Place(file, rows);
}

common::Result<Data_Area> Place_Receive_Frames(const std::filesystem::path& file) {
  return Read_And_Place(file, Read_Receive_Frame_Rows(file));
}

common::Result<Data_Area> Place_Transmit_Frames(const std::filesystem::path& file) {
  return Read_And_Place(file, Read_Transmit_Frame_Rows(file));
}

}  // namespace marlith
