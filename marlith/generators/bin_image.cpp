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

void Put_Direction_Fields(Bin_Image& image, std::size_t entry, const Receive_Frame& frame) {
  Put_U32(image, entry + kEntryTimeOut, Attribute_Low_32(frame.TimeOut).value_or(0));
}

void Put_Direction_Fields(Bin_Image& image, std::size_t entry, const Transmit_Frame& frame) {
  std::uint8_t flags = kFlagAlways;
  if (frame.OnChange == kCheckYes) flags |= kFlagOnChange;
  if (frame.OnTimer == kCheckYes) flags |= kFlagOnTimer;
  image[entry + kEntryFlags] = flags;
  Put_U32(image, entry + kEntryTime, Attribute_Low_32(frame.Time).value_or(0));
}

// Fills one frame table; fails when the list does not fit its 32 entries.
template <typename Frame>
common::Status Load_Frame_Table(Bin_Image& image, const std::filesystem::path& file,
                                const common::Result<std::vector<Frame>>& rows, std::size_t table_offset,
                                std::size_t count_field, std::size_t length_field) {
  if (!rows) return rows.error();
  const common::Result<Data_Area> area = Place_Frames(file, *rows);
  if (!area) return area.error();
  for (std::size_t n = 0; n < rows->size(); ++n) {
    const std::size_t entry = table_offset + n * kFrameEntrySize;
    const Frame_Placement& placed = area->frames[n];
    Put_U32(image, entry + kEntryCobId, placed.cob_id);
    image[entry + kEntryDim] = placed.dim;
    image[entry + kEntrySwap] = placed.swap;
    Put_U16(image, entry + kEntryDataOffset, static_cast<std::uint16_t>(placed.data_offset));
    Put_Direction_Fields(image, entry, (*rows)[n]);
  }
  Put_Param(image, count_field, static_cast<std::uint32_t>(rows->size()));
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
  for (int i = 0; i < 2 * kFrameEntries; ++i) Reset_Entry(image, static_cast<std::size_t>(i) * kFrameEntrySize);

  const auto params = Read_Communication_Parameters_File(file_pargen);
  if (!params) return params.error();
  if (params->has_value()) {
    const Communication_Parameters& values = **params;
    Put_Param(image, kCanBitRate, Can_Bit_Rate(values.CAN_BAUDRATE));
    Put_Param(image, kProfibusAddress,
              static_cast<std::uint32_t>(common::Text_To_Int(values.PROFIBUS_ID_Device, 10)));
    Put_Param(image, kGsdFromCanMapping, values.PROFIBUS_GDS_CAN_Mapping ? 1 : 0);
  }
  if (auto status = Load_Frame_Table(image, file_rec, Read_Receive_Frame_Rows(file_rec), kReceiveTableOffset,
                                     kReceiveFrameCount, kReceiveDataLength);
      !status) {
    return status.error();
  }
  if (auto status = Load_Frame_Table(image, file_send, Read_Transmit_Frame_Rows(file_send),
                                     kTransmitTableOffset, kTransmitFrameCount, kTransmitDataLength);
      !status) {
    return status.error();
  }

  Put_Param(image, kChecksum, Param_Checksum(image));
  static_assert(kParamBlockOffset + kParamBlockSize == kBinImageSize);
  return image;
}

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
