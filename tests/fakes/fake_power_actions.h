// Recording PowerActions: every call, probes included, lands in calls() in order, e.g.
// "SuspendAllowed", "Suspend", "Reboot(true)", "SuspendWithWakeup(1800)". Nothing is ever
// switched off; the probes answer what the test set.
#pragma once

#include <string>
#include <vector>

#include "core/power_action.h"

class FakePowerActions : public PowerActions {
 public:
  // The four probes return these flags; all default to true.
  bool suspendAllowed = true;
  bool hibernateAllowed = true;
  bool winNT = true;
  bool winXP = true;

  // Every action logs its name and returns true, so no action can fail through this fake.
  bool Logoff(bool force) override { return Record("Logoff", force); }
  bool Poweroff(bool force) override { return Record("Poweroff", force); }
  bool Reboot(bool force) override { return Record("Reboot", force); }
  bool Shutdown(bool force) override { return Record("Shutdown", force); }
  bool Lock() override { return Record("Lock"); }
  bool Suspend() override { return Record("Suspend"); }
  bool Hibernate() override { return Record("Hibernate"); }
  bool SuspendWithWakeup(int32_t seconds) override {
    return Record("SuspendWithWakeup(" + std::to_string(seconds) + ")");
  }
  bool HibernateWithWakeup(int32_t seconds) override {
    return Record("HibernateWithWakeup(" + std::to_string(seconds) + ")");
  }
  bool LockWorkStation() override { return Record("LockWorkStation"); }
  bool SuspendAllowed() override { return Probe("SuspendAllowed", suspendAllowed); }
  bool HibernateAllowed() override { return Probe("HibernateAllowed", hibernateAllowed); }
  bool IsWinNT() override { return Probe("IsWinNT", winNT); }
  bool IsWinXP() override { return Probe("IsWinXP", winXP); }

  const std::vector<std::string>& calls() const { return calls_; }
  // The calls that act on the machine, without the probes.
  std::vector<std::string> actions() const {
    std::vector<std::string> acting;
    for (const std::string& call : calls_) {
      if (call != "SuspendAllowed" && call != "HibernateAllowed" && call != "IsWinNT" &&
          call != "IsWinXP") {
        acting.push_back(call);
      }
    }
    return acting;
  }
  // Empties the log only; the probe flags keep their values.
  void Clear() { calls_.clear(); }

 private:
  bool Record(const std::string& name) {
    calls_.push_back(name);
    return true;
  }
  // Appends the force flag, so Reboot(true) logs "Reboot(true)".
  bool Record(const std::string& name, bool force) {
    return Record(name + (force ? "(true)" : "(false)"));
  }
  // A probe is logged like an action but returns the test's answer instead of true.
  bool Probe(const std::string& name, bool answer) {
    calls_.push_back(name);
    return answer;
  }

  std::vector<std::string> calls_;
};
