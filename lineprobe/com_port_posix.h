// The pure translations of the POSIX serial layer, apart so they can be tested directly.
#pragma once

#include <termios.h>

#include <string>

// The device a port name stands for. "COMn" (the letters in any case, n decimal without
// leading zero, n >= 1) is /dev/ttyS(n-1), the first serial port of a PC being COM1; any
// other name is taken as a device path as it stands.
std::string DevicePathForPort(const std::string& port);

// Turns `tio` into the line lineprobe uses: raw bytes both ways (no echo, no signals, no
// CR/LF or NUL changes), 9600 baud, 8 data bits, no parity, 1 stop bit, receiver on, modem
// control lines not required (CLOCAL), no RTS/CTS and no XON/XOFF flow control, and reads
// that return at once with what is queued (VMIN 0, VTIME 0).
void MakeLineTermios(termios& tio);
