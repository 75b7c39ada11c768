#pragma once
// Hexadecimal texts of the updater's wires: written upper case and
// zero-filled, read in either case.
#include <cstdint>
#include <string>

namespace busflash {

// `value` as `width` upper-case hexadecimal digits (the low digits when it
// needs more).
std::string Hex_Text(std::uint32_t value, int width);
// How messages show a 32-bit word or an address: "0x" and 8 digits.
std::string Hex_Word(std::uint32_t value);

// The value of one hexadecimal digit in either case; -1 for any other
// character.
int Hex_Digit_Value(char c);

}  // namespace busflash
