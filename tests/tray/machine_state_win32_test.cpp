// The system's MachineState against the running system: a real child program is listed with
// its window title, watched, and seen to end; the readings a condition samples are there.
#include "tray/machine_state_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <optional>
#include <string>

#include "core/run_condition.h"
#include "watched_child.h"

namespace {

TEST(SystemMachineState, AChosenProgramIsListedWatchedAndSeenToEnd) {
  const std::string title = "Render job " + std::to_string(GetCurrentProcessId());
  Child child(title);
  ASSERT_TRUE(child.Started());

  const std::optional<RunningProgram> listed = ListedWithTitle(child.Pid());
  ASSERT_TRUE(listed) << "the child is not in the program list with a title";
  EXPECT_EQ(listed->name, kChildName);
  EXPECT_EQ(listed->title, title);
  const std::vector<RunningProgram> found =
      FilterPrograms(RunningProgramsWithTitles(), "render JOB");
  EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                          [&](const RunningProgram& p) { return p.pid == child.Pid(); }));

  MachineState& machine = SystemMachineState();
  ProcessWatch watch = StartProgramWatch(machine, child.Pid(), listed->name);
  ASSERT_EQ(watch.error, WatchError::None);
  PendingCondition pending({ConditionKind::ProgramEnds, 0, child.Pid(), listed->name},
                           QuietLimits{}, Vetoes{}, machine, std::move(watch.process));
  EXPECT_EQ(pending.Check(), ConditionState::NotYet);

  ASSERT_TRUE(child.Close(WindowOf(child.Pid())));
  EXPECT_EQ(pending.Check(), ConditionState::Met);
}

TEST(SystemMachineState, AProgramThatHasEndedCannotBeChosen) {
  Child child("Short job");
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(ListedWithTitle(child.Pid()));
  const uint32_t pid = child.Pid();
  ASSERT_TRUE(child.Close(WindowOf(pid)));
  // Still held by the handle from CreateProcess: the process object is there, but has ended.
  EXPECT_EQ(StartProgramWatch(SystemMachineState(), pid, kChildName).error, WatchError::Gone);
  child.Release();
  EXPECT_EQ(StartProgramWatch(SystemMachineState(), pid, kChildName).error, WatchError::Gone);
}

TEST(SystemMachineState, AVetoedProgramHoldsTheConditionBack) {
  Child child("Backup");
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(ListedWithTitle(child.Pid()));
  VetoReadings readings = ReadVetoes(Vetoes{false, {"WATCHED_CHILD"}}, SystemMachineState());
  EXPECT_TRUE(VetoHolds(Vetoes{false, {"WATCHED_CHILD"}}, readings));
  EXPECT_FALSE(VetoHolds(Vetoes{false, {"watched_chil"}}, readings));
}

TEST(SystemMachineState, GivesTheReadingsAQuietMachineIsJudgedBy) {
  MachineState& machine = SystemMachineState();
  EXPECT_TRUE(QuietConditionAvailable(machine));
  const std::optional<CpuTimes> before = machine.ReadCpuTimes();
  const uint32_t tick = machine.TickCount();
  // Some work, so that the processor times move.
  volatile uint64_t sum = 0;
  while (machine.TickCount() - tick < 200) sum = sum + 1;
  const std::optional<CpuTimes> after = machine.ReadCpuTimes();
  ASSERT_TRUE(before && after);
  EXPECT_GE(after->kernel, after->idle);
  EXPECT_GT(after->kernel + after->user, before->kernel + before->user);
  EXPECT_GE(after->idle, before->idle);

  const std::optional<std::vector<InterfaceOctets>> network = machine.ReadNetworkOctets();
  ASSERT_TRUE(network);
  // Read twice: the kept buffer serves the second reading.
  const std::optional<std::vector<InterfaceOctets>> again = machine.ReadNetworkOctets();
  ASSERT_TRUE(again);
  EXPECT_EQ(network->size(), again->size());
  // Where the system has the interface table of Vista and later, its 64-bit counters are read.
  const bool tableOfVista =
      GetProcAddress(GetModuleHandleA("iphlpapi.dll"), "GetIfTable2") != nullptr;
  for (const InterfaceOctets& counters : *network) {
    EXPECT_EQ(counters.counterBits, tableOfVista ? 64 : 32) << counters.index;
  }
  std::printf("%zu network interfaces read, with %s\n", network->size(),
              tableOfVista ? "GetIfTable2" : "GetIfTable");

  // No input reaches a test: the last one was before now.
  EXPECT_LE(machine.TickCount() - machine.LastInputTick(), machine.TickCount());
}

}  // namespace
