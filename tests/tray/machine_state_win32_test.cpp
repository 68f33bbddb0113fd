// The system's MachineState against the running system: a real child program is listed with
// its window title, watched, and seen to end; the readings a condition samples are there.
#include "tray/machine_state_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "core/run_condition.h"

#ifndef WATCHED_CHILD_EXE
#error "WATCHED_CHILD_EXE must name the built watched_child.exe"
#endif

namespace {

constexpr char kChildName[] = "watched_child.exe";

// A running copy of watched_child.exe whose window carries `title`; ended when the test ends.
class Child {
 public:
  explicit Child(const std::string& title) {
    // The build runs on the Linux host, so the path is a host path; Wine reaches the host's
    // root through drive Z:.
    std::string path = WATCHED_CHILD_EXE;
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    std::string commandLine = "\"" + path + "\" " + title;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info_)) {
      ADD_FAILURE() << "cannot start " << path << ": error " << GetLastError();
      return;
    }
    CloseHandle(info_.hThread);
  }
  ~Child() {
    if (!info_.hProcess) return;
    TerminateProcess(info_.hProcess, 0);
    WaitForSingleObject(info_.hProcess, 10000);
    CloseHandle(info_.hProcess);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  uint32_t Pid() const { return info_.dwProcessId; }
  bool Started() const { return info_.hProcess != nullptr; }
  // Ends the child as a user would, by closing its window, and waits until it has gone.
  bool Close(HWND window) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    return WaitForSingleObject(info_.hProcess, 10000) == WAIT_OBJECT_0;
  }
  // Lets go of the handle from CreateProcess: nothing of the test keeps the ended process.
  void Release() { CloseHandle(std::exchange(info_.hProcess, nullptr)); }

 private:
  PROCESS_INFORMATION info_{};
};

// The program list's entry for `pid` once its window is up (waits up to 10 s).
std::optional<RunningProgram> ListedWithTitle(uint32_t pid) {
  for (int i = 0; i < 200; ++i) {
    for (const RunningProgram& program : RunningProgramsWithTitles()) {
      if (program.pid == pid && !program.title.empty()) return program;
    }
    Sleep(50);
  }
  return std::nullopt;
}

HWND WindowOf(uint32_t pid) {
  struct Search {
    uint32_t pid;
    HWND found;
  } search{pid, nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != s.pid || !IsWindowVisible(window)) return TRUE;
        s.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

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

  // No input reaches a test: the last one was before now.
  EXPECT_LE(machine.TickCount() - machine.LastInputTick(), machine.TickCount());
}

}  // namespace
