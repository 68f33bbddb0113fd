#include "tray/schedule_entries.h"

#include <string>

#include "tray/ini_file.h"
#include "tray/settings.h"

namespace {

// A line of an INI file cannot hold a line break, so this default comes back only when the key
// is absent.
constexpr char kAbsent[] = "\n";

class ScheduleFile {
 public:
  ScheduleFile() : ini_(SettingsFilePath()) {}

  SectionValues Read(const std::string& section) const {
    SectionValues values;
    for (const char* key : kScheduleKeys) {
      std::string value = ini_.ReadString(section.c_str(), key, kAbsent);
      if (value != kAbsent) values[key] = std::move(value);
    }
    return values;
  }

  void Write(const std::string& section, const char* key, const char* value) {
    if (!ini_.WriteString(section.c_str(), key, value)) {
      throw SettingsError("Unable to write to " + ini_.Path());
    }
  }

 private:
  IniFile ini_;
};

}  // namespace

std::vector<ScheduleSection> LoadScheduleSections() {
  const ScheduleFile file;
  return ReadScheduleSections([&file](const std::string& section) { return file.Read(section); });
}

void StoreScheduleEntry(int number, const ScheduleEntry& entry) {
  ScheduleFile file;
  const std::string section = ScheduleSectionName(number);
  for (const auto& [key, value] : ScheduleEntryValues(entry)) {
    file.Write(section, key, value.c_str());
  }
}

void StoreScheduleEnabled(int number, bool enabled) {
  ScheduleFile file;
  file.Write(ScheduleSectionName(number), "Enabled", enabled ? "Yes" : "No");
}

void RemoveScheduleSection(int number) {
  ScheduleFile file;
  // No key: the private-profile functions remove the whole section.
  file.Write(ScheduleSectionName(number), nullptr, nullptr);
}
