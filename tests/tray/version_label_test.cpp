/*
 * Checks the version-label helpers: the hex name of a version resource's translation block, the
 * bare file name of the running executable, and reading a file's version string, which comes back
 * empty when there is none.
 */
#include "tray/version_label.h"

#include <gtest/gtest.h>

TEST(TranslationBlockName, IsLanguageThenCodePageInUpperCaseHex) {
  const struct {
    DWORD translation;
    const char* name;
  } cases[] = {
      {0x04E40409, "040904E4"}, {0x04B00409, "040904B0"}, {0x00000000, "00000000"},
      {0xFFFFFFFF, "FFFFFFFF"}, {0x000004E4, "04E40000"}, {0x0C0A0000, "00000C0A"},
  };
  // The translation's low word is written first and its high word second, so 0x04E40409 gives 0409
  // followed by 04E4.
  for (const auto& c : cases) EXPECT_EQ(TranslationBlockName(c.translation), c.name);
}

TEST(RunningModuleFileName, IsTheExecutableNameWithoutDirectory) {
  EXPECT_EQ(RunningModuleFileName(), "tray_tests.exe");
}

TEST(ReadFileVersion, IsEmptyForAFileWithoutVersionResource) {
  // The test executable carries no version resource, so it reads the same as a missing file.
  EXPECT_EQ(ReadFileVersion(RunningModuleFileName()), "");
  EXPECT_EQ(ReadFileVersion("no_such_file_here.exe"), "");
}

TEST(ReadFileVersion, ReadsTheFileVersionOfASystemLibrary) {
  // Wine's libraries carry version resources like Windows' own.
  const std::string version = ReadFileVersion("comctl32.dll");
  ASSERT_FALSE(version.empty());
  EXPECT_TRUE(isdigit(static_cast<unsigned char>(version[0]))) << version;
  EXPECT_NE(version.find('.'), std::string::npos) << version;
}
