// Script text reaches a redirected standard output as Windows lines, and /check reads files
// without changing them.
#include "control/script_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "control/kernel_handle.h"
#include "control/settings_file_access.h"

namespace {

std::string TempPath(const std::string& name) {
  char folder[MAX_PATH];
  ::GetTempPathA(sizeof folder, folder);
  return std::string(folder) + name + "-" + std::to_string(::GetCurrentProcessId());
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ScriptOutputTest, ARedirectedOutputGetsTheTextInWindowsLines) {
  const std::string path = TempPath("script-output.txt");
  {
    const KernelHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    const HANDLE previous = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, file.Get());
    // Not quiet: a message box here would block the test, so the text must go to the file.
    ShowScriptText("One-shot: Shutdown at 23:40\nNext scheduled run: Shutdown at 22:00",
                   TextKind::Warning, false);
    ::SetStdHandle(STD_OUTPUT_HANDLE, previous);
  }
  EXPECT_EQ(ReadAll(path),
            "One-shot: Shutdown at 23:40\r\nNext scheduled run: Shutdown at 22:00\r\n");
  std::remove(path.c_str());
}

class SettingsFileAccessTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = TempPath("duskwatch.ini");
    std::ofstream(path_, std::ios::binary) << "[Settings]\nAction=Shutdown\n";
  }
  void TearDown() override { std::remove(path_.c_str()); }
  std::string path_;
};

TEST_F(SettingsFileAccessTest, AnOrdinaryFileIsReadableAndWritableAndStaysUnchanged) {
  const SettingsFileReading reading = ReadSettingsFileAccess(path_);
  EXPECT_TRUE(reading.exists);
  EXPECT_TRUE(reading.readable);
  EXPECT_TRUE(reading.writable);
  EXPECT_EQ(ReadAll(path_), "[Settings]\nAction=Shutdown\n");
}

// Another program holding the file open for reading only (root ignores a read-only attribute
// under Wine, so sharing is what denies the write here).
TEST_F(SettingsFileAccessTest, AFileSharedForReadingOnlyIsNotWritable) {
  const KernelHandle held(::CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  const SettingsFileReading reading = ReadSettingsFileAccess(path_);
  EXPECT_TRUE(reading.readable);
  EXPECT_FALSE(reading.writable);
}

TEST_F(SettingsFileAccessTest, AFileHeldExclusivelyIsNeitherReadableNorWritable) {
  const KernelHandle held(::CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  const SettingsFileReading reading = ReadSettingsFileAccess(path_);
  EXPECT_TRUE(reading.exists);
  EXPECT_FALSE(reading.readable);
  EXPECT_FALSE(reading.writable);
}

TEST_F(SettingsFileAccessTest, AMissingFileIsNotCreated) {
  std::remove(path_.c_str());
  const SettingsFileReading reading = ReadSettingsFileAccess(path_);
  EXPECT_FALSE(reading.exists);
  // The temporary folder is this user's to write in; where the system cannot tell, unknown.
  EXPECT_NE(reading.creatable, std::optional<bool>(false));
  EXPECT_EQ(::GetFileAttributesA(path_.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
