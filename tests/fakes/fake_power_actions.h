// Recording PowerActions: every call, probes included, lands in calls() in order, e.g.
// "SuspendAllowed", "Suspend", "Reboot(true)". Nothing is ever switched off.
#pragma once

#include <string>
#include <vector>

#include "tray/configured_action.h"

class FakePowerActions : public PowerActions {
 public:
  bool suspendAllowed = true;
  bool hibernateAllowed = true;

  bool Logoff(bool force) override { return Record("Logoff", force); }
  bool Poweroff(bool force) override { return Record("Poweroff", force); }
  bool Reboot(bool force) override { return Record("Reboot", force); }
  bool Shutdown(bool force) override { return Record("Shutdown", force); }
  bool Lock() override { return Record("Lock"); }
  bool Suspend() override { return Record("Suspend"); }
  bool Hibernate() override { return Record("Hibernate"); }
  bool SuspendAllowed() override {
    Record("SuspendAllowed");
    return suspendAllowed;
  }
  bool HibernateAllowed() override {
    Record("HibernateAllowed");
    return hibernateAllowed;
  }

  const std::vector<std::string>& calls() const { return calls_; }
  void Clear() { calls_.clear(); }

 private:
  bool Record(const std::string& name) {
    calls_.push_back(name);
    return true;
  }
  bool Record(const std::string& name, bool force) {
    return Record(name + (force ? "(true)" : "(false)"));
  }

  std::vector<std::string> calls_;
};
