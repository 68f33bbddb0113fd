#include "tray/ini_file.h"

#include <windows.h>

#include <atomic>
#include <utility>

namespace {
std::atomic<unsigned long> gCallCount{0};
}  // namespace

unsigned long IniFileCallCount() { return gCallCount.load(); }

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

IniFile::~IniFile() {
  // With no section, key or value the call writes nothing and flushes the system's cache of
  // the file to disk. Its result says nothing useful (Wine answers FALSE even on success), and
  // there is no one to tell from a destructor.
  ++gCallCount;
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
}

std::string IniFile::ReadString(const char* section, const char* key,
                                const char* defaultValue) const {
  char buffer[kValueBuffer];
  ++gCallCount;
  DWORD length = GetPrivateProfileStringA(section, key, defaultValue, buffer,
                                          static_cast<DWORD>(sizeof buffer), path_.c_str());
  return std::string(buffer, length);
}

bool IniFile::WriteString(const char* section, const char* key, const char* value) {
  ++gCallCount;
  return WritePrivateProfileStringA(section, key, value, path_.c_str()) != FALSE;
}
