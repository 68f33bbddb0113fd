// The version and capability probes, against the recording fake and against real Wine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_power_api.h"
#include "power/power.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One row of the probe table. The version triple reads as platform id, major and minor, and it is
// what the fake hands back from GetVersionExA. Four flags give the expected answers of the version
// probes, and asksPowrprof says whether the capability probes should load powrprof.dll at all.
struct ProbeCase {
  const char* name;
  OsVersion version;
  bool xp, w2000, nt, w9x;
  bool asksPowrprof;
};

// XP means exactly 5.1 and 2000 exactly 5.0, so 5.2 and later are neither. Powrprof is asked on
// platform 1 and on platform 2 from 5.0 up, but never on platform 0, NT 4.0 or an unknown platform
// 3.
const ProbeCase kProbeCases[] = {
    {"Win32s", {0, 3, 10}, false, false, false, false, false},
    {"Windows 95", {1, 4, 0}, false, false, false, true, true},
    {"Windows 98", {1, 4, 10}, false, false, false, true, true},
    {"NT 4.0", {2, 4, 0}, false, false, true, false, false},
    {"Windows 2000", {2, 5, 0}, false, true, true, false, true},
    {"Windows XP", {2, 5, 1}, true, false, true, false, true},
    {"Server 2003", {2, 5, 2}, false, false, true, false, true},
    {"Vista", {2, 6, 0}, false, false, true, false, true},
    {"Windows 7", {2, 6, 1}, false, false, true, false, true},
    {"Windows 10", {2, 10, 0}, false, false, true, false, true},
    {"platform 3", {3, 5, 1}, false, false, false, false, false},
};

// Each probe asks GetVersionExA again on every call, so four probes give exactly four calls per
// case; SCOPED_TRACE tags any failure with the row's name.
TEST(VersionProbes, AnswerFromGetVersionExAskedAfreshEachTime) {
  for (const ProbeCase& c : kProbeCases) {
    SCOPED_TRACE(c.name);
    FakePowerApi api;
    api.version = c.version;
    // A fresh fake per row keeps the call counts at zero for each case; while the scope lives the
    // probes' system calls land in api.
    ScopedPowerApi scope(api);
    EXPECT_EQ(IsWinXP(), c.xp);
    EXPECT_EQ(IsWin2000(), c.w2000);
    EXPECT_EQ(IsWinNT(), c.nt);
    EXPECT_EQ(IsWin9x(), c.w9x);
    EXPECT_EQ(api.CountCalls("GetVersionExA"), 4u);
  }
}

// Both exports answer true, so a true result can only mean powrprof was asked. Each probe loads
// the library itself, giving two loads where it is asked and none elsewhere.
TEST(CapabilityProbes, LoadPowrprofExactlyWhereTheSystemHasIt) {
  for (const ProbeCase& c : kProbeCases) {
    SCOPED_TRACE(c.name);
    FakePowerApi api;
    api.version = c.version;
    api.isPwrSuspendAllowed = true;
    api.isPwrHibernateAllowed = true;
    ScopedPowerApi scope(api);
    EXPECT_EQ(SuspendAllowed(), c.asksPowrprof);
    EXPECT_EQ(HibernateAllowed(), c.asksPowrprof);
    EXPECT_EQ(api.CountCalls("LoadLibraryA(powrprof.dll)"), c.asksPowrprof ? 2u : 0u);
  }
}

// Apart from the version query, NT 4.0 makes no call at all, not even a failed load.
TEST(CapabilityProbes, NotLoadedOnNt4) {
  FakePowerApi api;
  api.version = {2, 4, 0};
  ScopedPowerApi scope(api);
  EXPECT_FALSE(SuspendAllowed());
  EXPECT_FALSE(HibernateAllowed());
  EXPECT_THAT(api.CallsWithout({"GetVersionExA"}), IsEmpty());
}

// The two probes answer independently. The call order shows that each one loads the library and
// then calls its own export, without reusing the other's load.
TEST(CapabilityProbes, AskedOnWindows7And10AndAnswerWhatPowrprofSays) {
  for (const OsVersion v : {OsVersion{2, 6, 1}, OsVersion{2, 10, 0}}) {
    FakePowerApi api;
    api.version = v;
    api.isPwrSuspendAllowed = false;
    api.isPwrHibernateAllowed = true;
    ScopedPowerApi scope(api);
    EXPECT_FALSE(SuspendAllowed());
    EXPECT_TRUE(HibernateAllowed());
    EXPECT_THAT(api.CallsWithout({"GetVersionExA"}),
                ElementsAre("LoadLibraryA(powrprof.dll)", "IsPwrSuspendAllowed(powrprof)",
                            "LoadLibraryA(powrprof.dll)", "IsPwrHibernateAllowed(powrprof)"));
  }
}

