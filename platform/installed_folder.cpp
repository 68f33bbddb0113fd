/*
 * Decides whether a user's settings belong in the profile. ReadInstallFolder takes the install
 * folder from the registry. InstalledSettingsFolder compares that folder with the program's
 * folder, after giving both a trailing backslash. Only on a match does it return a folder under
 * APPDATA, creating it first.
 */
#include "platform/installed_folder.h"

#include <windows.h>

#include <vector>

namespace {

std::optional<std::string> ReadInstallFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::string> folder;
  DWORD type = 0;
  DWORD size = 0;
  // The first query asks only for the type and size. A value that is not REG_SZ, is empty or is
  // over 32768 bytes gives no folder.
  if (RegQueryValueExA(key, kInstallFolderValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_SZ && size > 0 && size <= 32768) {
    // The extra byte stays NUL, so a REG_SZ stored without its terminator still ends the string.
    std::vector<char> text(size + 1, '\0');
    if (RegQueryValueExA(key, kInstallFolderValue, nullptr, &type,
                         reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS) {
      folder = text.data();
    }
  }
  RegCloseKey(key);
  return folder;
}

std::string WithBackslash(std::string folder) {
  // Either slash counts as a trailing separator, so "C:\App" and "C:\App\" compare equal.
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

}  // namespace

std::optional<std::string> InstalledSettingsFolder(const std::string& programFolder) {
  const std::optional<std::string> installed = ReadInstallFolder();
  if (!installed || installed->empty()) return std::nullopt;
  // Paths compare without regard to case, as the file system does.
  if (lstrcmpiA(WithBackslash(*installed).c_str(), WithBackslash(programFolder).c_str()) != 0) {
    return std::nullopt;
  }
  char appData[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA("APPDATA", appData, sizeof appData);
  // A result at or above the buffer size is the size needed, meaning the value did not fit; that
  // and 0 both give no folder.
  if (length == 0 || length >= sizeof appData) return std::nullopt;
  const std::string folder = WithBackslash(appData) + "Duskwatch\\";
  // The private-profile functions create the file but not its folder.
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}
