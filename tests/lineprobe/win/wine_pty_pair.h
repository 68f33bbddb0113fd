// A pair of real serial ports for tests that run under Wine: socat joins two Linux
// pseudo-terminals and links them into the Wine prefix as COMa and COMb, so that what one
// port writes the other receives. Wine runs a Linux program when CreateProcessA is given
// one, which is how the test starts socat from inside Windows.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "lineprobe/unique_handle_win32.h"

class WinePtyPair {
 public:
  // Links COM<first> and COM<second>; a test fails when that cannot be done.
  WinePtyPair(int first, int second) : first_(first), second_(second) {}
  ~WinePtyPair() { Stop(); }
  WinePtyPair(const WinePtyPair&) = delete;
  WinePtyPair& operator=(const WinePtyPair&) = delete;

  std::string FirstPort() const { return "COM" + std::to_string(first_); }
  std::string SecondPort() const { return "COM" + std::to_string(second_); }

  // Starts socat and waits until both links exist. Use with ASSERT_NO_FATAL_FAILURE.
  void Start() {
    const char* prefix = std::getenv("WINEPREFIX");
    ASSERT_NE(prefix, nullptr) << "WINEPREFIX is not set: these tests must run under Wine "
                                  "(ctest runs them through cmake/wine-run)";
    ASSERT_NE(GetFileAttributesA("Z:\\usr\\bin\\socat"), INVALID_FILE_ATTRIBUTES)
        << "/usr/bin/socat is missing: install socat (make deps)";
    unixDir_ = std::string(prefix) + "/dosdevices";
    // One pid file per start: the shell of an earlier Stop may still be about to remove its
    // own when the next Start writes.
    static int starts = 0;
    pidFile_ = std::string(prefix) + "/lineprobe-pty-" + std::to_string(GetCurrentProcessId()) +
               "-" + std::to_string(++starts) + ".pid";
    // Leftovers of an earlier run that was killed would make socat fail to link.
    RunShell("rm -f " + Link(first_) + " " + Link(second_));
    const std::string gone = WaitForLinks(false);
    ASSERT_EQ(gone, "") << "leftover links";
    // socat gets no part of our standard streams: were it ever left running, it would keep
    // the test runner waiting for the end of our output.
    RunShell("/usr/bin/socat pty,raw,echo=0,link=" + Link(first_) +
             " pty,raw,echo=0,link=" + Link(second_) + " </dev/null >/dev/null 2>&1 & echo $! > " +
             pidFile_ + ".new && mv " + pidFile_ + ".new " + pidFile_);
    started_ = true;
    const std::string linked = WaitForLinks(true);
    ASSERT_EQ(linked, "") << "socat did not link " << Link(first_);
    for (int i = 0; i < 500 && !Exists(pidFile_); ++i) Sleep(10);
    ASSERT_TRUE(Exists(pidFile_)) << "no pid file from socat's shell";
  }

  // Ends socat; its links go with it.
  void Stop() {
    if (!started_) return;
    started_ = false;
    RunShell("kill $(cat " + pidFile_ + ") && rm -f " + pidFile_);
    EXPECT_EQ(WaitForLinks(false), "") << "socat did not end";
  }

 private:
  std::string Link(int n) const { return unixDir_ + "/com" + std::to_string(n); }

  static std::string DosPath(const std::string& unixPath) {
    std::string dos = "Z:" + unixPath;
    for (char& c : dos) {
      if (c == '/') c = '\\';
    }
    return dos;
  }

  // Starts `script` under /bin/sh. Wine gives no waitable handle for a Linux process, so the
  // callers watch for its effects instead. The paths contain no blanks or quotes.
  static void RunShell(const std::string& script) {
    std::string commandLine = "/bin/sh -c \"" + script + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
      ADD_FAILURE() << "cannot start /bin/sh: error " << GetLastError();
      return;
    }
    UniqueHandle process(pi.hProcess);
    UniqueHandle thread(pi.hThread);
  }

  // Wine answers GetFileAttributesA on a pty with error 87, so anything but "not found"
  // means the link is there.
  static bool Exists(const std::string& unixPath) {
    if (GetFileAttributesA(DosPath(unixPath).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }

  // Waits up to 5 s until both links exist (or are both gone).
  // Waits until both links exist (or both are gone), polling for up to kLinkWaitMs: on a busy
  // machine socat may take many seconds to start. Returns what did not come, or "" once done.
  std::string WaitForLinks(bool present) const {
    const DWORD start = GetTickCount();
    for (;;) {
      const bool first = Exists(Link(first_)) == present;
      const bool second = Exists(Link(second_)) == present;
      if (first && second) return {};
      const DWORD waited = GetTickCount() - start;
      if (waited >= kLinkWaitMs) {
        std::string missing = first    ? Link(second_)
                              : second ? Link(first_)
                                       : Link(first_) + " and " + Link(second_);
        return missing + (present ? " not made" : " not removed") + " after " +
               std::to_string(waited / 1000) + " s";
      }
      Sleep(20);
    }
  }
  static constexpr DWORD kLinkWaitMs = 45000;

  int first_;
  int second_;
  bool started_ = false;
  std::string unixDir_;
  std::string pidFile_;
};
