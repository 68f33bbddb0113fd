#include "tray/schedule_entries.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tray/ini_file.h"
#include "tray/settings.h"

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

class ScheduleFile {
 public:
  ScheduleFile() : ini_(SettingsFilePath()) {}
  std::optional<std::vector<std::string>> SectionNames() const { return ini_.SectionNames(); }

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
  // One read lists the sections: an absent one costs no read of its keys.
  const std::optional<std::vector<std::string>> names = file.SectionNames();
  return ReadScheduleSections([&file, &names](const std::string& section) {
    return MayBeListed(names, section) ? file.Read(section) : SectionValues{};
  });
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
