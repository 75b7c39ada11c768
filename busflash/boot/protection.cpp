/*
 * Accepts a protection word that is 0 or equals the code fixed at build time, by default 0x48 and
 * limited to 1 through 0x7FFFFFFF.
 */
#include "busflash/boot/protection.h"

#ifndef BUSFLASH_ACCEPTED_PROTECTION_CODE
#define BUSFLASH_ACCEPTED_PROTECTION_CODE 0x48
#endif

static_assert(BUSFLASH_ACCEPTED_PROTECTION_CODE > 0 && BUSFLASH_ACCEPTED_PROTECTION_CODE <= 0x7FFFFFFF,
              "BUSFLASH_ACCEPTED_PROTECTION_CODE must be a positive 32-bit value");

namespace busflash {

const std::uint32_t Accepted_Protection_Code = BUSFLASH_ACCEPTED_PROTECTION_CODE;

bool Protection_Accepted(std::uint32_t word) { return word == 0 || word == Accepted_Protection_Code; }

}  // namespace busflash
