// The text of keys, values and names that people type: blanks around a value and the case of
// its letters do not count. ASCII only, whatever the locale: the words compared are English
// day and action names, yes and no, and file names as the system reports them.
// Portable: no <windows.h>.
#pragma once

#include <string>
#include <string_view>

// `text` without the spaces and tabs at its ends.
std::string_view TrimBlanks(std::string_view text);

// Whether `a` and `b` are the same letters, ignoring the case of A-Z.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// `text` with A-Z made lower case.
std::string LowerAscii(std::string text);
