#pragma once
#include <cstdint>

namespace busflash {

// The protection word a converter must carry (or 0) before anything is
// written; set at build time with BUSFLASH_ACCEPTED_PROTECTION_CODE.
extern const std::uint32_t Accepted_Protection_Code;

bool Protection_Accepted(std::uint32_t word);

}  // namespace busflash
