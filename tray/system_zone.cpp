#include "tray/system_zone.h"

#include <windows.h>

namespace {

constexpr int64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns since 1601

int64_t Ticks(const FILETIME& time) {
  return static_cast<int64_t>(uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
}

class SystemLocalZone final : public LocalZone {
 public:
  int64_t OffsetAt(int64_t instant) const override {
    const uint64_t ticks = static_cast<uint64_t>(instant * kTicksPerSecond);
    const FILETIME utcFile{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc;
    SYSTEMTIME local;
    FILETIME localFile;
    // The zone's rules for the date of `instant`, not today's bias: that is what makes an
    // occurrence beyond a change of daylight saving time come at the right hour.
    if (!FileTimeToSystemTime(&utcFile, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
        !SystemTimeToFileTime(&local, &localFile)) {
      return 0;
    }
    return (Ticks(localFile) - Ticks(utcFile)) / kTicksPerSecond;
  }
};

}  // namespace

const LocalZone& SystemZone() {
  static const SystemLocalZone zone;
  return zone;
}
