#include "control/script_mode.h"

#include <windows.h>

#include <vector>

#include "control/instance_channel.h"
#include "control/kernel_handle.h"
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

// How long a tray program this command started has to start listening.
constexpr DWORD kTrayStartMs = 30000;

std::string RunningProgramPath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

InstanceExchange StartFailed(std::string why) {
  InstanceExchange failed;
  failed.result = InstanceExchange::Result::Failed;
  failed.failure = std::move(why);
  return failed;
}

// Starts this program without arguments (tray mode) in this session, unless a tray program of
// this session is starting already, waits until one listens and sends it `request`. There is
// one tray program per user and session: when two commands start one each, the second one ends
// at once and both commands talk to the first. The new process inherits no handle: a caller
// that reads this command's output is not kept waiting by the tray program.
InstanceExchange SendToNewTray(const InstanceRequest& request) {
  KernelHandle process;
  if (!TrayInstanceRuns()) {
    const std::string program = RunningProgramPath();
    std::string commandLine = "\"" + program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // No standard handles: a caller that reads this command's output until it ends must not
    // wait for the tray program as well.
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION started{};
    if (program.empty() || !::CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr,
                                             FALSE, 0, nullptr, nullptr, &startup, &started)) {
      return StartFailed("tray mode could not be started (error " +
                         std::to_string(::GetLastError()) + ")");
    }
    process = KernelHandle(started.hProcess);
    const KernelHandle thread(started.hThread);
  }
  const DWORD begin = ::GetTickCount();
  for (;;) {
    InstanceExchange exchange = SendToRunningTray(request);
    if (exchange.result != InstanceExchange::Result::NotRunning) return exchange;
    // The program started here may have ended because another one of this session runs: that
    // one is waited for.
    const bool startedEnded =
        !process || ::WaitForSingleObject(process.Get(), 200) == WAIT_OBJECT_0;
    if (startedEnded && !TrayInstanceRuns()) {
      return StartFailed("the tray program it started does not listen");
    }
    if (startedEnded) ::Sleep(200);
    if (::GetTickCount() - begin > kTrayStartMs) {
      return StartFailed("the tray program it started does not listen");
    }
  }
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
  readings.programPath = RunningProgramPath();
  const std::vector<CheckLine> lines = ReadinessLines(readings, scope);
  return {ReadinessText(lines), ReadinessExitCode(lines)};
}

int RunScriptCommand(const ScriptCommand& command, const std::string& settingsPath) {
  ScriptOutcome outcome;
  if (!command.usageError.empty()) {
    outcome = UsageOutcome(command.usageError);
  } else if (command.verb == ScriptVerb::Check) {
    outcome = CheckOutcome(command.scope, settingsPath);
  } else {
    const InstanceRequest request = *RequestFor(command);
    InstanceExchange exchange = SendToRunningTray(request);
    if (exchange.result == InstanceExchange::Result::NotRunning &&
        (command.verb == ScriptVerb::In || command.verb == ScriptVerb::At)) {
      exchange = SendToNewTray(request);
    }
    switch (exchange.result) {
      case InstanceExchange::Result::Answered:
        outcome = OutcomeOf(command.verb, exchange.reply);
        break;
      case InstanceExchange::Result::NotRunning:
        outcome = OutcomeOf(command.verb, std::nullopt);
        break;
      case InstanceExchange::Result::Failed:
        outcome = UnreachableOutcome(exchange.failure);
        break;
    }
  }
  Show(outcome, command.quiet);
  return outcome.exitCode;
}
