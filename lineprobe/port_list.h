// The serial ports of this machine, one lister per platform (port_list_win32.cpp,
// port_list_posix.cpp). Listing opens no port: a line's DTR and RTS stay as they are.
#pragma once

#include <vector>

#include "lineprobe/probe/probe_port_list.h"

// The serial ports present now, in no particular order (FormatPortList sorts them).
std::vector<SerialPortInfo> ListSerialPorts();
