/*
 * Runs arbitrary bytes as one frame list file through the list reader, the checks on its rows, and
 * the image, I/O map, DBC and GSD generators. The other direction gets a path that is not written
 * here, so a run covers a single list. Results are discarded: a run fails by crashing or tripping
 * a sanitizer, not by a wrong value.
 */
#include <cstdint>

#include "marlith/dbc/dbc_export.h"
#include "marlith/dbc/dbc_names.h"
#include "marlith/fuzz/fuzz_file.h"
#include "marlith/generators/bin_image.h"
#include "marlith/generators/gsd.h"
#include "marlith/generators/io_map.h"
#include "marlith/model/frame_lists.h"

// The first byte picks the list (even: receive, odd: transmit); the rest is
// the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no list to pick, and size - 1 would wrap around to a huge
  // length.
  if (size == 0) return 0;
  const bool receive = (data[0] & 1) == 0;
  const auto& scratch = marlith::fuzz::Scratch();
  const auto list_file = scratch.Put(receive ? "CAN_Rec_Frames.xml" : "CAN_Send_Frames.xml", data + 1, size - 1);
  const auto other = scratch.path() / "missing.xml";
  const auto pargen = scratch.path() / "ParGen.xml";
  // Static, so the parameter file is written once and reused by later runs; the scratch folder
  // lasts as long as the process.
  static const bool pargen_written = [&] {
    static const char kMapping[] =
        "<Par_Gen><CAN_BAUDRATE>5</CAN_BAUDRATE><PROFIBUS_ID_Device>10</PROFIBUS_ID_Device>"
        "<PROFIBUS_GDS_CAN_Mapping>1</PROFIBUS_GDS_CAN_Mapping></Par_Gen>";
    // sizeof counts the terminating NUL, which must stay out of the XML.
    scratch.Put("ParGen.xml", reinterpret_cast<const std::uint8_t*>(kMapping), sizeof kMapping - 1);
    return true;
  }();
  (void)pargen_written;

  static const marlith::Text_Table texts = [] {
    marlith::Text_Table t;
    t.Load_Default_Texts();
    return t;
  }();
  const auto& rec = receive ? list_file : other;
  const auto& send = receive ? other : list_file;
  if (receive) {
    if (const auto list = marlith::Read_Receive_Frames(list_file); list.ok()) {
      (void)marlith::Controllo_dati(list->rows, texts);
      (void)marlith::Frame_List_Warnings(list->rows, texts);
      (void)marlith::Rows_After_Blank_Cobid(list->rows);
    }
  } else {
    if (const auto list = marlith::Read_Transmit_Frames(list_file); list.ok()) {
      (void)marlith::Controllo_dati(list->rows, texts);
      (void)marlith::Frame_List_Warnings(list->rows, texts);
      (void)marlith::Rows_After_Blank_Cobid(list->rows);
    }
  }
  (void)marlith::Compile_Bin(pargen, rec, send);
  (void)marlith::Build_IO_Map(rec, send);
  (void)marlith::Render_Dbc(rec, send, marlith::kDefaultDbcNode, texts);
  marlith::GSD_Layout layout;
  if (const auto loaded = marlith::Load_GSD_Modules(pargen, rec, send, layout); loaded.ok() && *loaded) {
    (void)marlith::Render_GSD(layout);
  }
  return 0;
}
