/*
 * Adapts the power unit's free functions and the current PowerApi to the PowerActions interface,
 * each override making exactly one forwarding call. SystemPowerActions hands every caller the same
 * instance, so the class carries no state of its own.
 */
#include "power/system_power_actions.h"

#include "power/power.h"
#include "power/power_api.h"

namespace {

// Wake events stay enabled everywhere: the program never asks for a deeper sleep than the
// user's own power settings.
class SystemActions final : public PowerActions {
 public:
  bool Logoff(bool force) override { return DoLogoff(force); }
  bool Poweroff(bool force) override { return DoPoweroff(force); }
  bool Reboot(bool force) override { return DoReboot(force); }
  bool Shutdown(bool force) override { return DoShutdown(force); }
  bool Lock() override { return DoLock(); }
  bool Suspend() override { return DoSuspend(false); }
  bool Hibernate() override { return DoHibernate(false); }
  // The :: is required: inside the class the unqualified name would find this member, and the call
  // would recurse instead of reaching the free function.
  bool SuspendWithWakeup(int32_t seconds) override { return ::SuspendWithWakeup(seconds, false); }
  bool HibernateWithWakeup(int32_t seconds) override {
    return ::HibernateWithWakeup(seconds, false);
  }
  bool LockWorkStation() override { return CurrentPowerApi().LockWorkStation(); }
  bool SuspendAllowed() override { return ::SuspendAllowed(); }
  bool HibernateAllowed() override { return ::HibernateAllowed(); }
  bool IsWinNT() override { return ::IsWinNT(); }
  bool IsWinXP() override { return ::IsWinXP(); }
};

}  // namespace

PowerActions& SystemPowerActions() {
  // A function-local static, built on the first call and never destroyed before exit.
  static SystemActions actions;
  return actions;
}
