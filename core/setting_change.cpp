#include "core/setting_change.h"

#include <cctype>
#include <cstring>

bool SettingChangeConcernsTime(const char* area) {
  if (area == nullptr) return true;
  static const char kIntl[] = "intl";
  if (std::strlen(area) != sizeof kIntl - 1) return false;
  for (size_t i = 0; kIntl[i]; ++i) {
    if (std::tolower(static_cast<unsigned char>(area[i])) != kIntl[i]) return false;
  }
  return true;
}
