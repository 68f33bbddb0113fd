// MachineState over the Win32 API. What Windows 2000 lacks is looked up at run time, so that
// the program still starts there: GetSystemTimes (Windows XP SP1) from kernel32, and the
// interface tables from iphlpapi.dll, which is loaded on first use rather than imported so
// that tray mode does not pay for loading it before a condition needs it. iphlpapi.dll is
// never freed, as powrprof.dll is not: the function pointer then cannot outlive its module.
// Where GetIfTable2 exists (Vista and later) it is read instead of GetIfTable: GetIfTable lists
// the filter and virtual interfaces stacked on a network card beside the card itself (the same
// traffic two to four times), and its 32-bit counters wrap within seconds at 10 Gb/s.
#include "tray/machine_state_win32.h"

#include <windows.h>

// ws2ipdef.h first: netioapi.h declares the interface table of Vista only after it.
#include <winsock2.h>
#include <ws2ipdef.h>

#include <iphlpapi.h>
#include <netioapi.h>
#include <tlhelp32.h>

#include <map>
#include <memory>
#include <string>

#include "tray/scoped_handles.h"

namespace {

struct CloseKernelHandle {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = ScopedHandle<HANDLE, CloseKernelHandle>;

using GetSystemTimesFn = BOOL(WINAPI*)(FILETIME*, FILETIME*, FILETIME*);
using GetIfTableFn = DWORD(WINAPI*)(MIB_IFTABLE*, ULONG*, BOOL);
using GetIfTable2Fn = DWORD(WINAPI*)(MIB_IF_TABLE2**);
using FreeMibTableFn = void(WINAPI*)(void*);

// GetProcAddress gives a generic FARPROC; going through void(*)() tells the compiler the real
// signature is known to the caller.
template <typename Fn>
Fn LookUp(HMODULE module, const char* name) {
  if (!module) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

uint64_t FromFileTime(const FILETIME& time) {
  return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// Windows 9x names the executable with its full path, NT with its file name.
std::string FileNameOf(const char* path) {
  const std::string text(path);
  const size_t slash = text.find_last_of("\\/");
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

class Win32WatchedProcess final : public WatchedProcess {
 public:
  explicit Win32WatchedProcess(UniqueHandle process) : process_(std::move(process)) {}
  bool Alive() override { return WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT; }

 private:
  UniqueHandle process_;
};

class Win32MachineState final : public MachineState {
 public:
  uint32_t TickCount() override { return GetTickCount(); }

  uint32_t LastInputTick() override {
    LASTINPUTINFO info{};
    info.cbSize = sizeof info;
    // Unreadable: taken as input just now, which keeps an idle condition waiting.
    if (!GetLastInputInfo(&info)) return GetTickCount();
    return info.dwTime;
  }

  std::optional<CpuTimes> ReadCpuTimes() override {
    static const auto getSystemTimes =
        LookUp<GetSystemTimesFn>(GetModuleHandleA("kernel32.dll"), "GetSystemTimes");
    FILETIME idle{}, kernel{}, user{};
    if (!getSystemTimes || !getSystemTimes(&idle, &kernel, &user)) return std::nullopt;
    return CpuTimes{FromFileTime(idle), FromFileTime(kernel), FromFileTime(user)};
  }

  std::optional<std::vector<InterfaceOctets>> ReadNetworkOctets() override {
    static const HMODULE iphlpapi = LoadLibraryA("iphlpapi.dll");
    static const auto getIfTable2 = LookUp<GetIfTable2Fn>(iphlpapi, "GetIfTable2");
    static const auto freeMibTable = LookUp<FreeMibTableFn>(iphlpapi, "FreeMibTable");
    if (getIfTable2 && freeMibTable) {
      MIB_IF_TABLE2* read = nullptr;
      if (getIfTable2(&read) != NO_ERROR || !read) return std::nullopt;
      const std::unique_ptr<MIB_IF_TABLE2, FreeMibTableFn> table(read, freeMibTable);
      std::vector<InterfaceOctets> octets;
      for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2& row = table->Table[i];
        // The network cards themselves: not the filters stacked on them, nor tunnels, the
        // loopback or other software interfaces.
        if (!row.InterfaceAndOperStatusFlags.HardwareInterface ||
            row.InterfaceAndOperStatusFlags.FilterInterface) {
          continue;
        }
        octets.push_back({row.InterfaceIndex, row.InOctets, row.OutOctets, 64});
      }
      return octets;
    }
    static const auto getIfTable = LookUp<GetIfTableFn>(iphlpapi, "GetIfTable");
    if (!getIfTable) return std::nullopt;
    // The table is read every few seconds while a condition waits: its buffer is kept, and
    // grows only when interfaces are added.
    for (int attempt = 0; attempt < 3; ++attempt) {
      ULONG size = static_cast<ULONG>(ifTable_.size());
      auto* table = ifTable_.empty() ? nullptr : reinterpret_cast<MIB_IFTABLE*>(ifTable_.data());
      const DWORD status = getIfTable(table, &size, FALSE);
      if (status == ERROR_INSUFFICIENT_BUFFER) {
        ifTable_.resize(size);
        continue;
      }
      if (status != NO_ERROR) return std::nullopt;
      std::vector<InterfaceOctets> octets;
      if (!table) return octets;
      for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IFROW& row = table->table[i];
        if (row.dwType == MIB_IF_TYPE_LOOPBACK) continue;
        octets.push_back({row.dwIndex, row.dwInOctets, row.dwOutOctets, 32});
      }
      return octets;
    }
    return std::nullopt;
  }

  PowerSource ReadPowerSource() override {
    SYSTEM_POWER_STATUS status{};
    if (!GetSystemPowerStatus(&status)) return PowerSource::Unknown;
    return PowerSourceFromStatus(status.ACLineStatus, status.BatteryFlag);
  }

  std::vector<RunningProgram> RunningPrograms() override {
    std::vector<RunningProgram> programs;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return programs;
    const UniqueHandle owner(snapshot);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
      if (entry.th32ProcessID == 0) continue;
      programs.push_back({entry.th32ProcessID, FileNameOf(entry.szExeFile), std::string()});
    }
    return programs;
  }

  ProcessWatch WatchProcess(uint32_t pid) override {
    // SYNCHRONIZE is all a wait needs, and the right most often granted on other users'
    // processes.
    UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process) {
      return ProcessWatch{
          nullptr, GetLastError() == ERROR_ACCESS_DENIED ? WatchError::Denied : WatchError::Gone};
    }
    // A process that has ended stays openable while anyone holds a handle to it.
    if (WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT) {
      return ProcessWatch{nullptr, WatchError::Gone};
    }
    return ProcessWatch{std::make_unique<Win32WatchedProcess>(std::move(process)),
                        WatchError::None};
  }

 private:
  std::vector<BYTE> ifTable_;
};

BOOL CALLBACK CollectTitle(HWND window, LPARAM param) {
  // No exception may cross back into EnumWindows: a title that cannot be stored is left out.
  try {
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
    char title[256];
    const int length = GetWindowTextA(window, title, sizeof title);
    if (length <= 0) return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    auto& titles = *reinterpret_cast<std::map<uint32_t, std::string>*>(param);
    titles.emplace(pid, std::string(title, static_cast<size_t>(length)));
  } catch (...) {
  }
  return TRUE;
}

}  // namespace

MachineState& SystemMachineState() {
  static Win32MachineState machine;
  return machine;
}

std::vector<RunningProgram> RunningProgramsWithTitles() {
  std::vector<RunningProgram> programs = SystemMachineState().RunningPrograms();
  std::map<uint32_t, std::string> titles;
  EnumWindows(CollectTitle, reinterpret_cast<LPARAM>(&titles));
  for (RunningProgram& program : programs) {
    const auto title = titles.find(program.pid);
    if (title != titles.end()) program.title = title->second;
  }
  return programs;
}
