/*
 * Implements SettingsStore over the Win32 private-profile functions, with one instance for the
 * whole process handed out by PrivateProfileStore(). Each read copies into a fresh buffer of the
 * requested size, each write reports the system's success, and Flush asks the system to write out
 * its cached copy of the file.
 */
#include "settings/settings_store.h"

#include <windows.h>

#include <vector>

namespace {

class PrivateProfile final : public SettingsStore {
 public:
  std::string ReadString(const std::string& path, const char* section, const char* key,
                         const char* defaultValue, int bufferSize) override {
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    const DWORD length = GetPrivateProfileStringA(section, key, defaultValue, buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), path.c_str());
    // The returned length excludes the terminating null, so at most bufferSize - 1 characters
    // arrive and a longer value comes back cut short.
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
