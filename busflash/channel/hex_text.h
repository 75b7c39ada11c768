#pragma once
// Hexadecimal texts of the updater's wires: written upper case and
// zero-filled, read in either case.
#include <cstdint>
#include <string>

namespace busflash {

// `value` as `width` upper-case hexadecimal digits (the low digits when it
// needs more).
std::string Hex_Text(std::uint32_t value, int width);

// The value of one hexadecimal digit in either case; -1 for any other
// character.
int Hex_Digit_Value(char c);

}  // namespace busflash
