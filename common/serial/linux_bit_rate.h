#pragma once
// Kept apart from the termios code: the kernel's termios2 header clashes
// with the C library's <termios.h>.

namespace common::serial {

// Sets `bit_rate` for both directions through termios2 (BOTHER); 0 or the
// errno of the refusal (ENOTTY or EINVAL where the driver has no termios2).
int Set_Exact_Bit_Rate(int fd, int bit_rate);

}  // namespace common::serial
