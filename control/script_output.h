// Where the text of a script command goes. Duskwatch is a GUI program, so it has no console of
// its own: the text goes to its standard output when the caller redirected that (a file, a
// pipe, a remote shell), else to the console of the process that started it, else into a
// message box, unless the command asked to be quiet.
#pragma once

#include <string>

enum class TextKind { Information, Warning, Error };

void ShowScriptText(const std::string& text, TextKind kind, bool quiet);
