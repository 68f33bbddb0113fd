// The shutdown privilege of the process token.
#pragma once

// True when SeShutdownPrivilege is enabled, or the platform needs none (Windows 9x).
bool EnableShutdownPrivilege();
