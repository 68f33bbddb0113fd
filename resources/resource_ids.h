// Resource identifiers shared by the .rc files and the C++ code.
#pragma once

// The program's main icon: window, tray and file icon.
#define IDI_MAIN 1
// The 32 x 32 logo in the settings window.
#define IDI_LOGO 2
// 16 x 16 glyphs of the tray menu's action items.
#define IDB_GLYPH_LOGOFF 101
#define IDB_GLYPH_LOCK 102
#define IDB_GLYPH_REBOOT 103
#define IDB_GLYPH_POWEROFF 104
#define IDB_GLYPH_SHUTDOWN 105
#define IDB_GLYPH_SUSPEND 106
#define IDB_GLYPH_HIBERNATE 107
