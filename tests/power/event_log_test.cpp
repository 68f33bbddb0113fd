// WriteEventLogEntry against the recording fake, and against Wine's real registry.
#include "power/event_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "fakes/fake_power_api.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The key the writer must create under HKLM for the Duskwatch source, and the message file path
// the tests pass in.
constexpr char kKey[] = "System\\CurrentControlSet\\Services\\EventLog\\Application\\Duskwatch";
constexpr char kPath[] = "C:\\Program Files\\Duskwatch\\Duskwatch.exe";

// Each test installs a fresh fake as the current power API for the fixture's lifetime, and
// TearDown fails the test if any handle the fake handed out is still open.
class EventLogWriter : public ::testing::Test {
 protected:
  FakePowerApi api_;
  ScopedPowerApi scope_{api_};

  // The defaults give type 0 and id 1, which Entries lists as "0:1".
  void Write(uint16_t type = 0, uint32_t id = 1, const std::string& text = "1/2/2026 3:04 AM") {
    WriteEventLogEntry("Duskwatch", kPath, type, id, text);
  }
  void TearDown() override { EXPECT_THAT(api_.liveHandles, IsEmpty()) << "a handle leaked"; }
};

TEST_F(EventLogWriter, RegistersTheMessageFileReportsOneEventAndReleasesEverything) {
  Write(0, 1, "1/2/2026 3:04:05 AM");
  // The exact order is the version check, creating the key, and writing the value as type 2 with a
  // size that counts the path's NUL (sizeof the array). Then come closing the key, registering the
  // source, one report and deregistering.
  EXPECT_THAT(
      api_.calls,
      ElementsAre("GetVersionExA", std::string("RegCreateKeyExA(HKLM, ") + kKey + ", 0, 0xF003F)",
                  "RegSetValueExA(key, EventMessageFile, 2, " + std::to_string(sizeof(kPath)) + ")",
                  "RegCloseKey(key)", "RegisterEventSourceA(null, Duskwatch)",
                  "ReportEventA(source, 0, 1)", "DeregisterEventSource(source)"));
}

TEST_F(EventLogWriter, ValueIsTheMessageFileAsExpandStringWithItsNul) {
  Write();
  ASSERT_EQ(api_.valueWrites.size(), 1u);
  const auto& value = api_.valueWrites[0];
  EXPECT_EQ(value.name, "EventMessageFile");
  EXPECT_EQ(value.type, static_cast<DWORD>(REG_EXPAND_SZ));
  // The path has 40 characters, so 41 bytes are written, the last one a NUL.
  EXPECT_EQ(value.data.size(), std::string(kPath).size() + 1);
  EXPECT_EQ(std::string(value.data.begin(), value.data.end()), std::string(kPath) + '\0');
}

TEST_F(EventLogWriter, ReportHasTypeIdCategoryZeroNoSidOneStringNoData) {
  Write(1, 102, "!!!");
  ASSERT_EQ(api_.reports.size(), 1u);
  const auto& r = api_.reports[0];
  // sourceRegistered records that ReportEventA got the handle RegisterEventSourceA returned; the
  // one insertion string is the text given to Write.
  EXPECT_TRUE(r.sourceRegistered);
  EXPECT_EQ(r.type, 1);
  EXPECT_EQ(r.category, 0);
  EXPECT_EQ(r.id, 102u);
  EXPECT_FALSE(r.sidGiven);
  EXPECT_THAT(r.strings, ElementsAre("!!!"));
  EXPECT_EQ(r.dataSize, 0u);
  EXPECT_FALSE(r.dataGiven);
}

TEST_F(EventLogWriter, TheValueIsWrittenAtEveryCall) {
  Write();
  // A second call with another path rewrites the value rather than keeping the first one.
  WriteEventLogEntry("Duskwatch", "E:\\Moved\\Duskwatch.exe", 0, 2, "x");
  ASSERT_EQ(api_.valueWrites.size(), 2u);
  EXPECT_EQ(std::string(api_.valueWrites[1].data.begin(), api_.valueWrites[1].data.end()),
            std::string("E:\\Moved\\Duskwatch.exe") + '\0');
  EXPECT_EQ(api_.reports.size(), 2u);
}

TEST_F(EventLogWriter, KeyThatCannotBeOpenedIsSkippedAndTheEventStillReported) {
  // With the key refused there is nothing to write to or close, but the source is still registered
  // and the event reported.
  api_.regCreateStatus = ERROR_ACCESS_DENIED;
  Write();
  EXPECT_EQ(api_.CountCalls("RegSetValueExA"), 0u);
  EXPECT_EQ(api_.CountCalls("RegCloseKey"), 0u);
  EXPECT_THAT(api_.Entries(), ElementsAre("0:1"));
}

