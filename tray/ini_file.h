// An accessor on one INI file through the system's private-profile functions.
// It holds nothing but the path: each read and each write is one call that opens, parses and
// (for a write) rewrites the file itself. Releasing the accessor flushes the system's cached
// copy of the file, so one operation's accessor must not outlive the operation.
#pragma once

#include <string>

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

  static constexpr int kValueBuffer = 2048;
  static constexpr int kMaxValue = kValueBuffer - 1;

 private:
  std::string path_;
};

// Private-profile calls made by this process so far, every kind counted; lets a test show
// that an operation touched the settings file not at all.
unsigned long IniFileCallCount();