// Handles below 32 count as a failed load, so neither export is ever called. CountCalls matches on
// leading text, so "IsPwr" covers both exports.
TEST(CapabilityProbes, FalseWhenPowrprofCannotBeLoaded) {
  for (const uintptr_t failed : {uintptr_t{0}, uintptr_t{31}}) {
    FakePowerApi api;
    api.powrprofHandle = failed;
    ScopedPowerApi scope(api);
    EXPECT_FALSE(SuspendAllowed());
    EXPECT_FALSE(HibernateAllowed());
    EXPECT_EQ(api.CountCalls("IsPwr"), 0u);
  }
}

// 32 is the smallest handle the probes treat as loaded.
TEST(CapabilityProbes, HandleOf32CountsAsLoaded) {
  FakePowerApi api;
  api.powrprofHandle = 32;
  ScopedPowerApi scope(api);
  EXPECT_TRUE(SuspendAllowed());
}

// nullopt makes the export absent; the probe then answers false instead of calling through a null
// address.
TEST(CapabilityProbes, FalseWhenTheFunctionIsNotExported) {
  FakePowerApi api;
  api.isPwrSuspendAllowed = std::nullopt;
  api.isPwrHibernateAllowed = std::nullopt;
  ScopedPowerApi scope(api);
  EXPECT_FALSE(SuspendAllowed());
  EXPECT_FALSE(HibernateAllowed());
}

// The fake's answer changes between two calls in one scope, and the second call sees the new
// answer.
TEST(CapabilityProbes, AnswerIsNotCached) {
  FakePowerApi api;
  ScopedPowerApi scope(api);
  api.isPwrHibernateAllowed = true;
  EXPECT_TRUE(HibernateAllowed());
  api.isPwrHibernateAllowed = false;
  EXPECT_FALSE(HibernateAllowed());
}

// ---- Against real Wine, which reports Windows 7 (6.1) by default ----

// What powrprof.dll itself answers, asked directly.
bool AskPowrprofDirectly(const char* name) {
  // This goes straight to the real DLL, bypassing the probes, and frees it again. A missing
  // library or a missing export both read as false.
  HMODULE powrprof = LoadLibraryA("powrprof.dll");
  if (powrprof == nullptr) return false;
  const FARPROC proc = GetProcAddress(powrprof, name);
  // FARPROC is cast to a plain function pointer before the BOOLEAN-returning signature; any
  // nonzero BOOLEAN counts as yes.
  const bool answer = proc != nullptr && reinterpret_cast<BOOLEAN(WINAPI*)()>(
                                             reinterpret_cast<void (*)()>(proc))() != FALSE;
  FreeLibrary(powrprof);
  return answer;
}

// The version is asserted first, so a prefix reporting something else fails here rather than as a
// misleading probe mismatch.
TEST(CapabilityProbesReal, OnWindows7TheyAnswerWhatPowrprofAnswers) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExA(&info));
  ASSERT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  ASSERT_GE(info.dwMajorVersion, 6u) << "this check needs an NT version after XP (Wine: 6.1)";
  EXPECT_FALSE(IsWinXP());
  EXPECT_FALSE(IsWin2000());
  EXPECT_TRUE(IsWinNT());
  EXPECT_FALSE(IsWin9x());

  // Matching the direct answer shows the probes add only the version gate in front of powrprof.
  EXPECT_EQ(SuspendAllowed(), AskPowrprofDirectly("IsPwrSuspendAllowed"));
  EXPECT_EQ(HibernateAllowed(), AskPowrprofDirectly("IsPwrHibernateAllowed"));
  // Wine 8's powrprof: suspend no, hibernate yes. A "yes" is only possible if powrprof was
  // asked on a version beyond 2000 and XP.
  EXPECT_FALSE(SuspendAllowed());
  // Hibernate is true only if the 6.1 version passed the gate.
  EXPECT_TRUE(HibernateAllowed());
}

}  // namespace
