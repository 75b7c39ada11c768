/*
 * Reads the version out of a service reply and compares it with the program's own.
 * Is_Newer_Version cleans the reply, rules out the "no version" answer and sends both versions
 * through Conv_Version, so they are compared as plain integers.
 */
#include "marlith/options/version_check.h"

#include <algorithm>

#include "common/text_to_int.h"
#include "marlith/texts/text_decoding.h"
#include "marlith/workspace/product.h"

namespace marlith {

std::string Version_Request_Url(std::string_view sw_code) { return product::Version_Service_Url(sw_code); }

int Conv_Version(std::string_view ver_str) {
  // Decoded first, so that the positions below count characters and a multi-byte one takes a
  // single place.
  const std::u32string text = Decode_Utf8(ver_str);
  const std::size_t blank = text.find(U' ');
  const std::u32string s =
      Trim_Blanks(blank == std::u32string::npos ? std::u32string_view(text) : std::u32string_view(text).substr(blank + 1));
  if (s.size() < 5) return -1;
  // Character 2 is the point of "1.000"; it is skipped whatever it is.
  const std::u32string joined{s[0], s[2], s[3], s[4]};
  const bool decimal = std::all_of(joined.begin(), joined.end(), [](char32_t c) {
    return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-';
  });
  if (!decimal) return -1;
  return common::Parse_Int32(Encode_Utf8(joined)).value_or(-1);
}

bool Is_Newer_Version(std::string_view reply) {
  const std::u32string trimmed = Trim_Controls(Decode_Utf8(reply));
  std::u32string upper = trimmed;
  // The capitals serve only the comparison with kNoVersionReply, so that "ver. 0.000" matches too.
  for (char32_t& c : upper) {
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  }
  if (upper.empty() || Encode_Utf8(upper) == kNoVersionReply) return false;
  const int current = Conv_Version(kProgramVersion);
  const int remote = Conv_Version(Encode_Utf8(trimmed));
  // Without this test a current version of -1 would make any readable reply look newer.
  if (current == -1 || remote == -1) return false;
  return remote > current;
}

}  // namespace marlith
