// What the machine is doing, as the conditions of "Run action when…" read it: keyboard and
// mouse input, processes, processor time, network traffic and the power source. Tray mode
// reads the running system; tests read a recording fake.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Processor times of the whole machine since it started, in 100-nanosecond units, as the
// system counts them: `kernel` includes `idle`.
struct CpuTimes {
  uint64_t idle = 0;
  uint64_t kernel = 0;
  uint64_t user = 0;
};

// The byte counters of one network interface. They wrap at `counterBits` bits: 32 in the
// interface table every Windows has, 64 in the one of Vista and later.
struct InterfaceOctets {
  uint32_t index = 0;  // tells the same interface apart from one reading to the next
  uint64_t received = 0;
  uint64_t sent = 0;
  int counterBits = 32;
};

enum class PowerSource { Mains, Battery, Unknown };

// The power source from the two bytes of SYSTEM_POWER_STATUS: the AC line status (0 offline,
// 1 online, 255 unknown) and the battery flags (128: no system battery, 255: unknown). A
// machine without a battery runs on mains whatever the line status says.
constexpr PowerSource PowerSourceFromStatus(uint8_t acLineStatus, uint8_t batteryFlag) {
  if (batteryFlag != 255 && (batteryFlag & 128) != 0) return PowerSource::Mains;
  if (acLineStatus == 0) return PowerSource::Battery;
  if (acLineStatus == 1) return PowerSource::Mains;
  return PowerSource::Unknown;
}

// A running program as the program list shows it.
struct RunningProgram {
  uint32_t pid = 0;
  std::string name;   // file name of its executable: "backup.exe"
  std::string title;  // title of its first visible top-level window; empty when it has none
};

// A process being waited for. Holding it keeps the process's id from passing to another one.
class WatchedProcess {
 public:
  virtual ~WatchedProcess() = default;
  // Whether the process still runs.
  virtual bool Alive() = 0;
};

enum class WatchError {
  None,
  Gone,    // no such process runs (any more)
  Denied,  // it runs, but this user may not wait for it
};

struct ProcessWatch {
  std::unique_ptr<WatchedProcess> process;  // null exactly when `error` is not None
  WatchError error = WatchError::None;
};

class MachineState {
 public:
  virtual ~MachineState() = default;
  // Milliseconds since the system started; wraps after 49.7 days.
  virtual uint32_t TickCount() = 0;
  // The TickCount of the session's last keyboard or mouse input.
  virtual uint32_t LastInputTick() = 0;
  // The processor times, or nothing where the system does not tell them.
  virtual std::optional<CpuTimes> ReadCpuTimes() = 0;
  // The byte counters of every network interface but the loopback, or nothing when they
  // cannot be read.
  virtual std::optional<std::vector<InterfaceOctets>> ReadNetworkOctets() = 0;
  virtual PowerSource ReadPowerSource() = 0;
  // The processes running now, id and name, without window titles.
  virtual std::vector<RunningProgram> RunningPrograms() = 0;
  // Starts waiting for the process `pid`.
  virtual ProcessWatch WatchProcess(uint32_t pid) = 0;
};
