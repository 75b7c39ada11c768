#pragma once
// The frames of a saved list as the image compiler reads them (the stored
// reading of marlith/model/typed_frames.h), their data bytes laid one after
// another in their direction's data area. The image and the PROFIBUS I/O
// map both come from here, so the map shows what the converter will do.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/result.h"
#include "marlith/model/typed_frames.h"

namespace marlith {

struct Frame_Placement {
  Typed_Frame frame;
  std::uint32_t data_offset = 0;  // the frame's first byte in its data area
};

// The entry's COB_ID word: the identifier's 32 bits, with
// image_layout::kExtendedFrameBit set for a 29-bit frame.
std::uint32_t Cob_Id_Word(const Typed_Frame& frame);

// One direction's frames in list order and the area's length (the sum of
// their Dims).
struct Data_Area {
  std::vector<Frame_Placement> frames;
  std::uint32_t length = 0;
};

// Reads a list file and places every row of it. A missing file gives an
// empty area; more rows than the tables hold is an error naming `file`.
common::Result<Data_Area> Place_Receive_Frames(const std::filesystem::path& file);
common::Result<Data_Area> Place_Transmit_Frames(const std::filesystem::path& file);

}  // namespace marlith
