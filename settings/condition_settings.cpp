/*
 * Reads the "Run action when…" keys of section Settings into a ConditionSettings and writes the
 * kept condition back. Each function opens its own SettingsFile, whose destructor flushes the
 * store when the function returns.
 */
#include "settings/condition_settings.h"

#include <string>

#include "settings/settings_file.h"

namespace {

constexpr int kCpuPercentMax = 100;
constexpr int kNetworkKBMax = 1024 * 1024;  // 1 GB a second
constexpr int kQuietMinutesMax = 24 * 60;

}  // namespace

ConditionSettings ReadConditionSettings(SettingsStore& store) {
  const SettingsFile file(store);
  auto read = [&](const char* key) { return file.Read(key, ""); };
  ConditionSettings settings;
  settings.keepCondition = read("KeepCondition") == "Yes";
  if (settings.keepCondition) settings.kept = ConditionFromText(read("Condition"));
  settings.vetoes.onBattery = read("VetoOnBattery") == "Yes";
  settings.vetoes.programs = ProgramListFromText(read("VetoPrograms"));
  const QuietLimits defaults;
  settings.quiet.cpuPercent =
      SettingNumberFromText(read("QuietCpuPercent"), defaults.cpuPercent, 1, kCpuPercentMax);
  // Read in KB and stored in bytes: QuietNetworkKB=50 gives 51200. The limit passed, 1048576 KB,
  // times 1024 is 2^30, which fits uint32_t.
  settings.quiet.networkBytesPerSecond =
      static_cast<uint32_t>(SettingNumberFromText(
          read("QuietNetworkKB"), defaults.networkBytesPerSecond / 1024, 1, kNetworkKBMax)) *
      1024;
  settings.quiet.minutes =
      SettingNumberFromText(read("QuietMinutes"), defaults.minutes, 1, kQuietMinutesMax);
  return settings;
}

void StoreKeptCondition(const ConditionSettings& settings, const RunCondition* pending,
                        SettingsStore& store) {
  // Without KeepCondition the file is left alone. With it and no pending condition, Condition is
  // written with an empty value.
  if (!settings.keepCondition) return;
  SettingsFile file(store);
  const std::string text = pending ? ConditionToText(*pending) : std::string();
  file.Write(SettingsKey::Condition, text.c_str());
}
