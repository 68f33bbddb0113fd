#include "lineprobe/line_speed_posix.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

int SetLineSpeed(int fd, uint32_t baud) {
  termios2 tio{};
  if (::ioctl(fd, TCGETS2, &tio) != 0) return errno;
  // BOTHER takes the rate from c_ospeed and c_ispeed as numbers. The input speed field
  // (CIBAUD) is set the same way, or the kernel would keep the old input speed.
  tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  tio.c_ospeed = baud;
  tio.c_ispeed = baud;
  if (::ioctl(fd, TCSETS2, &tio) != 0) return errno;
  return 0;
}

int ReadLineSpeed(int fd, uint32_t& baud) {
  termios2 tio{};
  if (::ioctl(fd, TCGETS2, &tio) != 0) return errno;
  baud = tio.c_ospeed;
  return 0;
}
