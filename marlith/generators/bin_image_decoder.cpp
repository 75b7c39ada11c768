/*
 * Turns a configuration image back into parameters and frame lists, and writes those out as a
 * configuration. Decode_Bin checks the parameter block first, then walks each table, and refuses
 * at the first value the compiler would not have written, with a message filled from the text
 * table. Table_Rules carries the offsets and message numbers that differ between directions, so
 * one template decodes both. Decoding finishes before anything is written, so a refused image
 * leaves the disk and the workspace state untouched.
 */
#include "marlith/generators/bin_image_decoder.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <system_error>
#include <type_traits>

#include "common/atomic_file.h"
#include "common/regular_file.h"
#include "marlith/generators/bin_image_layout.h"
#include "marlith/model/byte_swap.h"
#include "marlith/model/typed_frames.h"
#include "marlith/texts/text_ids.h"
#include "marlith/workspace/configurations.h"

namespace marlith {

namespace {

using namespace image_layout;

// What tells the two tables apart.
struct Table_Rules {
  std::size_t table_offset;
  std::size_t count_field;
  std::size_t length_field;
  int count_text;        // more frames than entries
  int entry_text;        // neither a frame nor an empty entry
  int entry_count_text;  // a frame after the count, or an empty entry before it
  int offset_text;
  int length_text;
  int name_text;
};

constexpr Table_Rules kReceiveRules{kReceiveTableOffset,       kReceiveFrameCount,        kReceiveDataLength,
                                    text::kImageReceiveCount,  text::kImageReceiveEntry,  text::kImageReceiveEntryCount,
                                    text::kImageReceiveOffset, text::kImageReceiveLength, text::kReceiveFrameName};
constexpr Table_Rules kTransmitRules{
    kTransmitTableOffset,       kTransmitFrameCount,        kTransmitDataLength,
    text::kImageTransmitCount,  text::kImageTransmitEntry,  text::kImageTransmitEntryCount,
    text::kImageTransmitOffset, text::kImageTransmitLength, text::kTransmitFrameName};

// The parameter block's words that carry a configuration value.
constexpr std::array<std::size_t, 7> kValueWords = {kCanBitRate,         kProfibusAddress,   kReceiveDataLength,
                                                    kTransmitDataLength, kGsdFromCanMapping, kReceiveFrameCount,
                                                    kTransmitFrameCount};

// `digits` is a minimum width, padded with zeros: Hex(0x1F, 8) gives 0x0000001F. The buffer holds
// the longest result needed here, "0x" with eight digits and the NUL.
std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// The values fill the text's placeholders, so their number and order must suit the message chosen
// by `index`.
common::Error Refusal(const Text_Table& texts, int index, std::initializer_list<std::string_view> values) {
  return common::Error{Fill_Text(texts[index], values)};
}

bool Is_Empty_Entry(const Bin_Image& image, std::size_t entry) {
  for (std::size_t i = 0; i < kFrameEntrySize; ++i) {
    if (image[entry + i] != Empty_Entry_Byte(i)) return false;
  }
  return true;
}

// Whether the entry holds what the compiler writes for a frame of this
// direction; its data offset is judged on its own.
template <typename Frame>
bool Is_Frame_Entry(const Bin_Image& image, std::size_t entry) {
  if (image[entry + kEntryReserved] != 0) return false;
  // The fourteen bytes 0x12 to 0x1F, which the compiler leaves at 0xFF in a used entry too.
  for (std::size_t i = kEntryReservedWords; i < kFrameEntrySize; ++i) {
    if (image[entry + i] != 0xFF) return false;
  }
  const std::uint8_t flags = image[entry + kEntryFlags];
  if constexpr (std::is_same_v<Frame, Transmit_Frame>) {
    constexpr std::uint8_t kKnown = kFlagAlways | kFlagOnChange | kFlagOnTimer;
    // Flags 0x03 pass; 0x02 fails because kFlagAlways is missing, and 0x09 fails because bit 0x08
    // is unknown. The time-out belongs to receive frames, so here it must be 0.
    return (flags & kFlagAlways) != 0 && (flags & ~kKnown) == 0 && Get_U32(image, entry + kEntryTimeOut) == 0;
  } else {
    // The mirror case: the send time and the flags belong to transmit frames, so a receive entry
    // holds 0 in both.
    return flags == 0 && Get_U32(image, entry + kEntryTime) == 0;
  }
}

template <typename Frame>
Frame Decode_Frame(const Bin_Image& image, std::size_t entry, const Table_Rules& rules, const Text_Table& texts) {
  Typed_Frame frame;
  const std::uint32_t cob_id = Get_U32(image, entry + kEntryCobId);
  // Bit 31 marks the extended frame; the other bits are the identifier as
  // the row held it, so a hand-edited one out of range comes back as it was.
  frame.extended = (cob_id & kExtendedFrameBit) != 0;
  // The word 0x80000123 gives an extended frame with identifier 0x123. Only bit 31 is cleared, not
  // everything outside kIdentifierBits; masking more would hide bits the image holds and change
  // the recompiled bytes.
  frame.identifier = cob_id & ~kExtendedFrameBit;
  frame.dim = image[entry + kEntryDim];
  frame.swap = image[entry + kEntrySwap];
  const std::uint8_t flags = image[entry + kEntryFlags];
  frame.on_change = (flags & kFlagOnChange) != 0;
  frame.on_timer = (flags & kFlagOnTimer) != 0;
  frame.time = Get_U32(image, entry + kEntryTime);
  frame.time_out = Get_U32(image, entry + kEntryTimeOut);
  frame.mnemonic = Fill_Text(texts[rules.name_text], {Cob_Id_Text(frame.identifier, frame.extended)});
  // The typed values become the text form the editors store. The fields of the other direction are
  // 0 or false at this point, since Is_Frame_Entry has checked them.
  if constexpr (std::is_same_v<Frame, Transmit_Frame>) {
    return Transmit_Frame_Texts(frame);
  } else {
    return Receive_Frame_Texts(frame);
  }
}

// The frames of one table: entries 1..count frames, the rest empty, each
// frame's data right after the one before it.
template <typename Frame>
common::Result<std::vector<Frame>> Decode_Table(const Bin_Image& image, const Table_Rules& rules,
                                                std::string_view file_name, const Text_Table& texts) {
  // Decode_Bin has already limited the count to 32.
  const std::uint32_t count = Get_Param(image, rules.count_field);
  std::vector<Frame> frames;
  std::uint32_t data_offset = 0;
  for (int i = 0; i < kFrameEntries; ++i) {
    const std::size_t entry = rules.table_offset + static_cast<std::size_t>(i) * kFrameEntrySize;
    const std::string number = std::to_string(i + 1);
    // The data offset is what separates the two cases: a receive frame whose other fields are all
    // 0 still holds a real offset, while an empty entry holds 0xFFFF. A real offset never gets
    // that high, as 31 earlier frames of at most 255 bytes add up to 7905.
    const bool empty = Is_Empty_Entry(image, entry);
    const bool frame = !empty && Is_Frame_Entry<Frame>(image, entry);
    if (!empty && !frame) return Refusal(texts, rules.entry_text, {file_name, number});
    // Entry i must be a frame exactly when i is below the count. With a count of 2, entries 1 and
    // 2 must be frames and 3 to 32 empty, so both a gap and a leftover frame are refused.
    if (frame != (static_cast<std::uint32_t>(i) < count)) {
      return Refusal(texts, rules.entry_count_text, {file_name, number, std::to_string(count)});
    }
    if (!frame) continue;
    // Frames of 8, 4 and 8 bytes must have the offsets 0, 8 and 12; the running sum then ends at
    // 20, which the length word has to match after the loop.
    if (const std::uint16_t offset = Get_U16(image, entry + kEntryDataOffset); offset != data_offset) {
      return Refusal(texts, rules.offset_text,
                     {file_name, number, std::to_string(offset), std::to_string(data_offset)});
    }
    frames.push_back(Decode_Frame<Frame>(image, entry, rules, texts));
    data_offset += image[entry + kEntryDim];
  }
  if (const std::uint32_t length = Get_Param(image, rules.length_field); length != data_offset) {
    return Refusal(texts, rules.length_text, {file_name, std::to_string(length), std::to_string(data_offset)});
  }
  return frames;
}

// The station address as text that converts back to the same 32 bits.
std::string Address_Text(std::uint32_t address) {
  // Compile_Bin reads the address as a signed 32-bit number, and a decimal text above 2147483647
  // does not fit one. So 126 becomes "126", but 4294967295 becomes "0xFFFFFFFF".
  if (address <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return std::to_string(address);
  return Hex(address, 8);
}

// The parameter block's words that are not configuration values must hold
// what the compiler writes; the first that does not is refused.
std::optional<common::Error> Check_Fixed_Words(const Bin_Image& image, std::string_view file_name,
                                               const Text_Table& texts) {
  // Walks the block word by word and stops before the checksum, which Decode_Bin has compared
  // already.
  for (std::size_t word = 0; word < kChecksum; word += 4) {
    if (std::ranges::find(kValueWords, word) != kValueWords.end()) continue;
    std::uint32_t expected = 0;
    // A word not listed in kFixedWords must be 0: the one at 0x004 has to hold 125000, the one at
    // 0x00C has to hold 0. The message gives the position within the whole image, so 0x004 is
    // shown as 0x804.
    for (const auto& [field, value] : kFixedWords) {
      if (field == word) expected = value;
    }
    if (const std::uint32_t found = Get_Param(image, word); found != expected) {
      return Refusal(
          texts, text::kImageFixedField,
          {file_name, Hex(found, 8), Hex(static_cast<std::uint32_t>(kParamBlockOffset + word), 3), Hex(expected, 8)});
    }
  }
  return std::nullopt;
}

}  // namespace

common::Result<Decoded_Configuration> Decode_Bin(const Bin_Image& image, std::string_view file_name,
                                                 const Text_Table& texts) {
  // Checked first, so that a damaged parameter block is reported as such and not as some odd value
  // in it. The sum does not cover the frame tables; their entries are judged one by one in
  // Decode_Table.
  const std::uint32_t sum = Param_Checksum(image);
  if (const std::uint32_t stored = Get_Param(image, kChecksum); stored != sum) {
    return Refusal(texts, text::kImageChecksum, {file_name, Hex(stored, 8), Hex(sum, 8)});
  }
  for (const Table_Rules* rules : {&kReceiveRules, &kTransmitRules}) {
    // Decode_Table visits only 32 entries, so with a full table it could not tell a count of 33
    // from 32. Both counts are therefore checked before either table is decoded.
    if (const std::uint32_t count = Get_Param(image, rules->count_field); count > kFrameEntries) {
      return Refusal(texts, rules->count_text, {file_name, std::to_string(count)});
    }
  }
  const std::uint32_t bit_rate = Get_Param(image, kCanBitRate);
  // The parameter file stores a code, not a rate, so a rate without a code cannot be written back.
  const std::optional<int> code = Can_Baudrate_Code(bit_rate);
  if (!code) return Refusal(texts, text::kImageBitRate, {file_name, std::to_string(bit_rate)});
  const std::uint32_t mapping = Get_Param(image, kGsdFromCanMapping);
  // The compiler writes only 0 or 1 here; another value would be lost in the conversion to bool
  // below.
  if (mapping > 1) return Refusal(texts, text::kImageMappingFlag, {file_name, std::to_string(mapping)});
  if (auto refused = Check_Fixed_Words(image, file_name, texts)) return std::move(*refused);

  Decoded_Configuration configuration;
  configuration.parameters.CAN_BAUDRATE = *code;
  configuration.parameters.PROFIBUS_ID_Device = Address_Text(Get_Param(image, kProfibusAddress));
  configuration.parameters.PROFIBUS_GDS_CAN_Mapping = mapping == 1;
  auto receive = Decode_Table<Receive_Frame>(image, kReceiveRules, file_name, texts);
  if (!receive) return receive.error();
  auto transmit = Decode_Table<Transmit_Frame>(image, kTransmitRules, file_name, texts);
  if (!transmit) return transmit.error();
  configuration.receive = std::move(*receive);
  configuration.transmit = std::move(*transmit);
  return configuration;
}

common::Result<Decoded_Configuration> Decode_Bin_File(const std::filesystem::path& image_file,
                                                      const Text_Table& texts) {
  const auto file = common::Read_Regular_File(image_file, kBinImageSize);
  if (!file) return file.error();
  const std::string name = Quoted(image_file);
  // The copy below has no bound of its own and `image` starts uninitialised, so exactly 4096 bytes
  // must have been read: more would overrun the array, fewer would leave part of it unset.
  if (file->size != kBinImageSize || file->bytes.size() != kBinImageSize) {
    return Refusal(texts, text::kImageWrongSize, {name, std::to_string(file->size)});
  }
  Bin_Image image;
  std::copy(file->bytes.begin(), file->bytes.end(), image.begin());
  return Decode_Bin(image, name, texts);
}

// Stops at the first failure and leaves the files already written in place.
// Write_Configuration_Folder builds the all-or-nothing behaviour around it.
common::Status Write_Configuration(const Configuration_Files& files, const Decoded_Configuration& configuration) {
  if (auto written = Write_Communication_Parameters(files.pargen, configuration.parameters); !written) return written;
  if (auto written = Write_Receive_Frames(files.receive, configuration.receive); !written) return written;
  return Write_Transmit_Frames(files.transmit, configuration.transmit);
}

common::Status Write_Configuration_Folder(const std::filesystem::path& folder,
                                          const Decoded_Configuration& configuration) {
  // Written one by one into the folder itself, a failure at the second or
  // third file would leave a mix of the old configuration and the new one.
  return common::Replace_Folder_Atomically(folder, [&](const std::filesystem::path& fresh) -> common::Status {
    std::error_code ec;
    // A configuration made by hand has the image's folder too: the update
    // writes the image there.
    const std::filesystem::path bin_folder = Image_Folder_In(fresh);
    std::filesystem::create_directories(bin_folder, ec);
    if (ec) return common::Error{"Cannot create " + Quoted(bin_folder) + ": " + ec.message()};
    // The paths come from `fresh`, not from `folder`: writing into `folder` here would bypass the
    // replacement as a whole. A returned error is what tells Replace_Folder_Atomically that the
    // new content is not complete.
    return Write_Configuration(Configuration_Files_In(fresh), configuration);
  });
}

std::optional<std::string> Create_Configuration_From_Image(Workspace_State& state, const std::string& name,
                                                           const std::filesystem::path& image_file,
                                                           const Text_Table& texts) {
  // Decoded before the configuration is created, so an unusable image needs no cleanup.
  auto decoded = Decode_Bin_File(image_file, texts);
  if (!decoded) return decoded.error().message;
  // Creating the configuration makes it the active one in `state`; this copy is the way back if
  // writing the files fails.
  const Workspace_State before = state;
  if (const std::optional<Name_Refusal> refused = Create_Configuration(state, name)) {
    return Refusal_Message(*refused, texts);
  }
  if (const common::Status written = Write_Configuration_Folder(state.Path_Project, *decoded); !written) {
    // The folder was made a moment ago and holds nothing of the user's.
    std::error_code ec;
    // Must run before `state` is restored: afterwards Path_Project names the previously active
    // configuration, and that folder would be deleted instead. An error of the removal is ignored,
    // so the user sees why the writing failed.
    std::filesystem::remove_all(state.Path_Project, ec);
    state = before;
    return written.error().message;
  }
  return std::nullopt;
}

}  // namespace marlith
