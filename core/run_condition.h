// The conditions of "Run action when…": the machine idle for some minutes, a program ending,
// or the machine quiet. Samples of the machine go in; at each one the condition is met, not yet
// met, or met but held back by a veto (on battery, a listed program running).
//
// Time is measured on the system's millisecond tick count between samples, never on the wall
// clock, so setting the clock neither brings a condition nearer nor puts it off. A step between
// two samples that is longer than kLongestStepMs was not watched (the machine slept, or the
// program's thread stood still while a suspend call held it): it counts toward nothing, so time
// spent asleep is never taken for idle or quiet time; the count goes on from where it was.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/machine_state.h"

// The period at which tray mode samples the machine while a condition is pending: the
// schedule's 10-second tick.
constexpr int kConditionSampleSeconds = 10;
// The longest step between two samples that counts as watched.
constexpr uint32_t kLongestStepMs = 60 * 1000;
// "Idle for N minutes" as the menu offers it.
constexpr int kIdleMinuteChoices[] = {15, 30, 60, 120};

enum class ConditionKind { Idle, ProgramEnds, Quiet };

struct RunCondition {
  ConditionKind kind = ConditionKind::Idle;
  int minutes = 0;      // Idle: minutes without keyboard or mouse input
  uint32_t pid = 0;     // ProgramEnds: the process waited for
  std::string program;  // ProgramEnds: its executable's file name
};

// "The machine is quiet": processor use below `cpuPercent` and network traffic (received and
// sent together, all interfaces but the loopback) below `networkBytesPerSecond`, both for
// `minutes` on end. Each sample step is judged by its average.
struct QuietLimits {
  int cpuPercent = 10;
  uint32_t networkBytesPerSecond = 50 * 1024;
  int minutes = 10;
};

// What holds a met condition back, for every kind.
struct Vetoes {
  bool onBattery = false;             // not while the machine runs on battery
  std::vector<std::string> programs;  // not while one of these programs runs
};

// One sample of the machine; a condition reads only its own fields.
struct ConditionSample {
  uint32_t tick = 0;                                    // every kind
  uint32_t lastInputTick = 0;                           // Idle
  bool processAlive = true;                             // ProgramEnds
  std::optional<CpuTimes> cpu;                          // Quiet
  std::optional<std::vector<InterfaceOctets>> network;  // Quiet
};

struct VetoReadings {
  PowerSource power = PowerSource::Unknown;
  std::vector<RunningProgram> running;
};

// The pure decision for one condition, fed one sample at a time.
class ConditionWatch {
 public:
  ConditionWatch(RunCondition condition, QuietLimits quiet)
      : condition_(std::move(condition)), quiet_(quiet) {}

  // Takes the next sample and tells whether the condition is met with it. The first sample
  // starts the count: idle and quiet time are counted from the moment the condition was set.
  bool Advance(const ConditionSample& sample);

  // Idle or quiet time counted so far, in milliseconds.
  int64_t CountedMs() const { return countedMs_; }
  const RunCondition& Condition() const { return condition_; }
  const QuietLimits& Quiet() const { return quiet_; }

 private:
  // Whether the step from `last` to `sample` was quiet; nothing when it cannot be judged.
  std::optional<bool> QuietStep(const ConditionSample& last, const ConditionSample& sample,
                                uint32_t stepMs) const;

  RunCondition condition_;
  QuietLimits quiet_;
  std::optional<ConditionSample> last_;
  int64_t countedMs_ = 0;
};

// Whether a veto holds. Program names compare without regard to ASCII case, and a listed name
// without an extension also stands for that name with ".exe".
bool VetoHolds(const Vetoes& vetoes, const VetoReadings& readings);

// What a sample reads of the machine for `kind`; `process` is the watch of a ProgramEnds
// condition.
ConditionSample ReadSample(ConditionKind kind, MachineState& machine, WatchedProcess* process);

