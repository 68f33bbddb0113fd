#include "tray/version_label.h"

#include <cstdio>
#include <vector>

#include "platform/module_path.h"

std::string TranslationBlockName(DWORD translation) {
  char text[9];
  std::snprintf(text, sizeof text, "%04X%04X", static_cast<unsigned>(LOWORD(translation)),
                static_cast<unsigned>(HIWORD(translation)));
  return text;
}

std::string RunningModuleFileName() { return FileNameOf(RunningModulePath()); }

std::string ReadFileVersion(const std::string& fileName) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(fileName.c_str(), 0, size, block.data())) return {};

  std::string translation;
  void* value = nullptr;
  UINT valueLength = 0;
  if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &valueLength) && value &&
      valueLength >= sizeof(DWORD)) {
    translation = TranslationBlockName(*static_cast<const DWORD*>(value));
  }
  const std::string query = "\\StringFileInfo\\" + translation + "\\FileVersion";
  if (!VerQueryValueA(block.data(), query.c_str(), &value, &valueLength) || !value) return {};
  return static_cast<const char*>(value);
}
