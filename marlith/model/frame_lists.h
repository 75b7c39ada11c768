#pragma once
// The receive and transmit CAN frame lists, their files ("CAN_Rec_Frames.xml",
// "CAN_Send_Frames.xml") and their confirm-time checks. Every field is held as
// text exactly as typed; numbers are taken from it only when checked or
// compiled.
#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "marlith/texts/text_table.h"

namespace marlith {

inline constexpr int kFrameRows = 30;

inline constexpr std::string_view kCanType11 = "2.0A (11 bits)";
inline constexpr std::string_view kCanType29 = "2.0B (29 bits)";
inline constexpr std::string_view kCheckYes = "Y";
inline constexpr std::string_view kCheckNo = "N";

// A check-box cell is ticked when its text, trimmed, is "Y" in either case.
bool Is_Check_Yes(std::string_view text);

struct Receive_Frame {
  std::string COBID;
  std::string CAN_Type;
  std::string Dim;
  std::string SWAP;
  std::string TimeOut;
  std::string Mnemonic;
  friend bool operator==(const Receive_Frame&, const Receive_Frame&) = default;
};

struct Transmit_Frame {
  std::string COBID;
  std::string CAN_Type;
  std::string Dim;
  std::string SWAP;
  std::string OnChange;
  std::string OnTimer;
  std::string Time;
  std::string Mnemonic;
  friend bool operator==(const Transmit_Frame&, const Transmit_Frame&) = default;
};

using Receive_List = std::array<Receive_Frame, kFrameRows>;
using Transmit_List = std::array<Transmit_Frame, kFrameRows>;

// A list as a window shows it: the first 30 rows of the file, and how many
// rows the file holds (above kFrameRows a save would drop the rest).
template <typename List>
struct Loaded_List {
  List rows{};
  int file_rows = 0;
};

// Every row element of a list file, in file order, with the reading defaults
// for missing attributes. Only element children of the root count as rows;
// comments, processing instructions and stray text are skipped. A missing
// file gives no rows; a file that is not well-formed XML is an error naming
// the file and the parser's message.
common::Result<std::vector<Receive_Frame>> Read_Receive_Frame_Rows(const std::filesystem::path& file);
common::Result<std::vector<Transmit_Frame>> Read_Transmit_Frame_Rows(const std::filesystem::path& file);

// The same, cut to the table's 30 rows (the rest blank).
common::Result<Loaded_List<Receive_List>> Read_Receive_Frames(const std::filesystem::path& file);
common::Result<Loaded_List<Transmit_List>> Read_Transmit_Frames(const std::filesystem::path& file);

// The confirm-time checks: the first fault as text A + row + B, or nullopt
// when the list may be saved. Checking stops at the first blank COBID.
std::optional<std::string> Controllo_dati(const Receive_List& list, const Text_Table& texts);
std::optional<std::string> Controllo_dati(const Transmit_List& list, const Text_Table& texts);
// The same for lists of any length (an image may hold 32 frames).
std::optional<std::string> Controllo_dati(std::span<const Receive_Frame> list, const Text_Table& texts);
std::optional<std::string> Controllo_dati(std::span<const Transmit_Frame> list, const Text_Table& texts);

// Whether saving would drop something: a row at or below the first
// blank-COBID row holds a non-blank cell (check-box cells left out). The
// window then asks text 1737 (receive) or 1841 (transmit).
bool Rows_After_Blank_Cobid(const Receive_List& list);
bool Rows_After_Blank_Cobid(const Transmit_List& list);

// Replace the file atomically with the rows up to the first blank COBID, every
// attribute in the file's order, blank fields as empty attributes. Values are
// written as they stand, unchecked: the frame windows run Controllo_dati
// first, while a decoded image is written as it holds. The span forms write
// lists of any length (an image may hold 32 frames).
[[nodiscard]] common::Status Write_Receive_Frames(const std::filesystem::path& file,
                                                  std::span<const Receive_Frame> list);
[[nodiscard]] common::Status Write_Transmit_Frames(const std::filesystem::path& file,
                                                   std::span<const Transmit_Frame> list);
[[nodiscard]] common::Status Write_Receive_Frames(const std::filesystem::path& file,
                                                  const Receive_List& list);
[[nodiscard]] common::Status Write_Transmit_Frames(const std::filesystem::path& file,
                                                   const Transmit_List& list);

// Text indices that differ between the two windows.
struct Frame_List_Texts {
  int error_row;          // A
  int cobid_11;           // B11
  int cobid_29;           // B29
  int dim;                // BDim
  int swap;               // BSwap
  int time;               // BTime
  int delete_question;    // followed by the row number
  int can_type;           // type neither 11 nor 29 bits
  int rows_after_blank;   // question before a save that drops rows
  int same_cobid;         // warning: two rows the bus cannot tell apart
  int swap_beyond_dim;    // warning: a SWAP group past the frame's data
  int empty_type;         // B for a cell left blank, one per field
  int empty_dim;
  int empty_swap;
  int empty_time;
  int never_sent;  // warning: neither OnChange nor OnTimer (transmit only, else -1)
  int timer_zero;  // warning: OnTimer with Time 0 (transmit only, else -1)
};
inline constexpr Frame_List_Texts kReceiveTexts{1729, 1730, 1731, 1732, 1733, 1734, 1735, 1736, 1737,
                                                440,  442,  600,  601,  602,  603,  -1,   -1};
inline constexpr Frame_List_Texts kTransmitTexts{1833, 1834, 1835, 1836, 1837, 1838, 1839, 1840, 1841,
                                                 441,  443,  604,  605,  606,  607,  608,  609};

// What a list that may be saved will not do as meant, one message each: two
// rows with the same COB-ID and frame type (as the image compiler tells
// them apart), a SWAP group that reaches beyond the frame's Dim, and a
// transmit frame the converter never sends (neither OnChange nor OnTimer,
// or OnTimer with Time 0). Rows up to the first blank COBID; a value the
// check refuses is left to the check.
std::vector<std::string> Frame_List_Warnings(std::span<const Receive_Frame> list, const Text_Table& texts);
std::vector<std::string> Frame_List_Warnings(std::span<const Transmit_Frame> list, const Text_Table& texts);

// The question before Delete Row: the text followed by the row in decimal.
std::string Delete_Row_Question(const Frame_List_Texts& which, int row, const Text_Table& texts);

// A frame's fields in column order (columns 1..C), and back.
std::vector<std::string> Frame_Cells(const Receive_Frame& frame);
std::vector<std::string> Frame_Cells(const Transmit_Frame& frame);
Receive_Frame Receive_Frame_From_Cells(std::span<const std::string> cells);
Transmit_Frame Transmit_Frame_From_Cells(std::span<const std::string> cells);

}  // namespace marlith