// The vetoes' readings; only those that a set veto needs are read.
VetoReadings ReadVetoes(const Vetoes& vetoes, MachineState& machine);

enum class ConditionState {
  NotYet,
  Met,     // run the action now
  Vetoed,  // met, but held back; asked again at the next sample
};

// The condition tray mode waits for: samples the machine at each Check, and reads the vetoes
// only when the condition is met.
class PendingCondition {
 public:
  // The first sample is taken here. `process` is the watch of a ProgramEnds condition
  // (StartProgramWatch), null for the other kinds.
  PendingCondition(RunCondition condition, QuietLimits quiet, Vetoes vetoes, MachineState& machine,
                   std::unique_ptr<WatchedProcess> process = nullptr);
  PendingCondition(const PendingCondition&) = delete;
  PendingCondition& operator=(const PendingCondition&) = delete;

  ConditionState Check();

  const RunCondition& Condition() const { return watch_.Condition(); }
  const ConditionWatch& Watch() const { return watch_; }

 private:
  ConditionWatch watch_;
  Vetoes vetoes_;
  MachineState& machine_;
  std::unique_ptr<WatchedProcess> process_;
};

// Starts waiting for the program the user chose from the list: the process `pid` that runs
// `name`. A process that has ended, or whose id now belongs to another program, is Gone.
ProcessWatch StartProgramWatch(MachineState& machine, uint32_t pid, const std::string& name);

// Whether the machine tells what "The machine is quiet" needs (processor times and the
// network counters).
bool QuietConditionAvailable(MachineState& machine);

// The running programs whose name, window title or process id contains `filter` (ASCII case
// ignored; an empty filter keeps all), sorted by name, then by id.
std::vector<RunningProgram> FilterPrograms(std::vector<RunningProgram> programs,
                                           const std::string& filter);

// Texts of the menu, the icon's tip and the countdown window.
// "idle for 30 min", "backup.exe ends", "the machine is quiet".
std::string ConditionText(const RunCondition& condition);
// "Shutdown when idle for 30 min".
std::string PendingConditionText(const std::string& action, const RunCondition& condition);
// Why the countdown runs: "idle for 30 min", "backup.exe ended", "the machine is quiet".
std::string ConditionMetText(const RunCondition& condition);

// The items of the "Run action when…" submenu, in menu order.
enum class ConditionChoice { Idle15, Idle30, Idle60, Idle120, ProgramEnds, Quiet };
struct ConditionMenuEntry {
  ConditionChoice choice = ConditionChoice::Idle15;
  std::string caption;   // "Idle for 15 minutes", "A program ends…", "The machine is quiet"
  bool checked = false;  // the condition pending is this one
  bool enabled = true;
};
// The submenu's items for the condition pending (null for none); "The machine is quiet" is
// greyed where the machine cannot tell it. `ellipsis` is "…" in the menu's code page.
std::vector<ConditionMenuEntry> ConditionMenuEntries(const RunCondition* pending,
                                                     bool quietAvailable,
                                                     const std::string& ellipsis);
// The condition an item sets; for "A program ends…" only its kind (the program is chosen in
// the program list).
RunCondition ConditionOfChoice(ConditionChoice choice);

// Settings values.
// The stored form of a pending condition: "Idle 30", "Quiet", "ProgramEnds 1234 backup.exe".
std::string ConditionToText(const RunCondition& condition);
// The condition of a stored form, or nothing for a text that is none (idle minutes outside
// 1..1440, an id of 0, a missing name).
std::optional<RunCondition> ConditionFromText(const std::string& text);
// "VetoPrograms": names separated by commas or semicolons, blanks around each dropped, empty
// entries skipped.
std::vector<std::string> ProgramListFromText(const std::string& text);
// A number key: its decimal value clamped into min..max, or `fallback` when the key is empty or
// not a number.
int SettingNumberFromText(const std::string& text, int fallback, int min, int max);
