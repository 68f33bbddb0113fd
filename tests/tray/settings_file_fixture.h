// A test fixture around the real settings file beside the test executable: it starts and ends
// every test with no file there, and reads and writes the file's bytes behind the back of the
// private-profile functions.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings.h"

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = SettingsFilePath();
    RemoveSettingsFile();
  }
  void TearDown() override { RemoveSettingsFile(); }

  const std::string& path() const { return path_; }

  bool FileExists() const { return GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }

  void WriteFileText(const std::string& text) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(out) << "cannot create " << path_;
    out << text;
  }

  std::string ReadFileText() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The "Key=value" lines of the file in order of appearance, as (key, value) pairs.
  std::vector<std::pair<std::string, std::string>> Entries() const {
    std::vector<std::pair<std::string, std::string>> entries;
    std::istringstream lines(ReadFileText());
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      size_t eq = line.find('=');
      if (line.empty() || line[0] == '[' || line[0] == ';' || eq == std::string::npos) continue;
      entries.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return entries;
  }

  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& entry : Entries()) keys.push_back(entry.first);
    return keys;
  }

  // Removes whatever a test left under the settings file's name (a file, read-only or not,
  // or a directory standing in its place).
  void RemoveSettingsFile() const {
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path_.c_str());
    RemoveDirectoryA(path_.c_str());
    ASSERT_FALSE(FileExists()) << "cannot remove " << path_;
  }

 private:
  std::string path_;
};

// Holds a file open for reading and shares it for reading only, as an editor or a backup
// program can: the private-profile functions can still read it but can no longer rewrite it.
class FileReadLock {
 public:
  explicit FileReadLock(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~FileReadLock() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  FileReadLock(const FileReadLock&) = delete;
  FileReadLock& operator=(const FileReadLock&) = delete;

  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};
