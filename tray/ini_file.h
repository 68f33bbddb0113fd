// Access to INI files through the system's private-profile functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/scoped_override.h"

// The private-profile functions as the settings use them. A seam, so that a test can record
// what an operation does to the file; the product always uses the system's.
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

// The store in use: the innermost ScopedSettingsStore's, else PrivateProfileStore().
SettingsStore& CurrentSettingsStore();

// Puts another store in place for its lifetime (tests), then restores the previous one.
using ScopedSettingsStore = ScopedOverride<SettingsStore>;

// An accessor on one INI file. It holds nothing but the path: each read and each write is one
// call that opens, parses and (for a write) rewrites the file itself. Releasing the accessor
// flushes the system's cached copy of the file, so one operation's accessor must not outlive
// the operation.
class IniFile {
 public:
  // Touches nothing on disk.
  explicit IniFile(std::string path);
  // Flushes the system's cached copy of the file.
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const std::string& Path() const { return path_; }

  // The value of key in section; defaultValue when the file, section or key is missing.
  // Section and key are found without regard to case; blanks around the value and one pair
  // of enclosing quotes are dropped; at most kMaxValue characters arrive.
  std::string ReadString(const char* section, const char* key, const char* defaultValue) const;

  // Writes key = value into section, creating the file and section when missing.
  // False when the system could not write the file.
  bool WriteString(const char* section, const char* key, const char* value);

  // The names of the file's sections, as its reads find them; nothing when they did not fit
  // in one read (the caller then asks for each section it wants).
  std::optional<std::vector<std::string>> SectionNames() const;

  static constexpr int kValueBuffer = 2048;
  static constexpr int kMaxValue = kValueBuffer - 1;

 private:
  std::string path_;
  SettingsStore& store_;
};
