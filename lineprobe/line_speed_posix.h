// Line speeds of any rate on Linux, through termios2. Kept apart from <termios.h>: the kernel's
// <asm/termbits.h>, which declares termios2, cannot be included beside it. Linux only.
#pragma once

#include <cstdint>

// Asks the tty `fd` for exactly `baud` in both directions (BOTHER), leaving every other line
// setting as it is. Returns 0, or the errno of the failed request.
int SetLineSpeed(int fd, uint32_t baud);

// The output speed the tty `fd` reports, in baud, whatever way it was set. Returns 0, or the
// errno of the failed request.
int ReadLineSpeed(int fd, uint32_t& baud);
