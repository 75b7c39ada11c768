/*
 * Compiles a configuration's parameter file and two frame lists into the fixed-size image, and
 * saves that image. Compile_Bin starts from defaults and empty entries, overlays the parameters,
 * then each frame table with its count and data length, and adds the checksum last. The first file
 * that cannot be used ends the compilation with its error, so no partial image is returned. The
 * update refusal is a separate question: Compile_Bin itself accepts a missing parameter file.
 */
#include "marlith/generators/bin_image.h"

#include <string>
#include <string_view>
#include <vector>

#include "common/atomic_file.h"
#include "common/text_to_int.h"
#include "marlith/generators/bin_image_layout.h"
#include "marlith/generators/frame_placement.h"
#include "marlith/model/communication_parameters.h"
#include "marlith/model/frame_lists.h"
#include "marlith/model/trim.h"
#include "marlith/texts/file_names.h"
#include "marlith/texts/text_ids.h"
#include "marlith/workspace/workspace_state.h"

namespace marlith {

namespace {

using namespace image_layout;

void Reset_Entry(Bin_Image& image, std::size_t entry) {
  for (std::size_t i = 0; i < kFrameEntrySize; ++i) image[entry + i] = Empty_Entry_Byte(i);
}

// Fills one frame table; fails when the list does not fit its 32 entries.
// Both directions' fields go in: the other direction's are 0 in a typed
// frame, as the format wants them.
common::Status Load_Frame_Table(Bin_Image& image, const common::Result<Data_Area>& area, bool transmit,
                                std::size_t table_offset, std::size_t count_field, std::size_t length_field) {
  // An error in reading or placing the list arrives inside `area` and is passed on. The loop below
  // relies on at most 32 frames: a 33rd receive entry would start at 0x400, the first byte of the
  // transmit table.
  if (!area) return area.error();
  for (std::size_t n = 0; n < area->frames.size(); ++n) {
    const std::size_t entry = table_offset + n * kFrameEntrySize;
    const Frame_Placement& placed = area->frames[n];
    const Typed_Frame& frame = placed.frame;
    Put_U32(image, entry + kEntryCobId, Cob_Id_Word(frame));
    image[entry + kEntryDim] = frame.dim;
    image[entry + kEntrySwap] = frame.swap;
    // The reserved words behind the offset are not written here; they keep the 0xFF bytes from
    // Reset_Entry.
    Put_U16(image, entry + kEntryDataOffset, static_cast<std::uint16_t>(placed.data_offset));
    Put_U32(image, entry + kEntryTimeOut, frame.time_out);
    Put_U32(image, entry + kEntryTime, frame.time);
    // A receive entry keeps the flags byte 0 from Reset_Entry, which the decoder insists on. A
    // transmit frame sent on change but not on timer gets 0x01 | 0x02 = 0x03.
    if (transmit) {
      image[entry + kEntryFlags] = static_cast<std::uint8_t>(kFlagAlways | (frame.on_change ? kFlagOnChange : 0) |
                                                             (frame.on_timer ? kFlagOnTimer : 0));
    }
  }
  Put_Param(image, count_field, static_cast<std::uint32_t>(area->frames.size()));
  Put_Param(image, length_field, area->length);
  return common::Status::Ok();
}

}  // namespace

common::Result<Bin_Image> Compile_Bin(const std::filesystem::path& file_pargen,
                                      const std::filesystem::path& file_rec,
                                      const std::filesystem::path& file_send) {
  Bin_Image image{};
  Put_Param(image, kCanBitRate, kDefaultBitRate);
  for (const auto& [field, value] : kFixedWords) Put_Param(image, field, value);
  // The tables lie back to back, so one loop covers both: 64 entries of 32 bytes fill 0x000 to
  // 0x7FF, right up to the parameter block.
  for (int i = 0; i < 2 * kFrameEntries; ++i) Reset_Entry(image, static_cast<std::size_t>(i) * kFrameEntrySize);

  const auto params = Read_Communication_Parameters_File(file_pargen);
  if (!params) return params.error();
  // A missing parameter file is not an error: the bit rate stays 125000, the address and the
  // mapping flag stay 0. The fallback address 10 below applies only when the file exists but its
  // address text is not a number.
  if (params->has_value()) {
    const Communication_Parameters& values = **params;
    Put_Param(image, kCanBitRate, Can_Bit_Rate(values.CAN_BAUDRATE));
    Put_Param(image, kProfibusAddress,
              static_cast<std::uint32_t>(common::Text_To_Int(values.PROFIBUS_ID_Device, 10)));
    Put_Param(image, kGsdFromCanMapping, values.PROFIBUS_GDS_CAN_Mapping ? 1 : 0);
  }
  if (auto status = Load_Frame_Table(image, Place_Receive_Frames(file_rec), false, kReceiveTableOffset,
                                     kReceiveFrameCount, kReceiveDataLength);
      !status) {
    return status.error();
  }
  if (auto status = Load_Frame_Table(image, Place_Transmit_Frames(file_send), true, kTransmitTableOffset,
                                     kTransmitFrameCount, kTransmitDataLength);
      !status) {
    return status.error();
  }

  // Must stay the last write to the parameter block, since the sum covers every byte of the block
  // before the checksum word.
  Put_Param(image, kChecksum, Param_Checksum(image));
  static_assert(kParamBlockOffset + kParamBlockSize == kBinImageSize);
  return image;
}

// Only the file's existence is tested; a file that exists but cannot be parsed is reported by
// Compile_Bin instead.
std::optional<int> Update_Refusal(const std::filesystem::path& file_pargen) {
  if (!File_Exists(file_pargen)) return text::kImageNeedsParameters;
  return std::nullopt;
}

std::optional<std::string> Update_Refusal_Line(const std::filesystem::path& file_pargen, const Text_Table& texts) {
  const std::optional<int> refused = Update_Refusal(file_pargen);
  if (!refused) return std::nullopt;
  return "\"" + file_pargen.string() +
         "\" does not exist; an update of this configuration is refused: " + texts[*refused];
}

std::uint32_t Image_Can_Bit_Rate(const Bin_Image& image) { return Get_Param(image, kCanBitRate); }

common::Status Save_Bin(const std::filesystem::path& path_project, const Bin_Image& image) {
  return common::Write_File_Atomically(Image_File_In(path_project),
                                       std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

}  // namespace marlith
