// A SettingsStore that records every private-profile call ("Read Terminate",
// "Write Action=Reboot", "Flush") and passes it on to the system's store, so that the file
// behaves as usual. Passed to what is under test in place of PrivateProfileStore().
#pragma once

#include <string>
#include <vector>

#include "settings/settings_store.h"

class RecordingSettingsStore : public SettingsStore {
 public:
  std::string ReadString(const std::string& path, const char* section, const char* key,
                         const char* defaultValue, int bufferSize) override {
    calls_.push_back(std::string("Read ") + (key ? key : section ? "(section)" : "(sections)"));
    return PrivateProfileStore().ReadString(path, section, key, defaultValue, bufferSize);
  }
  bool WriteString(const std::string& path, const char* section, const char* key,
                   const char* value) override {
    calls_.push_back(std::string("Write ") + (key ? key : "(section)") + "=" +
                     (value ? value : "(removed)"));
    return PrivateProfileStore().WriteString(path, section, key, value);
  }
  void Flush(const std::string& path) override {
    calls_.push_back("Flush");
    PrivateProfileStore().Flush(path);
  }

  const std::vector<std::string>& calls() const { return calls_; }
  void Clear() { calls_.clear(); }

 private:
  std::vector<std::string> calls_;
};
