/*
 * Puts a numeric bit rate into the kernel's terminal settings, reading them first so that all but
 * the speed fields stay as they were.
 */
#include "common/serial/linux_bit_rate.h"

#include <cerrno>

#if defined(__linux__)
#include <asm/ioctls.h>
#include <asm/termbits.h>

// <sys/ioctl.h> would drag the C library's termios in beside the kernel's.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;
#endif

namespace common::serial {

int Set_Exact_Bit_Rate(int fd, int bit_rate) {
#if defined(__linux__) && defined(TCGETS2) && defined(BOTHER)
  struct termios2 settings {};
  if (ioctl(fd, TCGETS2, &settings) != 0) return errno;
  // BOTHER in the speed bits makes the kernel take the number in c_ospeed; the copy shifted by
  // IBSHIFT does so for c_ispeed.
  settings.c_cflag &= ~CBAUD;
  settings.c_cflag |= BOTHER;
  settings.c_cflag &= ~(CBAUD << IBSHIFT);
  settings.c_cflag |= BOTHER << IBSHIFT;
  settings.c_ispeed = static_cast<speed_t>(bit_rate);
  settings.c_ospeed = static_cast<speed_t>(bit_rate);
  if (ioctl(fd, TCSETS2, &settings) != 0) return errno;
  return 0;
#else
  (void)fd;
  (void)bit_rate;
  return ENOTTY;
#endif
}

}  // namespace common::serial
