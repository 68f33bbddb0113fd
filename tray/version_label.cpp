#include "tray/version_label.h"

#include <vector>

#include "platform/module_path.h"

std::string TranslationBlockName(DWORD translation) {
  // The language word, then the code page word, each in four upper-case hex digits. Written
  // by hand: one printf call links the C library's whole formatter.
  const DWORD words = (static_cast<DWORD>(LOWORD(translation)) << 16) | HIWORD(translation);
  std::string text(8, '0');
  for (int i = 0; i < 8; ++i) text[i] = "0123456789ABCDEF"[(words >> (28 - 4 * i)) & 0xF];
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
