#include "control/script_mode.h"

#include <windows.h>

#include <vector>

#include "control/instance_channel.h"
#include "control/script_output.h"
#include "control/settings_file_access.h"
#include "core/command_line.h"
#include "core/readiness_report.h"
#include "power/readiness_readings.h"

namespace {

std::string LowerCased(std::string text) {
  if (!text.empty()) ::CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

TextKind KindOf(int exitCode) {
  if (exitCode == kExitDone) return TextKind::Information;
  if (exitCode == kExitNotDone) return TextKind::Warning;
  return TextKind::Error;
}

void Show(const ScriptOutcome& outcome, bool quiet) {
  ShowScriptText(outcome.text, KindOf(outcome.exitCode), quiet);
}

}  // namespace

std::optional<ScriptCommand> DecodeProgramScriptCommand(const std::string& commandLine) {
  std::vector<std::string> args = SplitCommandLine(commandLine);
  for (std::string& arg : args) arg = LowerCased(arg);
  return DecodeScriptCommand(args);
}

ScriptOutcome CheckOutcome(CheckScope scope, const std::string& settingsPath) {
  ReadinessReadings readings = ReadSystemReadiness();
  readings.settingsFile = ReadSettingsFileAccess(settingsPath);
  const std::vector<CheckLine> lines = ReadinessLines(readings, scope);
  return {ReadinessText(lines), ReadinessExitCode(lines)};
}

ScriptModeResult RunScriptCommand(const ScriptCommand& command, const std::string& settingsPath) {
  ScriptModeResult result;
  ScriptOutcome outcome;
  if (!command.usageError.empty()) {
    outcome = UsageOutcome(command.usageError);
  } else if (command.verb == ScriptVerb::Check) {
    outcome = CheckOutcome(command.scope, settingsPath);
  } else {
    const InstanceRequest request = *RequestFor(command);
    const InstanceExchange exchange = SendToRunningTray(request);
    switch (exchange.result) {
      case InstanceExchange::Result::Answered:
        outcome = OutcomeOf(command.verb, exchange.reply);
        break;
      case InstanceExchange::Result::NotRunning:
        if (command.verb == ScriptVerb::In || command.verb == ScriptVerb::At) {
          result.startTrayWith = request;
          return result;
        }
        outcome = OutcomeOf(command.verb, std::nullopt);
        break;
      case InstanceExchange::Result::Failed:
        outcome = UnreachableOutcome(exchange.failure);
        break;
    }
  }
  Show(outcome, command.quiet);
  result.exitCode = outcome.exitCode;
  return result;
}
