// Values of the settings file that portable code reads and writes: how much warning comes
// before a timed action.
#pragma once

#include <string>

// Seconds of warning before a timed action; 0 is no warning.
constexpr int kWarnSecondsMin = 5;
constexpr int kWarnSecondsMax = 3600;
// What the tray menu's "Warn before timed action" stores when it switches the warning on.
constexpr int kWarnSecondsDefault = 60;

// The value of the "WarnSeconds" key: empty, not a decimal number or 0 gives 0 (no warning);
// any other number is clamped into kWarnSecondsMin..kWarnSecondsMax. Blanks around the digits
// and one sign are allowed.
int WarnSecondsFromText(const std::string& text);
