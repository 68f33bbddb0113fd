// Tray mode: the tray icon with its menu, the settings window and the message loop.
#pragma once

#include <windows.h>

// Runs tray mode until the user exits it; returns the process exit code (0).
int RunTrayMode(HINSTANCE instance);
