#pragma once
// The PROFIBUS GSD device description of a configuration: fixed identity and
// timing lines, then one module per CAN frame or the data cut into 64-byte
// modules, as the communication parameters choose.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace marlith {

struct GSD_Layout {
  bool Mapping = false;  // one module per frame (true) or 64-byte modules
  std::vector<int> Receive_Dims;
  std::vector<int> Transmit_Dims;
  int Input_Length = 0;
  int Output_Length = 0;
  int Input_Modules = 0;
  int Output_Modules = 0;
};

// Fills the layout from the saved files. false: "ParGen.xml" does not exist
// (the caller shows text 1504). A file that is not well-formed XML, or a frame
// whose Dim is missing, not an integer or outside 1..64, is an error naming
// the file (and the row).
common::Result<bool> Load_GSD_Modules(const std::filesystem::path& file_pargen,
                                      const std::filesystem::path& file_rec,
                                      const std::filesystem::path& file_send, GSD_Layout& layout);

// The whole file text, CR LF after every line. With Mapping false the module
// counts are derived from the lengths.
std::string Render_GSD(const GSD_Layout& layout);

// Replaces `file` atomically with Render_GSD.
[[nodiscard]] common::Status Write_GSD(const std::filesystem::path& file, const GSD_Layout& layout);

// The name written for a name chosen in the save dialog: used as chosen when
// the first ".gsd" (any case) of the file name ends it, else ".gsd" appended.
// Nothing for ".gsd" alone: that is no name, and would be a hidden file.
std::optional<std::filesystem::path> GSD_File_Name(const std::string& chosen);

}  // namespace marlith
