/*
 * Turns Duskwatch's first two arguments into a CommandLineRequest. The first argument picks the
 * power action by exact comparison with each ActionSwitch text. The second argument gives either
 * the /terminate force flag or the wake-up minutes, which MinutesToSeconds scales so that an
 * overflow is reported instead of wrapping.
 */
#include "core/duskwatch_switches.h"

#include <limits>

#include "core/command_line.h"

std::optional<int32_t> MinutesToSeconds(int32_t minutes) {
  // The product is formed in 64 bits, where any int32_t times 60 fits: 35791395 * 60 = 2147483700
  // exceeds INT32_MAX and is caught below rather than wrapping.
  const int64_t seconds = int64_t{minutes} * 60;
  if (seconds < std::numeric_limits<int32_t>::min() ||
      seconds > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(seconds);
}

CommandLineRequest DecodeCommandLine(const std::string& arg1Lower, const std::string& arg2Lower,
                                     const std::string& arg2Raw) {
  // Tested in this order; the texts differ, so at most one matches.
  static constexpr PowerAction kSwitches[] = {
      PowerAction::Shutdown, PowerAction::Logoff,    PowerAction::Poweroff, PowerAction::Reboot,
      PowerAction::Suspend,  PowerAction::Hibernate, PowerAction::Lock,
  };

  CommandLineRequest request;
  for (PowerAction action : kSwitches) {
    if (arg1Lower == ActionSwitch(action)) request.action = action;
  }
  // No switch matched, so the request stays empty and the caller falls back to tray mode.
  if (!request.action) return request;

  if (InfoOf(*request.action).takesForce) {
    request.force = arg2Lower == "/terminate";
  } else if (*request.action == PowerAction::Suspend || *request.action == PowerAction::Hibernate) {
    if (!arg2Raw.empty()) {
      request.wakeUp = true;
      // A non-numeric option such as "abc" yields 120 minutes, which is 7200 seconds.
      request.wakeUpMinutes = StrToIntDef(arg2Raw, kDefaultWakeUpMinutes);
      if (std::optional<int32_t> seconds = MinutesToSeconds(request.wakeUpMinutes)) {
        request.wakeUpSeconds = *seconds;
      } else {
        request.overflow = true;
      }
    }
  }
  return request;
}
