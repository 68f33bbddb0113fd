// The private-profile functions as the settings use them. A seam, so that a test can record
// what an operation does to the file: whoever makes the Settings copy passes it in, and the
// product passes PrivateProfileStore().
#pragma once

#include <string>

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // GetPrivateProfileStringA of key in section of the file at `path`, into a buffer of
  // `bufferSize` characters: at most bufferSize - 1 arrive. defaultValue when the file,
  // section or key is missing.
  virtual std::string ReadString(const std::string& path, const char* section, const char* key,
                                 const char* defaultValue, int bufferSize) = 0;
  // WritePrivateProfileStringA; false when the system could not write the file.
  virtual bool WriteString(const std::string& path, const char* section, const char* key,
                           const char* value) = 0;
  // WritePrivateProfileStringA with no section, key or value: writes nothing and flushes the
  // system's cached copy of the file.
  virtual void Flush(const std::string& path) = 0;
};

// The system's private-profile functions.
SettingsStore& PrivateProfileStore();
