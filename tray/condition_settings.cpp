/*
 * Reads the condition keys of the settings file's Settings section into ConditionSettings, with
 * quiet limits bounded by the maxima below, and writes the pending condition back when
 * KeepCondition is on.
 */
#include "tray/condition_settings.h"

#include <string>

#include "tray/ini_file.h"
#include "tray/settings.h"

namespace {

constexpr char kSection[] = "Settings";

constexpr int kCpuPercentMax = 100;
constexpr int kNetworkKBMax = 1024 * 1024;  // 1 GB a second
constexpr int kQuietMinutesMax = 24 * 60;

}  // namespace

ConditionSettings ReadConditionSettings() {
  const IniFile ini(SettingsFilePath());
  auto read = [&](const char* key) { return ini.ReadString(kSection, key, ""); };
  ConditionSettings settings;
  // Only the exact text Yes turns a flag on; a missing key reads as empty and therefore as off.
  settings.keepCondition = read("KeepCondition") == "Yes";
  if (settings.keepCondition) settings.kept = ConditionFromText(read("Condition"));
  settings.vetoes.onBattery = read("VetoOnBattery") == "Yes";
  settings.vetoes.programs = ProgramListFromText(read("VetoPrograms"));
  const QuietLimits defaults;
  settings.quiet.cpuPercent =
      SettingNumberFromText(read("QuietCpuPercent"), defaults.cpuPercent, 1, kCpuPercentMax);
  // The file holds kilobytes a second and the value is converted to bytes; the highest, 1048576
  // KB, gives 1073741824 bytes, which still fits in uint32_t.
  settings.quiet.networkBytesPerSecond =
      static_cast<uint32_t>(SettingNumberFromText(
          read("QuietNetworkKB"), defaults.networkBytesPerSecond / 1024, 1, kNetworkKBMax)) *
      1024;
  settings.quiet.minutes =
      SettingNumberFromText(read("QuietMinutes"), defaults.minutes, 1, kQuietMinutesMax);
  return settings;
}

void StoreKeptCondition(const ConditionSettings& settings, const RunCondition* pending) {
  // Without KeepCondition nothing is written, and the file keeps whatever Condition it already
  // had.
  if (!settings.keepCondition) return;
  IniFile ini(SettingsFilePath());
  // With nothing pending the Condition key is written empty rather than left holding an older
  // condition.
  const std::string text = pending ? ConditionToText(*pending) : std::string();
  if (!ini.WriteString(kSection, "Condition", text.c_str())) {
    throw SettingsError("Unable to write to " + ini.Path());
  }
}
