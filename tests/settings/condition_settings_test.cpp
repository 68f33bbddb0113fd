// The keys of "Run action when…" in the real settings file.
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include "tray/settings_file_fixture.h"

namespace {

using ConditionSettingsTest = SettingsFileTest;

// With no settings file, the reads give the defaults: nothing kept, no vetoes, and quiet
// thresholds of 10 percent CPU, 50 KB per second (51200 bytes) and 10 minutes. Because
// KeepCondition is not Yes, StoreKeptCondition writes nothing, so the file is still not created
// afterwards.
TEST_F(ConditionSettingsTest, WithoutTheKeysNothingIsKeptOrVetoedAndNothingIsWritten) {
  const ConditionSettings settings = ReadConditionSettings();
  EXPECT_FALSE(settings.keepCondition);
  EXPECT_FALSE(settings.kept);
  EXPECT_FALSE(settings.vetoes.onBattery);
  EXPECT_TRUE(settings.vetoes.programs.empty());
  EXPECT_EQ(settings.quiet.cpuPercent, 10);
  EXPECT_EQ(settings.quiet.networkBytesPerSecond, 50u * 1024);
  EXPECT_EQ(settings.quiet.minutes, 10);
  RunCondition idle{ConditionKind::Idle, 30, 0, ""};
  StoreKeptCondition(settings, &idle);
  EXPECT_FALSE(FileExists());
}

TEST_F(ConditionSettingsTest, ReadsEveryKey) {
  // The Condition value carries a kind, a process id and a program name. VetoPrograms is split at
  // commas, dropping the blank after the comma. QuietNetworkKB is multiplied by 1024, so 200 reads
  // as 204800 bytes per second.
  WriteFileText("[Settings]\r\nKeepCondition=Yes\r\nCondition=ProgramEnds 4242 backup.exe\r\n"
                "VetoOnBattery=Yes\r\nVetoPrograms=obs64, render.exe\r\nQuietCpuPercent=25\r\n"
                "QuietNetworkKB=200\r\nQuietMinutes=5\r\n");
  const ConditionSettings settings = ReadConditionSettings();
  EXPECT_TRUE(settings.keepCondition);
  ASSERT_TRUE(settings.kept);
  EXPECT_EQ(settings.kept->kind, ConditionKind::ProgramEnds);
  EXPECT_EQ(settings.kept->pid, 4242u);
  EXPECT_EQ(settings.kept->program, "backup.exe");
  EXPECT_TRUE(settings.vetoes.onBattery);
  EXPECT_EQ(settings.vetoes.programs, (std::vector<std::string>{"obs64", "render.exe"}));
  EXPECT_EQ(settings.quiet.cpuPercent, 25);
  EXPECT_EQ(settings.quiet.networkBytesPerSecond, 200u * 1024);
  EXPECT_EQ(settings.quiet.minutes, 5);
}

TEST_F(ConditionSettingsTest, OnlyAnExactYesKeepsACondition) {
  // Neither the lower-case "yes" nor "1" counts as true, so the Condition line is not taken up as
  // a kept condition.
  WriteFileText("[Settings]\r\nKeepCondition=yes\r\nCondition=Idle 30\r\nVetoOnBattery=1\r\n");
  const ConditionSettings settings = ReadConditionSettings();
  EXPECT_FALSE(settings.keepCondition);
  EXPECT_FALSE(settings.kept);
  EXPECT_FALSE(settings.vetoes.onBattery);
}

// Condition is written only because KeepCondition=Yes, and it is appended after the keys already
// in the section. Storing nullptr stops it reading back as a condition.
TEST_F(ConditionSettingsTest, AKeptConditionIsWrittenAndClearedInItsKey) {
  WriteFileText("[Settings]\r\nAction=Shutdown\r\nKeepCondition=Yes\r\n");
  ConditionSettings settings = ReadConditionSettings();
  RunCondition idle{ConditionKind::Idle, 30, 0, ""};
  StoreKeptCondition(settings, &idle);
  settings = ReadConditionSettings();
  ASSERT_TRUE(settings.kept);
  EXPECT_EQ(settings.kept->minutes, 30);
  StoreKeptCondition(settings, nullptr);
  EXPECT_FALSE(ReadConditionSettings().kept);
  // Condition stays listed after the clear, in its appended place after Action and KeepCondition.
  EXPECT_EQ(Keys(), (std::vector<std::string>{"Action", "KeepCondition", "Condition"}));
}

}  // namespace
