// The port watch of this platform (port_watch_posix.cpp, port_watch_win32.cpp): what lets
// `lineprobe --wait` sleep until an absent or busy port may open.
#pragma once

#include <memory>

#include "lineprobe/probe/probe_port.h"

std::unique_ptr<PortWatch> MakePortWatch();
