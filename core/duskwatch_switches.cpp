#include "core/duskwatch_switches.h"

#include <limits>

#include "core/command_line.h"

std::optional<int32_t> MinutesToSeconds(int32_t minutes) {
  const int64_t seconds = int64_t{minutes} * 60;
  if (seconds < std::numeric_limits<int32_t>::min() ||
      seconds > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(seconds);
}

const char* CommandLineSwitchText(CommandLineAction action) {
  switch (action) {
    case CommandLineAction::Shutdown: return "/shutdown";
    case CommandLineAction::Logoff: return "/logoff";
    case CommandLineAction::Poweroff: return "/poweroff";
    case CommandLineAction::Reboot: return "/reboot";
    case CommandLineAction::Suspend: return "/suspend";
    case CommandLineAction::Hibernate: return "/hibernate";
    case CommandLineAction::Lock: return "/lock";
    case CommandLineAction::None: break;
  }
  return "";
}

CommandLineRequest DecodeCommandLine(const std::string& arg1Lower, const std::string& arg2Lower,
                                     const std::string& arg2Raw) {
  // Tested in this order; the texts differ, so at most one matches.
  static constexpr CommandLineAction kSwitches[] = {
      CommandLineAction::Shutdown, CommandLineAction::Logoff,  CommandLineAction::Poweroff,
      CommandLineAction::Reboot,   CommandLineAction::Suspend, CommandLineAction::Hibernate,
      CommandLineAction::Lock,
  };

  CommandLineRequest request;
  for (CommandLineAction action : kSwitches) {
    if (arg1Lower == CommandLineSwitchText(action)) request.action = action;
  }

  switch (request.action) {
    case CommandLineAction::Shutdown:
    case CommandLineAction::Logoff:
    case CommandLineAction::Poweroff:
    case CommandLineAction::Reboot:
      request.force = arg2Lower == "/terminate";
      break;
    case CommandLineAction::Suspend:
    case CommandLineAction::Hibernate:
      if (!arg2Raw.empty()) {
        request.wakeUp = true;
        request.wakeUpMinutes = StrToIntDef(arg2Raw, kDefaultWakeUpMinutes);
        if (std::optional<int32_t> seconds = MinutesToSeconds(request.wakeUpMinutes)) {
          request.wakeUpSeconds = *seconds;
        } else {
          request.overflow = true;
        }
      }
      break;
    case CommandLineAction::Lock:
    case CommandLineAction::None:
      break;
  }
  return request;
}
