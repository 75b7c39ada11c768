#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "marlith/fuzz/fuzz_file.h"
#include "marlith/generators/bin_image.h"
#include "marlith/generators/bin_image_decoder.h"
#include "marlith/generators/bin_image_layout.h"
#include "marlith/workspace/workspace_state.h"

// The input is the image, cut or filled up with zeros to 4096 bytes. Random
// bytes almost never carry the right checksum, so the decoder would refuse
// them at its first step: the checksum is made right unless the input's
// first byte is odd. Whatever the decoder accepts must compile back to the
// very same bytes, or the user's next update would change the converter.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marlith::image_layout;
  marlith::Bin_Image image{};
  std::copy_n(data, std::min(size, image.size()), image.begin());
  if (size == 0 || (data[0] & 1) == 0) Put_Param(image, kChecksum, Param_Checksum(image));

  static const marlith::Text_Table texts = [] {
    marlith::Text_Table t;
    t.Load_Default_Texts();
    return t;
  }();
  const auto decoded = marlith::Decode_Bin(image, "fuzz", texts);
  if (!decoded) return 0;

  const auto& folder = marlith::fuzz::Scratch().path();
  if (!marlith::Write_Configuration_Folder(folder, *decoded)) std::abort();
  const marlith::Configuration_Files files = marlith::Configuration_Files_In(folder);
  const auto compiled = marlith::Compile_Bin(files.pargen, files.receive, files.transmit);
  if (!compiled || *compiled != image) std::abort();
  return 0;
}
