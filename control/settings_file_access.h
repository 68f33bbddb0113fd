// Whether this user can read and write the settings file, or create it where it is missing.
// Only opens and asks: nothing is created, written or changed.
#pragma once

#include <optional>
#include <string>

#include "core/readiness_report.h"

SettingsFileReading ReadSettingsFileAccess(const std::string& path);

// Whether this user may create files in `folder`, from the folder's security descriptor;
// nothing where the system cannot tell (no security on the volume, Windows 9x).
std::optional<bool> MayCreateFilesIn(const std::string& folder);
