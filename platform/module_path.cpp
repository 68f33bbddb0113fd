#include "platform/module_path.h"

#include <windows.h>

#include <vector>

namespace {

// Backslash, slash and the colon of a drive all end a directory part.
constexpr char kSeparators[] = "\\/:";

}  // namespace

std::string RunningModulePath() {
  // GetModuleFileNameA truncates silently when the buffer is too small: grow until the
  // result is shorter than the buffer.
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

std::string DirectoryOf(const std::string& path) {
  const size_t end = path.find_last_of(kSeparators);
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

std::string FileNameOf(const std::string& path) {
  const size_t end = path.find_last_of(kSeparators);
  return end == std::string::npos ? path : path.substr(end + 1);
}
