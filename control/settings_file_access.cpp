/*
 * Reports whether this user can read, write or create the settings file, without changing
 * anything. ReadSettingsFileAccess first asks whether the path exists. If it does, it tries
 * opening the file for reading and for writing. If it does not, it asks MayCreateFilesIn about the
 * folder that would hold it, which runs AccessCheck with the folder's security descriptor and an
 * identification copy of the process token.
 */
#include "control/settings_file_access.h"

#include <windows.h>

#include <vector>

#include "control/kernel_handle.h"

namespace {

// Opening for writing changes neither the file nor its times; the handle is closed at once.
bool CanOpen(const std::string& path, DWORD access) {
  const KernelHandle file(::CreateFileA(path.c_str(), access,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return static_cast<bool>(file);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  // The folder keeps its trailing separator: "C:\a\b.ini" gives "C:\a\", and a bare "b.ini" gives
  // ".".
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

}  // namespace

std::optional<bool> MayCreateFilesIn(const std::string& folder) {
  const SECURITY_INFORMATION parts =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  ::GetFileSecurityA(folder.c_str(), parts, nullptr, 0, &needed);
  // The first call passes no buffer and only learns the size; a size of zero means no descriptor
  // can be read.
  if (needed == 0) return std::nullopt;
  // The size is rounded up to whole DWORDs so the descriptor is aligned: 130 bytes give 33 DWORDs.
  std::vector<DWORD> descriptor((needed + sizeof(DWORD) - 1) / sizeof(DWORD));
  if (!::GetFileSecurityA(folder.c_str(), parts, descriptor.data(), needed, &needed)) {
    return std::nullopt;
  }
  // AccessCheck wants an impersonation token: this thread's copy of the process's own.
  if (!::ImpersonateSelf(SecurityIdentification)) return std::nullopt;
  HANDLE opened = nullptr;
  const BOOL ok = ::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &opened);
  ::RevertToSelf();
  if (!ok) return std::nullopt;
  const KernelHandle token(opened);

  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                          FILE_ALL_ACCESS};
  DWORD desired = FILE_ADD_FILE;
  ::MapGenericMask(&desired, &mapping);
  PRIVILEGE_SET privileges{};
  DWORD privilegesLength = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  if (!::AccessCheck(descriptor.data(), token.Get(), desired, &mapping, &privileges,
                     &privilegesLength, &granted, &allowed)) {
    return std::nullopt;
  }
  return allowed != FALSE;
}

SettingsFileReading ReadSettingsFileAccess(const std::string& path) {
  SettingsFileReading reading;
  reading.path = path;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  reading.exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (reading.exists) {
    reading.readable = CanOpen(path, GENERIC_READ);
    reading.writable = CanOpen(path, GENERIC_WRITE);
  } else {
    // For a missing file only creation is asked; readable and writable keep their defaults.
    reading.creatable = MayCreateFilesIn(FolderOf(path));
  }
  return reading;
}
