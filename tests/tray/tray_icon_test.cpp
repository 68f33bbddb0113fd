#include "tray/tray_icon.h"

#include <gtest/gtest.h>

TEST(ShellHasNotificationArea, NeedsMajorVersionFourFromTheLowByte) {
  const struct {
    DWORD version;
    bool has;
  } cases[] = {
      {0x00000003, false},  // 3.x
      {0x00000A03, false},  // 3.10: the minor byte does not count
      {0x00000004, true},   // NT 4 / 95
      {0x0A000004, true},   // 98: build in the high word
      {0x00000105, true},   // XP 5.1
      {0x1DB10106, true},   // 7, as Wine reports it
      {0x8000000A, true},   // 10, with the 9x bit set in the high word
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShellHasNotificationArea(c.version), c.has) << std::hex << c.version;
}

TEST(TrayIcon, RecordIsTheFirstVersionWithIdZeroFlagsSevenAndTheTip) {
  // No shell runs for the unit tests, so the add itself may fail; the record is filled anyway.
  TrayIcon icon;
  HICON iconHandle = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));
  icon.AddToTray(nullptr, iconHandle);
  const NOTIFYICONDATAA& data = icon.Data();
  EXPECT_EQ(data.cbSize, static_cast<DWORD>(NOTIFYICONDATAA_V1_SIZE));
  EXPECT_EQ(data.uID, 0u);
  EXPECT_EQ(data.uFlags, 7u);
  EXPECT_EQ(data.uCallbackMessage, 0x477u);
  EXPECT_EQ(data.hIcon, iconHandle);
  EXPECT_STREQ(data.szTip, "Duskwatch");
}

TEST(TrayIcon, TaskbarCreatedIsTheShellsRegisteredMessage) {
  EXPECT_EQ(TrayIcon::TaskbarCreatedMessage(), RegisterWindowMessageA("TaskbarCreated"));
  EXPECT_GE(TrayIcon::TaskbarCreatedMessage(), 0xC000u);
}
