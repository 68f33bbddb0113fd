/*
 * Tells whether a changed-setting area may affect time settings.
 */
#include "core/setting_change.h"

#include "core/ascii_text.h"

bool SettingChangeConcernsTime(const char* area) {
  return area == nullptr || SameIgnoringCase(area, "intl");
}
