// The "FileVersion" text of the program's version resource, for the settings window's label.
#pragma once

#include <windows.h>

#include <string>

// The StringFileInfo block name of a "\VarFileInfo\Translation" entry: 8 upper-case hex
// digits, language (low word) first, then code page (high word). 0x04E40409 -> "040904E4".
std::string TranslationBlockName(DWORD translation);

// The file name of the running executable without its directory ("Duskwatch.exe").
std::string RunningModuleFileName();

// The "FileVersion" of the first translation of `fileName`'s version resource; empty when the
// file has no version resource, no translation entry or no such value.
std::string ReadFileVersion(const std::string& fileName);
