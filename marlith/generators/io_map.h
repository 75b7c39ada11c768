#pragma once
// The PROFIBUS I/O map of a configuration: where each CAN frame's data bytes
// lie in the master's inputs (the receive frames) and outputs (the transmit
// frames), read from the saved files exactly as the image compiler reads
// them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "marlith/model/byte_swap.h"

namespace marlith {

struct Map_Frame {
  int row = 0;               // from 1, in list order
  std::uint32_t cob_id = 0;  // the identifier, without the 29-bit mark
  bool extended = false;     // a 29-bit frame
  int dim = 0;
  // The frame's first and last byte in its PROFIBUS area; none for Dim 0.
  std::optional<int> first;
  std::optional<int> last;
  // As the byte swap code forms them, whether or not they lie within Dim.
  std::vector<Swap_Group> swap_groups;
};

struct Map_Area {
  int length = 0;  // bytes; the GSD file's Max_Input_Len or Max_Output_Len
  std::vector<Map_Frame> frames;
};

struct IO_Map {
  Map_Area inputs;   // the receive frames
  Map_Area outputs;  // the transmit frames
};

// Missing files give empty areas. A file that is not well-formed XML, or a
// list longer than the image's tables, is the compiler's error.
common::Result<IO_Map> Build_IO_Map(const std::filesystem::path& file_rec, const std::filesystem::path& file_send);

// "0x181" for an 11-bit frame, "0x18FF0001" for a 29-bit one.
std::string Cob_Id_Text(const Map_Frame& frame);

// The frame of `area` whose bytes hold `offset`, if any.
const Map_Frame* Frame_At(const Map_Area& area, int offset);

// The group of `frame` that CAN byte `byte` (from 1) belongs to, if any.
std::optional<Swap_Group> Group_Of(const Map_Frame& frame, int byte);

// One line per frame (direction, row, COB-ID, type, Dim, first and last
// byte, swap groups) under a heading line, then the two lengths.
std::string IO_Map_Text(const IO_Map& map);

// {"inputs": {"length": N, "frames": [...]}, "outputs": {...}} on one line.
std::string IO_Map_Json(const IO_Map& map);

}  // namespace marlith
