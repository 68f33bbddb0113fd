// A running copy of the test program watched_child.exe (a window whose title is its command
// line), for tests that choose a real program and watch it end.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "core/machine_state.h"
#include "tray/machine_state_win32.h"

#ifndef WATCHED_CHILD_EXE
#error "WATCHED_CHILD_EXE must name the built watched_child.exe"
#endif

inline constexpr char kChildName[] = "watched_child.exe";
// How long the child may take to show its window or to end: well under a second on a quiet
// machine; only a hang takes a minute, also under Wine on a busy one.
inline constexpr DWORD kChildWaitMs = 60000;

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
    WaitForSingleObject(info_.hProcess, kChildWaitMs);
    CloseHandle(info_.hProcess);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  uint32_t Pid() const { return info_.dwProcessId; }
  bool Started() const { return info_.hProcess != nullptr; }
  // Ends the child as a user would, by closing its window, and waits until it has gone.
  bool Close(HWND window) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    return WaitForSingleObject(info_.hProcess, kChildWaitMs) == WAIT_OBJECT_0;
  }
  // Lets go of the handle from CreateProcess: nothing of the test keeps the ended process.
  void Release() { CloseHandle(std::exchange(info_.hProcess, nullptr)); }

 private:
  PROCESS_INFORMATION info_{};
};

// The program list's entry for `pid` once its window is up (waits up to kChildWaitMs).
inline std::optional<RunningProgram> ListedWithTitle(uint32_t pid) {
  for (DWORD waited = 0; waited < kChildWaitMs; waited += 50) {
    for (const RunningProgram& program : RunningProgramsWithTitles()) {
      if (program.pid == pid && !program.title.empty()) return program;
    }
    Sleep(50);
  }
  return std::nullopt;
}

inline HWND WindowOf(uint32_t pid) {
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
