/*
 * Works out where each CAN frame's bytes lie in the PROFIBUS inputs and outputs and shows the
 * result as a text table or as JSON. Build_IO_Map takes the placed frames of both lists and turns
 * each into a Map_Frame with its row, identifier, byte range and swap groups. The two writers and
 * the two lookups then work on that map alone and read no files.
 */
#include "marlith/generators/io_map.h"

#include "marlith/generators/bin_image_layout.h"
#include "marlith/generators/frame_placement.h"

namespace marlith {

namespace {

Map_Area Area_Of(const Data_Area& placed) {
  Map_Area area;
  area.length = static_cast<int>(placed.length);
  int row = 0;
  for (const Frame_Placement& frame : placed.frames) {
    Map_Frame mapped;
    mapped.row = ++row;
    // Goes through the image's own COB_ID word instead of reading the frame's fields directly. An
    // identifier whose own bits already hold the 29-bit mark therefore shows as a 29-bit frame,
    // just as in the image.
    const std::uint32_t word = Cob_Id_Word(frame.frame);
    mapped.cob_id = word & image_layout::kIdentifierBits;
    mapped.extended = (word & image_layout::kExtendedFrameBit) != 0;
    mapped.dim = frame.frame.dim;
    // Dim 4 at offset 8 gives bytes 8 to 11. With Dim 0 the last byte would come before the first,
    // so both are left unset, and Frame_At relies on their being set together.
    if (mapped.dim > 0) {
      mapped.first = static_cast<int>(frame.data_offset);
      mapped.last = static_cast<int>(frame.data_offset) + mapped.dim - 1;
    }
    mapped.swap_groups = Swap_Groups(frame.frame.swap);
    area.frames.push_back(std::move(mapped));
  }
  return area;
}

std::string Offset_Text(const std::optional<int>& offset) { return offset ? std::to_string(*offset) : "-"; }

std::string Groups_Text(const std::vector<Swap_Group>& groups) {
  if (groups.empty()) return "-";
  std::string text;
  for (const Swap_Group& group : groups) {
    if (!text.empty()) text += ' ';
    text += std::to_string(group.first) + "-" + std::to_string(group.last);
  }
  return text;
}

// A text wider than its column is kept whole and pushes the rest of the line to the right.
std::string Padded(std::string text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
}

void Append_Lines(std::string& out, const char* direction, const Map_Area& area) {
  for (const Map_Frame& frame : area.frames) {
    // The widths must match the heading line in IO_Map_Text, with two blanks between columns.
    out += Padded(direction, 9, false) + "  " + Padded(std::to_string(frame.row), 3, true) + "  " +
           Padded(Cob_Id_Text(frame), 10, false) + "  " + (frame.extended ? "29-bit" : "11-bit") + "  " +
           Padded(std::to_string(frame.dim), 3, true) + "  " + Padded(Offset_Text(frame.first), 5, true) + "  " +
           Padded(Offset_Text(frame.last), 4, true) + "  " + Groups_Text(frame.swap_groups) + "\n";
  }
}

std::string Json_Offset(const std::optional<int>& offset) { return offset ? std::to_string(*offset) : "null"; }

std::string Json_Area(const Map_Area& area) {
  // Only numbers, true, false and null go in as values, so nothing needs escaping.
  std::string out = "{\"length\": " + std::to_string(area.length) + ", \"frames\": [";
  for (std::size_t i = 0; i < area.frames.size(); ++i) {
    const Map_Frame& frame = area.frames[i];
    if (i > 0) out += ", ";
    out += "{\"row\": " + std::to_string(frame.row) + ", \"cob_id\": " + std::to_string(frame.cob_id) +
           ", \"extended\": " + (frame.extended ? "true" : "false") + ", \"dim\": " + std::to_string(frame.dim) +
           ", \"first\": " + Json_Offset(frame.first) + ", \"last\": " + Json_Offset(frame.last) +
           ", \"swap_groups\": [";
    for (std::size_t g = 0; g < frame.swap_groups.size(); ++g) {
      if (g > 0) out += ", ";
      out += "[" + std::to_string(frame.swap_groups[g].first) + ", " + std::to_string(frame.swap_groups[g].last) + "]";
    }
    out += "]}";
  }
  return out + "]}";
}

}  // namespace

common::Result<IO_Map> Build_IO_Map(const std::filesystem::path& file_rec, const std::filesystem::path& file_send) {
  const common::Result<Data_Area> inputs = Place_Receive_Frames(file_rec);
  if (!inputs) return inputs.error();
  const common::Result<Data_Area> outputs = Place_Transmit_Frames(file_send);
  if (!outputs) return outputs.error();
  return IO_Map{Area_Of(*inputs), Area_Of(*outputs)};
}

std::string Cob_Id_Text(const Map_Frame& frame) { return Cob_Id_Text(frame.cob_id, frame.extended); }

// The result points into `area` and holds only as long as its frame list is neither changed nor
// destroyed. Offsets below 0 or past the last frame give nullptr.
const Map_Frame* Frame_At(const Map_Area& area, int offset) {
  for (const Map_Frame& frame : area.frames) {
    // Frames with Dim 0 have no first byte and are passed over. The ranges do not overlap, so at
    // most one frame fits.
    if (frame.first && offset >= *frame.first && offset <= *frame.last) return &frame;
  }
  return nullptr;
}

std::optional<Swap_Group> Group_Of(const Map_Frame& frame, int byte) {
  for (const Swap_Group& group : frame.swap_groups) {
    if (byte >= group.first && byte <= group.last) return group;
  }
  return std::nullopt;
}

std::string IO_Map_Text(const IO_Map& map) {
  std::string out = "direction  row  COB-ID      type    Dim  first  last  swap groups\n";
  Append_Lines(out, "input", map.inputs);
  Append_Lines(out, "output", map.outputs);
  out += "input length: " + std::to_string(map.inputs.length) + " bytes\n";
  out += "output length: " + std::to_string(map.outputs.length) + " bytes\n";
  return out;
}

std::string IO_Map_Json(const IO_Map& map) {
  return "{\"inputs\": " + Json_Area(map.inputs) + ", \"outputs\": " + Json_Area(map.outputs) + "}\n";
}

}  // namespace marlith
