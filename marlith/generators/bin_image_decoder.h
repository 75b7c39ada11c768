#pragma once
// The configuration image turned back into the configuration it was compiled
// from, for a converter in the field whose XML files are lost. Every image
// the compiler can make decodes to files that compile to the same 4096
// bytes; any other image is refused.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "marlith/generators/bin_image.h"
#include "marlith/model/communication_parameters.h"
#include "marlith/model/frame_lists.h"
#include "marlith/texts/text_table.h"
#include "marlith/workspace/workspace_state.h"

namespace marlith {

struct Decoded_Configuration {
  Communication_Parameters parameters;
  // As many frames as the image counts: up to 32, where the editors keep 30.
  std::vector<Receive_Frame> receive;
  std::vector<Transmit_Frame> transmit;
};

// The configuration that compiles to `image`, each field in the form the
// editors write (COB-IDs and SWAP codes in hexadecimal, the rest decimal).
// Mnemonics are not in the image: each frame is named after its COB-ID by
// text::kReceiveFrameName or text::kTransmitFrameName. An image the compiler
// cannot make is refused with a message that names `file_name` and says why.
common::Result<Decoded_Configuration> Decode_Bin(const Bin_Image& image, std::string_view file_name,
                                                 const Text_Table& texts);

// The same for an image file, which must hold exactly 4096 bytes.
common::Result<Decoded_Configuration> Decode_Bin_File(const std::filesystem::path& image_file, const Text_Table& texts);

// Replaces the three files atomically through the editors' writers.
[[nodiscard]] common::Status Write_Configuration(const Configuration_Files& files,
                                                 const Decoded_Configuration& configuration);

// Writes the configuration into `folder`, creating it and its "bin" folder
// when needed; files of an earlier configuration there are replaced, the
// folder's other files kept. The folder is replaced as a whole: after a
// failure it holds the old configuration, or does not exist, as before.
[[nodiscard]] common::Status Write_Configuration_Folder(const std::filesystem::path& folder,
                                                        const Decoded_Configuration& configuration);

// The New dialog with an image file: decodes the image, then creates the
// configuration `name` by the rules of Create_Configuration (which makes it
// active) and writes the decoded files into it. On failure returns the
// message to show; nothing is left behind and the active configuration is
// the one before.
[[nodiscard]] std::optional<std::string> Create_Configuration_From_Image(Workspace_State& state,
                                                                         const std::string& name,
                                                                         const std::filesystem::path& image_file,
                                                                         const Text_Table& texts);

}  // namespace marlith
