/*
 * Runs arbitrary bytes as "ParGen.xml" through the parameter reader, its checks, and the image and
 * GSD generators, with both frame lists given as paths that are not written here.
 */
#include <cstdint>

#include "marlith/fuzz/fuzz_file.h"
#include "marlith/generators/bin_image.h"
#include "marlith/generators/gsd.h"
#include "marlith/model/communication_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& scratch = marlith::fuzz::Scratch();
  const auto pargen = scratch.Put("ParGen.xml", data, size);
  const auto missing_rec = scratch.path() / "no_rec.xml";
  const auto missing_send = scratch.path() / "no_send.xml";

  static const marlith::Text_Table texts = [] {
    marlith::Text_Table t;
    t.Load_Default_Texts();
    return t;
  }();
  // Only the checks need the parsed values; the generators below take the path and run even when
  // this read fails.
  if (const auto params = marlith::Read_Communication_Parameters(pargen); params.ok()) {
    (void)marlith::Controllo_Dati(*params, texts);
    (void)marlith::Can_Bit_Rate(params->CAN_BAUDRATE);
  }
  (void)marlith::Compile_Bin(pargen, missing_rec, missing_send);
  marlith::GSD_Layout layout;
  if (const auto loaded = marlith::Load_GSD_Modules(pargen, missing_rec, missing_send, layout); loaded.ok() && *loaded) {
    (void)marlith::Render_GSD(layout);
  }
  return 0;
}
