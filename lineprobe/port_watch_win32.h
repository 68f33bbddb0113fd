// What the Windows port watch (port_watch_win32.cpp) is known by. Windows only.
#pragma once

// The class of the hidden window on which the watch hears of arriving ports.
constexpr char kPortWatchWindowClass[] = "LineprobePortWatch";
// How often the watch tries again without being told of an arrival: the only way to notice a
// busy port being freed, or a port whose driver announces nothing.
constexpr int kPortRetryMs = 1000;
