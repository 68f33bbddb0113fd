/*
 * Reads and writes INI files through the system's private-profile calls. PrivateProfile forwards
 * each call unchanged, and each IniFile method is one store call on its own path. An IniFile binds
 * to the current store when it is built, so a ScopedSettingsStore must already be in place by
 * then; the destructor flushes that same store.
 */
#include "tray/ini_file.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

class PrivateProfile final : public SettingsStore {
 public:
  std::string ReadString(const std::string& path, const char* section, const char* key,
                         const char* defaultValue, int bufferSize) override {
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    const DWORD length = GetPrivateProfileStringA(section, key, defaultValue, buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), path.c_str());
    // length counts the characters copied, so NULs inside a section-name list are kept.
    return std::string(buffer.data(), length);
  }

  bool WriteString(const std::string& path, const char* section, const char* key,
                   const char* value) override {
    return WritePrivateProfileStringA(section, key, value, path.c_str()) != FALSE;
  }

  void Flush(const std::string& path) override {
    // Its result says nothing useful (Wine answers FALSE even on success).
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
  }
};

}  // namespace

SettingsStore& PrivateProfileStore() {
  static PrivateProfile store;
  return store;
}

SettingsStore& CurrentSettingsStore() {
  return ScopedSettingsStore::CurrentOr(PrivateProfileStore());
}

// The store is captured here; a ScopedSettingsStore set up later does not reach this accessor.
IniFile::IniFile(std::string path) : path_(std::move(path)), store_(CurrentSettingsStore()) {}

IniFile::~IniFile() { store_.Flush(path_); }

std::string IniFile::ReadString(const char* section, const char* key,
                                const char* defaultValue) const {
  return store_.ReadString(path_, section, key, defaultValue, kValueBuffer);
}

std::optional<std::vector<std::string>> IniFile::SectionNames() const {
  // Without a section the read gives every section's name, each ended by a NUL; a list cut
  // short comes back exactly two characters short of the buffer.
  const std::string list = store_.ReadString(path_, nullptr, nullptr, "", kValueBuffer);
  // With 2048 characters, a cut list returns 2046 characters, so 2046 or more counts as cut.
  if (list.size() >= kValueBuffer - 2) return std::nullopt;
  std::vector<std::string> names;
  for (size_t start = 0; start < list.size();) {
    // Without a further NUL, find gives npos, clamped to the end: "a\0b" yields "a", then "b".
    const size_t end = std::min(list.find('\0', start), list.size());
    names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool IniFile::WriteString(const char* section, const char* key, const char* value) {
  return store_.WriteString(path_, section, key, value);
}
