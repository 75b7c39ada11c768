#pragma once
// The one reader of a frame row's texts. The lists keep every field as the
// user typed it (a "0x123" stays "0x123"); everything that needs numbers
// takes them from here, in one of two explicit readings:
//
// - Check_Frame, the confirm-time reading: every field against its range,
//   each fault as {row, field, text}. The save check reports the first; the
//   warnings use only what it accepts.
// - Read_Stored_Frame, the compilers' reading of a saved row, which files
//   written by hand or by older versions rely on. It never fails:
//     COBID, TimeOut, Time: the integer rule in 64 bits, low 32 bits kept,
//       0 when the text is not a number;
//     CAN_Type: 29-bit only when, trimmed, it is exactly "2.0B (29 bits)";
//       any other text (a blank one too) is an 11-bit frame;
//     Dim: the integer rule in 32 bits, low 8 bits kept; a missing or
//       unreadable Dim counts as 8;
//     SWAP: low 8 bits, 0 when unreadable;
//     OnChange, OnTimer: set only when the text is exactly "Y".
//
// Receive_Frame_Texts and Transmit_Frame_Texts go the other way, for frames
// from elsewhere (an image, a CAN database): texts as the editors write them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "marlith/model/frame_lists.h"

namespace marlith {

enum class Frame_Field { COBID, CAN_Type, Dim, SWAP, TimeOut, OnChange, OnTimer, Time, Mnemonic };

struct Typed_Frame {
  std::uint32_t identifier = 0;  // without the 29-bit mark
  bool extended = false;         // a 29-bit identifier
  std::uint8_t dim = 0;
  std::uint8_t swap = 0;
  std::uint32_t time_out = 0;  // receive frames: milliseconds, 0 switches it off
  bool on_change = false;      // transmit frames
  bool on_timer = false;
  std::uint32_t time = 0;  // milliseconds between two sendings
  std::string mnemonic;
  friend bool operator==(const Typed_Frame&, const Typed_Frame&) = default;
};

struct Frame_Fault {
  int row = 0;  // from 1
  Frame_Field field = Frame_Field::COBID;
  std::string text;  // the cell as typed
  int message = 0;   // text index of what is wrong with it (the B of "Error row " + row + B)
  friend bool operator==(const Frame_Fault&, const Frame_Fault&) = default;
};

// The confirm-time reading of one row: a field with a fault holds 0 in
// `frame`. Faults come in the order the check reports them: CAN_Type,
// COBID (against the range of the 11-bit type, else the 29-bit one), Dim
// 1..8, SWAP 0..255, TimeOut 0..100000000 (receive), Time 0..100000000 when
// OnTimer, trimmed, is "Y" or "y" (transmit). Numbers follow the integer rule
// with no trimming (trailing blanks make a text invalid); a cell that is
// blank gets its "... is empty" message rather than the range.
struct Checked_Frame {
  Typed_Frame frame;
  std::vector<Frame_Fault> faults;
  bool Accepted(Frame_Field field) const;
};

Checked_Frame Check_Frame(const Receive_Frame& row_texts, int row);
Checked_Frame Check_Frame(const Transmit_Frame& row_texts, int row);

// The compilers' reading of a saved row (see above). `dim_as_written` is the
// Dim before its low 8 bits are taken, nullopt when missing or unreadable:
// the GSD file describes a module by it and refuses what the image would
// silently wrap.
struct Stored_Frame {
  Typed_Frame frame;
  std::optional<std::int32_t> dim_as_written;
};

Stored_Frame Read_Stored_Frame(const Receive_Frame& row_texts);
Stored_Frame Read_Stored_Frame(const Transmit_Frame& row_texts);

template <typename Frame>
std::vector<Stored_Frame> Read_Stored_Frames(std::span<const Frame> rows) {
  std::vector<Stored_Frame> frames;
  frames.reserve(rows.size());
  for (const Frame& row : rows) frames.push_back(Read_Stored_Frame(row));
  return frames;
}

// An identifier as a row's COBID text: "0x181" for an 11-bit frame,
// "0x18FF0001" for a 29-bit one.
std::string Cob_Id_Text(std::uint32_t identifier, bool extended);

// The texts the editors would write for a typed frame: COBID in
// hexadecimal, the type's pick-list text, Dim and times in decimal, SWAP as
// the byte-swap editor writes it, "Y"/"N" for the check boxes.
Receive_Frame Receive_Frame_Texts(const Typed_Frame& frame);
Transmit_Frame Transmit_Frame_Texts(const Typed_Frame& frame);

// What a row gets once a COB-ID is typed into it: SWAP 0 and TimeOut 0, or
// SWAP 0 and OnChange, OnTimer N, each only where the cell is blank.
Receive_Frame With_New_Row_Defaults(Receive_Frame row_texts);
Transmit_Frame With_New_Row_Defaults(Transmit_Frame row_texts);

}  // namespace marlith