TEST_F(EventLogWriter, ReportIsMadeEvenWithoutRegistrationAndNothingIsDeregistered) {
  // The report then goes out with a null source, and nothing is deregistered because nothing was
  // registered.
  api_.registerSucceeds = false;
  Write();
  ASSERT_EQ(api_.reports.size(), 1u);
  EXPECT_FALSE(api_.reports[0].sourceRegistered);
  EXPECT_EQ(api_.CountCalls("ReportEventA(null, 0, 1)"), 1u);
  EXPECT_EQ(api_.CountCalls("DeregisterEventSource"), 0u);
}

TEST_F(EventLogWriter, OffNtNothingAtAllIsTouched) {
  // Platform ids other than 2, across several versions, all stop right after the version check: no
  // key, no source, no report.
  for (const OsVersion v :
       {OsVersion{1, 4, 10}, OsVersion{1, 4, 0}, OsVersion{0, 3, 10}, OsVersion{3, 5, 1}}) {
    api_.calls.clear();
    api_.version = v;
    Write();
    EXPECT_THAT(api_.calls, ElementsAre("GetVersionExA"));
  }
  EXPECT_THAT(api_.reports, IsEmpty());
}

TEST_F(EventLogWriter, ValueThatCannotBeSetRaisesAndReportsNothing) {
  // A failed RegSetValueExA throws EventLogError naming the value; the key is closed before the
  // exception leaves, and no source is registered.
  api_.regSetStatus = ERROR_ACCESS_DENIED;
  try {
    Write();
    FAIL() << "no error raised";
  } catch (const EventLogError& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for 'EventMessageFile'");
  }
  EXPECT_EQ(api_.CountCalls("RegCloseKey(key)"), 1u);  // the key is still closed
  EXPECT_EQ(api_.CountCalls("RegisterEventSourceA"), 0u);
  EXPECT_THAT(api_.reports, IsEmpty());
}

TEST_F(EventLogWriter, ItsErrorIsARuntimeError) {
  // Because EventLogError is a std::runtime_error, callers that catch runtime_error also catch the
  // writer's failure.
  api_.regSetStatus = ERROR_ACCESS_DENIED;
  EXPECT_THROW(Write(), std::runtime_error);
}

// ---- Against the real system (Wine) ----

struct RegistryValue {
  LONG status = ERROR_FILE_NOT_FOUND;
  DWORD type = REG_NONE;
  std::vector<char> data;
};

// Reads EventMessageFile from the real registry in two steps: a query with no buffer learns the
// size, then a second query fills the vector. status holds the result of the last call made, so a
// missing key or value shows there.
RegistryValue ReadMessageFileValue() {
  RegistryValue value;
  HKEY key = nullptr;
  value.status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE, &key);
  if (value.status != ERROR_SUCCESS) return value;
  DWORD size = 0;
  value.status = RegQueryValueExA(key, "EventMessageFile", nullptr, &value.type, nullptr, &size);
  if (value.status == ERROR_SUCCESS) {
    value.data.resize(size);
    value.status = RegQueryValueExA(key, "EventMessageFile", nullptr, &value.type,
                                    reinterpret_cast<BYTE*>(value.data.data()), &size);
    // The second query reports the bytes it actually wrote, and the vector is trimmed to that
    // count.
    value.data.resize(size);
  }
  RegCloseKey(key);
  return value;
}

TEST(EventLogWriterReal, LeavesEventMessageFileHoldingExactlyThePathPassed) {
  // This test runs the real writer under Wine, so the process must be able to create the HKLM key;
  // the value must hold the path followed by exactly one NUL.
  WriteEventLogEntry("Duskwatch", kPath, 0, 9, "1/2/2026 3:04:05 AM");
  RegistryValue value = ReadMessageFileValue();
  ASSERT_EQ(value.status, ERROR_SUCCESS) << "HKLM\\" << kKey << " EventMessageFile not found";
  EXPECT_EQ(value.type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(std::string(value.data.begin(), value.data.end()), std::string(kPath) + '\0');

  // The executable moved: its next event rewrites the value.
  const std::string self = Win32PowerApiInstance().ExecutablePath();
  WriteEventLogEntry("Duskwatch", self, 1, 103, "!!!");
  value = ReadMessageFileValue();
  ASSERT_EQ(value.status, ERROR_SUCCESS);
  EXPECT_EQ(value.type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(std::string(value.data.begin(), value.data.end()), self + '\0');
}

}  // namespace
