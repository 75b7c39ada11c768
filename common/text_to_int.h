#pragma once
// The one rule for reading a whole number from text, used by both programs:
// optional leading spaces, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing may follow.
#include <cstdint>
#include <optional>
#include <string_view>

namespace common {

// Signed 32-bit decimal range; up to eight significant hexadecimal digits taken
// as a 32-bit two's-complement value. A sign before a hexadecimal value negates
// that 32-bit value ("-0x10" is -16).
std::optional<std::int32_t> Parse_Int32(std::string_view text);

// The same syntax with the signed 64-bit decimal range and up to sixteen
// significant hexadecimal digits.
std::optional<std::int64_t> Parse_Int64(std::string_view text);

// Parse_Int32, or `def` when the text breaks the rule.
std::int32_t Text_To_Int(std::string_view text, std::int32_t def);

}  // namespace common
