// Tray mode: the settings window, the tray icon and the message loop.
#pragma once

#include <windows.h>

// Runs tray mode until the main window is closed; returns the process exit code (0).
int RunTrayMode(HINSTANCE instance);
