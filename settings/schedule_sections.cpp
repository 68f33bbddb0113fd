#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/settings_file.h"

namespace {

// A line of an INI file cannot hold a line break, so this default comes back only when the key
// is absent.
constexpr char kAbsent[] = "\n";

std::string Lowered(std::string text) {
  if (!text.empty()) CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// Whether section `name` may be in a file whose sections are `names` (nothing: not known).
// Names are compared as the reads find them, without regard to case.
bool MayBeListed(const std::optional<std::vector<std::string>>& names, const std::string& name) {
  if (!names) return true;
  const std::string wanted = Lowered(name);
  for (const std::string& listed : *names) {
    if (Lowered(listed) == wanted) return true;
  }
  return false;
}

SectionValues ReadSection(const SettingsFile& file, const std::string& section) {
  SectionValues values;
  for (const char* key : kScheduleKeys) {
    std::string value = file.Read(section.c_str(), key, kAbsent);
    if (value != kAbsent) values[key] = std::move(value);
  }
  return values;
}

}  // namespace

std::vector<ScheduleSection> LoadScheduleSections(SettingsStore& store) {
  const SettingsFile file(store);
  // One read lists the sections: an absent one costs no read of its keys.
  const std::optional<std::vector<std::string>> names = file.SectionNames();
  return ReadScheduleSections([&file, &names](const std::string& section) {
    return MayBeListed(names, section) ? ReadSection(file, section) : SectionValues{};
  });
}

void StoreScheduleEntry(int number, const ScheduleEntry& entry, SettingsStore& store) {
  SettingsFile file(store);
  const std::string section = ScheduleSectionName(number);
  for (const auto& [key, value] : ScheduleEntryValues(entry)) {
    file.Write(section.c_str(), key, value.c_str());
  }
}

void StoreScheduleEnabled(int number, bool enabled, SettingsStore& store) {
  SettingsFile file(store);
  file.Write(ScheduleSectionName(number).c_str(), "Enabled", enabled ? "Yes" : "No");
}

void RemoveScheduleSection(int number, SettingsStore& store) {
  SettingsFile file(store);
  // No key: the private-profile functions remove the whole section.
  file.Write(ScheduleSectionName(number).c_str(), nullptr, nullptr);
}
