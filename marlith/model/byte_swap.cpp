/*
 * Translates between the one-byte swap code and what an editor shows: marks, groups, roles and
 * text. Mark_Bit alone knows which bit belongs to which byte; the functions that test or change
 * marks go through it. Groups and roles both come from comparing a byte's mark with that of the
 * byte before.
 */
#include "marlith/model/byte_swap.h"

#include <cstdio>

#include "common/text_to_int.h"
#include "marlith/texts/text_ids.h"

namespace marlith {

std::uint8_t Mark_Bit(int byte) {
  // Byte 0 must count as unmarked, since the loops below ask for byte - 1 while at byte 1.
  if (byte < 1 || byte > kSwapBytes - 1) return 0;
  return static_cast<std::uint8_t>(0x100 >> byte);
}

bool Byte_Marked(std::uint8_t code, int byte) { return (code & Mark_Bit(byte)) != 0; }

std::vector<Swap_Group> Swap_Groups(std::uint8_t code) {
  std::vector<Swap_Group> groups;
  for (int byte = 1; byte < kSwapBytes; ++byte) {
    if (!Byte_Marked(code, byte)) continue;
    if (Byte_Marked(code, byte - 1)) {
      // A group exists here because the marked byte before opened or extended one. Code 0xD0 marks
      // bytes 1, 2 and 4 and gives groups 1..3 and 4..5.
      groups.back().last = byte + 1;
    } else {
      groups.push_back({byte, byte + 1});
    }
  }
  return groups;
}

std::array<Byte_Role, kSwapBytes> Byte_Roles(std::uint8_t code) {
  std::array<Byte_Role, kSwapBytes> roles{};
  for (int byte = 1; byte <= kSwapBytes; ++byte) {
    const bool here = Byte_Marked(code, byte);
    const bool before = Byte_Marked(code, byte - 1);
    Byte_Role role{"NO SWAP", text::kRoleNoSwap, false};
    if (here && !before)
      role = {"START", text::kRoleStart, true};
    else if (here && before)
      role = {"SWAP", text::kRoleSwap, true};
    else if (!here && before)
      role = {"END", text::kRoleEnd, true};
    roles[static_cast<std::size_t>(byte - 1)] = role;
  }
  return roles;
}

std::uint8_t Set_Byte_Mark(std::uint8_t code, int byte, bool pressed) {
  const std::uint8_t bit = Mark_Bit(byte);
  return static_cast<std::uint8_t>(pressed ? (code | bit) : (code & ~bit));
}

std::uint8_t Toggle_Byte_Mark(std::uint8_t code, int byte) {
  return static_cast<std::uint8_t>(code ^ Mark_Bit(byte));
}

std::string Swap_Value_Text(std::uint8_t code) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(code));
  return text;
}

bool Create_Swap_Applies(int row, const std::string& cobid, const std::string& can_type,
                         const std::string& dim) {
  if (row < 1) return false;
  // Only an empty field stops it: a field of blanks counts as filled here.
  if (cobid.empty() || can_type.empty() || dim.empty()) return false;
  // Text that is no number becomes -1 and so fails the same test as a negative one.
  return common::Text_To_Int(cobid, -1) >= 0 && common::Text_To_Int(dim, -1) >= 0;
}

std::uint8_t Create_Swap_Start_Value(const std::string& swap) {
  return static_cast<std::uint8_t>(common::Text_To_Int(swap, 0) & 0xFF);
}

}  // namespace marlith
