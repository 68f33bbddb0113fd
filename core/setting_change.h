// Which broadcasts of a changed system setting concern the agenda's clock and zone.
// Portable: no <windows.h>.
#pragma once

// Whether a WM_SETTINGCHANGE naming `area` (its lParam as text; nullptr when it names none)
// may come from a change of the time zone or of the clock's regional settings: the system
// names "intl" for those, and programs that change a setting without naming it send none.
// Other areas ("Environment", "ImmersiveColorSet", "Policy", ...) leave the agenda alone.
bool SettingChangeConcernsTime(const char* area);
