/*
 * Shrinks a view from both ends; the result still points into the caller's buffer, which must
 * outlive it.
 */
#include "marlith/model/trim.h"

namespace marlith {

namespace {
// Unsigned, because where char is signed the bytes from 0x80 up would be negative and count as
// blank.
bool Is_Blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }
}  // namespace

std::string_view Trim_Blanks(std::string_view text) {
  while (!text.empty() && Is_Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Is_Blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace marlith
