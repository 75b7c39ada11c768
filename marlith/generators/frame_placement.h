#pragma once
// How the image compiler reads a frame row into the table entry fields both
// directions share, and lays the frames' data bytes one after another in
// their direction's data area. The image and the PROFIBUS I/O map both come
// from here, so the map shows what the converter will do.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "marlith/model/frame_lists.h"

namespace marlith {

struct Frame_Placement {
  std::uint32_t cob_id = 0;  // the entry's COB_ID word, image_layout::kExtendedFrameBit included
  std::uint8_t dim = 0;
  std::uint8_t swap = 0;
  std::uint32_t data_offset = 0;  // the frame's first byte in its data area
};

// A number attribute as the compiler reads it: the integer rule in 64 bits,
// the low 32 bits kept; nothing when the text breaks the rule.
std::optional<std::uint32_t> Attribute_Low_32(std::string_view text);

// An identifier as a row's COBID text, the way an image gives it back:
// "0x181" for an 11-bit frame, "0x18FF0001" for a 29-bit one.
std::string Cob_Id_Text(std::uint32_t identifier, bool extended);

// One direction's frames in list order and the area's length (the sum of
// their Dims).
struct Data_Area {
  std::vector<Frame_Placement> frames;
  std::uint32_t length = 0;
};

// The rows of a list file as the compiler places them: COBID through the
// integer rule in 64 bits, low 32 bits kept, bit 31 set when CAN_Type
// (trimmed) is exactly the 29-bit text; Dim and SWAP in 32 bits, low 8 bits
// kept, a Dim that is no integer counting as 8 and a SWAP as 0. More rows
// than the tables hold is an error naming `file`.
common::Result<Data_Area> Place_Frames(const std::filesystem::path& file, const std::vector<Receive_Frame>& rows);
common::Result<Data_Area> Place_Frames(const std::filesystem::path& file, const std::vector<Transmit_Frame>& rows);

// Reads a list file and places its rows.
common::Result<Data_Area> Place_Receive_Frames(const std::filesystem::path& file);
common::Result<Data_Area> Place_Transmit_Frames(const std::filesystem::path& file);

}  // namespace marlith
