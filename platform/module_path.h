// The path of the running executable, read whole, and its two halves.
#pragma once

#include <string>

// GetModuleFileNameA of the running executable, however long; empty when the system cannot
// tell.
std::string RunningModulePath();

// The directory part of `path` with its trailing separator ("C:\dir\" of "C:\dir\a.exe");
// empty when the path has none.
std::string DirectoryOf(const std::string& path);

// The file name of `path` without its directory ("a.exe" of "C:\dir\a.exe").
std::string FileNameOf(const std::string& path);
