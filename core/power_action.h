// The seven power and session actions of Duskwatch, described once: the name stored in the
// settings file, the command-line switch, whether a force flag applies, the seam through
// which they act on the machine, and the rules by which the tray runs them.
// Portable: no <windows.h>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

enum class PowerAction { Logoff, Poweroff, Reboot, Shutdown, Suspend, Hibernate, Lock };

struct PowerActionInfo {
  PowerAction action;
  const char* name;        // stored as "Action" in the settings file; compared exactly
  const char* switchText;  // command-line switch, matched after lower-casing
  bool takesForce;         // the force flag closes applications without asking them
};

// Indexed by the enum's value, in the order of the stored names.
inline constexpr PowerActionInfo kPowerActions[] = {
    {PowerAction::Logoff, "Logoff", "/logoff", true},
    {PowerAction::Poweroff, "Poweroff", "/poweroff", true},
    {PowerAction::Reboot, "Reboot", "/reboot", true},
    {PowerAction::Shutdown, "Shutdown", "/shutdown", true},
    {PowerAction::Suspend, "Suspend", "/suspend", false},
    {PowerAction::Hibernate, "Hibernate", "/hibernate", false},
    {PowerAction::Lock, "Lock", "/lock", false},
};
inline constexpr size_t kPowerActionCount = sizeof kPowerActions / sizeof kPowerActions[0];

constexpr bool PowerActionsFollowTheEnum() {
  for (size_t i = 0; i < kPowerActionCount; ++i) {
    if (static_cast<size_t>(kPowerActions[i].action) != i) return false;
  }
  return true;
}
static_assert(PowerActionsFollowTheEnum(), "kPowerActions is indexed by PowerAction");

constexpr const PowerActionInfo& InfoOf(PowerAction action) {
  return kPowerActions[static_cast<size_t>(action)];
}
constexpr const char* ActionName(PowerAction action) { return InfoOf(action).name; }
constexpr const char* ActionSwitch(PowerAction action) { return InfoOf(action).switchText; }

// The action whose stored name is exactly `name` (same length, same bytes, case-sensitive);
// nothing for any other text.
constexpr std::optional<PowerAction> ActionFromName(std::string_view name) {
  for (const PowerActionInfo& info : kPowerActions) {
    if (name == info.name) return info.action;
  }
  return std::nullopt;
}

// What the program asks of the power unit. The real version calls the power unit's functions;
// tests use a recording fake, since a real action would end the test's session.
class PowerActions {
 public:
  virtual ~PowerActions() = default;
  // DoLogoff, DoPoweroff, DoReboot, DoShutdown: each writes its event log entry.
  virtual bool Logoff(bool force) = 0;
  virtual bool Poweroff(bool force) = 0;
  virtual bool Reboot(bool force) = 0;
  virtual bool Shutdown(bool force) = 0;
  // DoLock: locks on NT and writes entry 9 either way.
  virtual bool Lock() = 0;
  // DoSuspend(false), DoHibernate(false): entry 101 / 102 when the system does not allow it.
  virtual bool Suspend() = 0;
  virtual bool Hibernate() = 0;
  // SuspendWithWakeup / HibernateWithWakeup(seconds, false): arm the wake-up timer, then sleep.
  virtual bool SuspendWithWakeup(int32_t seconds) = 0;
  virtual bool HibernateWithWakeup(int32_t seconds) = 0;
  // LockWorkStation alone: no version check, no event log entry.
  virtual bool LockWorkStation() = 0;
  // The probes; each asks the system afresh.
  virtual bool SuspendAllowed() = 0;
  virtual bool HibernateAllowed() = 0;
  virtual bool IsWinNT() = 0;
  virtual bool IsWinXP() = 0;
};

// Runs `action` as the tray does (configured action, schedule, menu): the exit actions with
// `force`; suspend and hibernate only when their probe allows, never forced and never timed;
// lock through DoLock. The action's result is not looked at.
void RunAction(PowerAction action, bool force, PowerActions& actions);
