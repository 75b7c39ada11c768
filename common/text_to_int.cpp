/*
 * Turns text into signed integers with one scanner for both widths. A single index moves past
 * spaces, sign and hexadecimal prefix and then over the digits; the first character that does not
 * fit ends the scan with nullopt. The public functions pick the width, narrow the result or put a
 * default in place of a failure.
 */
#include "common/text_to_int.h"

#include <limits>

namespace common {
namespace {

int Hex_Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Shared by both widths: `bits` is 32 or 64.
std::optional<std::int64_t> Parse(std::string_view text, int bits) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Without this, a bare sign or prefix such as "-" or "0x" would come out as 0.
  if (i >= text.size()) return std::nullopt;

  if (hex) {
    std::uint64_t value = 0;
    int significant = 0;
    for (; i < text.size(); ++i) {
      const int d = Hex_Digit(text[i]);
      if (d < 0) return std::nullopt;
      // Leading zeros are not counted, and the digit limit keeps the shift below from pushing bits
      // out of `value`.
      if (significant > 0 || d != 0) ++significant;
      if (significant > bits / 4) return std::nullopt;
      value = (value << 4) | static_cast<std::uint64_t>(d);
    }
    if (bits == 32) {
      auto v = static_cast<std::uint32_t>(value);
      // Unsigned negation wraps: 0x10 becomes 0xFFFFFFF0, which reads as -16.
      if (negative) v = 0u - v;
      return static_cast<std::int32_t>(v);
    }
    if (negative) value = 0u - value;
    return static_cast<std::int64_t>(value);
  }

  // Decimal: accumulate the magnitude and check it against the signed range.
  const std::uint64_t limit = bits == 32
                                  ? (negative ? 2147483648ull : 2147483647ull)
                                  : (negative ? 9223372036854775808ull : 9223372036854775807ull);
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying, so the magnitude never passes the limit. For limit 2147483647
    // and digit 8 the bound is 214748363, so 214748364 is refused; digit 7 gives 214748364 and
    // passes.
    if (magnitude > (limit - d) / 10) return std::nullopt;
    magnitude = magnitude * 10 + d;
  }
  if (negative) {
    // This magnitude has no positive int64_t, so it cannot be converted first and negated
    // afterwards.
    if (magnitude == 9223372036854775808ull) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
  }
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace

std::optional<std::int32_t> Parse_Int32(std::string_view text) {
  const auto v = Parse(text, 32);
  if (!v) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

std::optional<std::int64_t> Parse_Int64(std::string_view text) { return Parse(text, 64); }

std::int32_t Text_To_Int(std::string_view text, std::int32_t def) {
  return Parse_Int32(text).value_or(def);
}

}  // namespace common
