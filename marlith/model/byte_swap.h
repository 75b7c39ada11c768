#pragma once
// The byte-swap code of a frame: one byte whose bits 0x80..0x02 mark data
// bytes 1..7 as joined to the byte after them. Bit 0x01 belongs to no byte
// and is passed through untouched.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marlith {

inline constexpr int kSwapBytes = 8;

struct Byte_Role {
  std::string_view text;  // "START", "SWAP", "END" or "NO SWAP"
  int text_index;         // the same in the text table
  bool red;               // the byte belongs to a swap group
  friend bool operator==(const Byte_Role&, const Byte_Role&) = default;
};

// Mark bit of data byte 1..8; byte 8 (and anything else) has none.
std::uint8_t Mark_Bit(int byte);

// Whether byte 1..8 is shown pressed: its mark bit is set.
bool Byte_Marked(std::uint8_t code, int byte);

// Data bytes first..last (1..8) that the converter swaps as one group.
struct Swap_Group {
  int first;
  int last;
  friend bool operator==(const Swap_Group&, const Swap_Group&) = default;
};

// The groups a code forms, in byte order: each run of marked bytes i..j
// joins bytes i..j+1. Whether a group lies within the frame's Dim is not
// the code's concern.
std::vector<Swap_Group> Swap_Groups(std::uint8_t code);

// Whether a group reaches past the frame's last data byte `dim`: the
// converter would then swap bytes the frame does not carry, a likely
// mistake that the checks and the I/O map point out.
constexpr bool Beyond_Dim(const Swap_Group& group, int dim) { return group.last > dim; }

// Roles of data bytes 1..8 (index 0 is byte 1).
std::array<Byte_Role, kSwapBytes> Byte_Roles(std::uint8_t code);

// The code with the mark bit of `byte` set or cleared; byte 8 changes nothing.
std::uint8_t Set_Byte_Mark(std::uint8_t code, int byte, bool pressed);
std::uint8_t Toggle_Byte_Mark(std::uint8_t code, int byte);

// "0x" and two upper-case hexadecimal digits, as shown and written back.
std::string Swap_Value_Text(std::uint8_t code);

// Create SWAP runs only on a data row (1 or more) whose COBID, CAN_Type and
// Dim are not empty and whose COBID and Dim convert to 0 or more.
bool Create_Swap_Applies(int row, const std::string& cobid, const std::string& can_type,
                         const std::string& dim);

// Start value of the editor: the low eight bits of the SWAP text, 0 when it
// is blank or not a number.
std::uint8_t Create_Swap_Start_Value(const std::string& swap);

}  // namespace marlith
