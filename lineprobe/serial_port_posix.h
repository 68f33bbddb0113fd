// The pure translations of the POSIX serial layer, apart so they can be tested directly.
#pragma once

#include <termios.h>

#include <string>
#include <vector>

#include "lineprobe/probe/probe_line.h"

// The device a port name stands for. "COMn" (the letters in any case, n decimal without
// leading zero, n >= 1) is /dev/ttyS(n-1), the first serial port of a PC being COM1; any
// other name is taken as a device path as it stands.
std::string DevicePathForPort(const std::string& port);

// Turns `tio` into the line lineprobe uses: raw bytes both ways (no echo, no signals, no
// CR/LF or NUL changes), the speed and frame of `line` (kDefaultLine: 9600 baud, 8 data bits,
// no parity, 1 stop bit), receiver on, modem control lines not required (CLOCAL), no RTS/CTS
// and no XON/XOFF flow control, and reads that return at once with what is queued (VMIN 0,
// VTIME 0). Parity is sent but not checked (the reply is echoed as it comes); mark and space
// parity go through CMSPAR. The speed is set only when termios has a constant for it
// (TermiosSpeed); any other rate is left to SetLineSpeed.
// Returns 0, or EINVAL with `tio` unchanged for a frame a UART cannot send: its stop-bit
// setting gives 1.5 stop bits with 5 data bits and 2 with 6 to 8, so 1.5 with 6 to 8 data
// bits and 2 with 5 have no setting.
int MakeLineTermios(termios& tio, const LineSettings& line);

// The modem control requests made right after opening: the lines to raise (TIOCMBIS) and
// the lines to lower (TIOCMBIC), as TIOCM_ bits.
struct ModemLineRequest {
  int raise;
  int lower;
};
ModemLineRequest ModemLineRequests(const ModemLines& lines);

// Clears HUPCL in `tio` when `lines` asks for DTR to stay raised after closing (the kernel
// drops DTR at the last close while HUPCL is set); otherwise leaves it as it was found.
void KeepDtrOnClose(termios& tio, const ModemLines& lines);

// Who holds the tty `device` (a path): "; held by NAME (pid N)" for each process of `procRoot`
// (in place of /proc) with a descriptor on it, and "; lock file PATH (pid N)" for a UUCP lock
// file LCK..<tty name> in one of `lockDirs`; empty when nothing can be read.
std::string PortHolders(const std::string& device, const std::string& procRoot,
                        const std::vector<std::string>& lockDirs);

// The termios constant for exactly `baud` (B9600 for 9600), or B0 when there is none.
speed_t TermiosSpeed(uint32_t baud);

// The bits one byte takes on the line: start, data, parity and stop bits (1.5 counts as 2).
int FrameBits(const LineSettings& line);
