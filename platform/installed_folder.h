// Where a user's own settings go when Duskwatch runs from the folder an installer put it in
// (Program Files, which users cannot write): a folder of the user's profile. A copy unpacked
// anywhere else keeps its settings beside itself.
#pragma once

#include <optional>
#include <string>

// The registry value naming the install folder: written by the installer, removed with it.
inline constexpr const char kInstallKey[] = "Software\\Duskwatch";
inline constexpr const char kInstallFolderValue[] = "InstallFolder";

// "%APPDATA%\Duskwatch\" (made when missing) when `programFolder` (with its trailing
// backslash) is the folder that HKLM\Software\Duskwatch names as installed; nothing otherwise,
// and nothing where the profile has no APPDATA.
std::optional<std::string> InstalledSettingsFolder(const std::string& programFolder);
