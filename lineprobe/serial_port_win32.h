// The Win32 translations behind SystemSerialPort, pulled out of the adapter so that they can be
// checked directly: device name, line settings, time-outs, event masks and error building.
// Windows only.
#pragma once

#include <windows.h>

#include <string>

#include "lineprobe/probe/probe_line.h"
#include "lineprobe/probe/probe_port.h"

// The name CreateFileA needs for a port: "\\.\" + port. Without the device namespace prefix
// only COM1 to COM9 resolve (they are DOS device names); COM10 and above exist only as
// \\.\COMn. A name already in that namespace ("\\.\..." or "\\?\...") is kept as it is.
std::string ComDeviceName(const std::string& port);

// The complete DCB of lineprobe's line: the speed and frame of `line` (kDefaultLine: 9600
// baud, 8 data bits, no parity, 1 stop bit), binary mode, DTR and RTS raised while the port
// is open unless `lines` says otherwise, no hardware or software flow control, no parity checking
// or replacement (the reply is echoed as it comes), NUL bytes kept, XON 0x11 / XOFF 0x13. BaudRate
// is the rate itself (the CBR_ constants are the rates); whether the port can make the line is for
// SetCommState to say.
DCB ProbeDcb(const LineSettings& line, const ModemLines& lines = ModemLines{});

// Reads return at once with whatever is queued (interval MAXDWORD, both read totals 0);
// a write of n bytes may take 100 ms per byte plus 1000 ms.
COMMTIMEOUTS ProbeTimeouts();

// The EV_* mask for an event set, and the event set for an EV_* mask (bits with no
// PortEvent are ignored).
DWORD PortEventMask(PortEvents events);
PortEvents PortEventsFromMask(DWORD mask);

// Raises PortError with `text` and the operating-system error `code`, shown as a signed number.
[[noreturn]] void RaisePortError(const char* text, DWORD code);
// RaisePortError with the calling thread's GetLastError value.
[[noreturn]] void RaiseLastPortError(const char* text);
