/*
 * Lays the frames of a saved list end to end in their direction's data area. The rows read from a
 * file become stored frames, and each frame's offset is the sum of the Dims before it. Both
 * directions share one template and differ only in row type and reader.
 */
#include "marlith/generators/frame_placement.h"

#include <string>

#include "marlith/generators/bin_image_layout.h"

namespace marlith {

namespace {

using namespace image_layout;

template <typename Frame>
common::Result<Data_Area> Place(const std::filesystem::path& file, const common::Result<std::vector<Frame>>& rows) {
  if (!rows) return rows.error();
  if (rows->size() > static_cast<std::size_t>(kFrameEntries)) {
    return common::Error{"\"" + file.string() + "\" holds " + std::to_string(rows->size()) +
                         " frames; the configuration image has room for " + std::to_string(kFrameEntries)};
  }
  Data_Area area;
  for (const Stored_Frame& stored : Read_Stored_Frames(std::span<const Frame>(*rows))) {
    // The offset is taken before the length grows: Dims 8, 4 and 2 give offsets 0, 8 and 12 and a
    // length of 14. A Dim of 0 takes no room, so the next frame starts at the same offset.
    area.frames.push_back(Frame_Placement{stored.frame, area.length});
    area.length += stored.frame.dim;
  }
  return area;
}

}  // namespace

std::uint32_t Cob_Id_Word(const Typed_Frame& frame) {
  return frame.identifier | (frame.extended ? kExtendedFrameBit : 0u);
}

common::Result<Data_Area> Place_Receive_Frames(const std::filesystem::path& file) {
  return Place(file, Read_Receive_Frame_Rows(file));
}

common::Result<Data_Area> Place_Transmit_Frames(const std::filesystem::path& file) {
  return Place(file, Read_Transmit_Frame_Rows(file));
}

}  // namespace marlith
