// A MachineState whose readings the test sets, and which writes down every reading taken
// ("TickCount", "LastInputTick", "ReadCpuTimes", "ReadNetworkOctets", "ReadPowerSource",
// "RunningPrograms", "WatchProcess(42)"), so that a test can see what a check costs.
// Processes live in `processes`; a watch on one sees it end when the test ends it, and only a
// process that was running when the watch began can be watched.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/machine_state.h"

class FakeMachineState : public MachineState {
 public:
  struct Process {
    std::string name;
    bool denied = false;  // the user may not wait for it
  };

  uint32_t tick = 5000000;
  uint32_t lastInputTick = 5000000;
  std::optional<CpuTimes> cpu = CpuTimes{};
  std::optional<std::vector<InterfaceOctets>> network = std::vector<InterfaceOctets>{};
  PowerSource power = PowerSource::Mains;
  // Shared with the watches handed out, so that ending a process reaches them.
  std::shared_ptr<std::map<uint32_t, Process>> processes =
      std::make_shared<std::map<uint32_t, Process>>();

  // Moves the tick count on by `ms`, as time passing does.
  void Pass(uint32_t ms) { tick += ms; }
  void Input() { lastInputTick = tick; }
  void Start(uint32_t pid, const std::string& name) { (*processes)[pid] = Process{name, false}; }
  void End(uint32_t pid) { processes->erase(pid); }

  uint32_t TickCount() override { return Record("TickCount"), tick; }
  uint32_t LastInputTick() override { return Record("LastInputTick"), lastInputTick; }
  std::optional<CpuTimes> ReadCpuTimes() override { return Record("ReadCpuTimes"), cpu; }
  std::optional<std::vector<InterfaceOctets>> ReadNetworkOctets() override {
    return Record("ReadNetworkOctets"), network;
  }
  PowerSource ReadPowerSource() override { return Record("ReadPowerSource"), power; }
  std::vector<RunningProgram> RunningPrograms() override {
    Record("RunningPrograms");
    std::vector<RunningProgram> running;
    for (const auto& [pid, process] : *processes) running.push_back({pid, process.name, ""});
    return running;
  }
  ProcessWatch WatchProcess(uint32_t pid) override {
    Record("WatchProcess(" + std::to_string(pid) + ")");
    const auto found = processes->find(pid);
    if (found == processes->end()) return ProcessWatch{nullptr, WatchError::Gone};
    if (found->second.denied) return ProcessWatch{nullptr, WatchError::Denied};
    return ProcessWatch{std::make_unique<Watch>(processes, pid, found->second.name),
                        WatchError::None};
  }

  const std::vector<std::string>& calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

 private:
  // Alive while the process with its id and name is in the map; like a real handle, a new
  // process under the same id is not the one it watches.
  class Watch : public WatchedProcess {
   public:
    Watch(std::shared_ptr<std::map<uint32_t, Process>> processes, uint32_t pid, std::string name)
        : processes_(std::move(processes)), pid_(pid), name_(std::move(name)) {}
    bool Alive() override {
      if (ended_) return false;
      const auto found = processes_->find(pid_);
      ended_ = found == processes_->end() || found->second.name != name_;
      return !ended_;
    }

   private:
    std::shared_ptr<std::map<uint32_t, Process>> processes_;
    uint32_t pid_;
    std::string name_;
    bool ended_ = false;
  };

  void Record(const std::string& call) { calls_.push_back(call); }

  std::vector<std::string> calls_;
};
