/*
 * Builds the readiness report. Each helper turns one reading into a CheckLine of status and text,
 * and ReadinessLines chooses which helpers run for the CheckScope; the order of its calls is the
 * order of the printed lines. ReadinessText renders the lines with a fixed-width status label, and
 * ReadinessExitCode reduces them to one verdict. The helpers share no state.
 */
#include "core/readiness_report.h"

namespace {

CheckLine PrivilegeLine(PrivilegeReading reading) {
  constexpr char kName[] = "Shutdown privilege: ";
  switch (reading) {
    case PrivilegeReading::Held:
      return {CheckStatus::Ok, std::string(kName) + "held, can be enabled"};
    case PrivilegeReading::Missing:
      return {CheckStatus::Fail,
              std::string(kName) + "not held by this user: shutdown, reboot and log off fail"};
    case PrivilegeReading::NotNeeded:
      return {CheckStatus::Ok, std::string(kName) + "not needed on this system"};
    case PrivilegeReading::Unknown:
      // Unknown breaks out to the shared final return, which also catches any value outside the
      // four named ones.
      break;
  }
  return {CheckStatus::Unknown, std::string(kName) + "the process token cannot be read"};
}

CheckLine OfferedLine(const char* name, bool offered) {
  if (offered) return {CheckStatus::Ok, std::string(name) + ": offered by the system"};
  return {CheckStatus::Fail, std::string(name) + ": not offered by the system"};
}

CheckLine WakeTimersLine(const std::optional<bool>& allowed, const std::optional<bool>& onAc) {
  std::string name = "Wake timers";
  // The power source is named only when it is known; for example, onAc false gives "Wake timers on
  // battery: ".
  if (onAc) name += *onAc ? " on AC power" : " on battery";
  name += ": ";
  // An empty reading means the question could not be asked, which is reported as Unknown rather
  // than Fail.
  if (!allowed) return {CheckStatus::Unknown, name + "unknown, the system cannot be asked"};
  if (*allowed) return {CheckStatus::Ok, name + "allowed by the power plan"};
  return {CheckStatus::Fail,
          name + "not allowed by the power plan: a timed sleep would not wake up"};
}

CheckLine EventSourceLine(EventSourceReading reading, const std::string& programPath) {
  constexpr char kName[] = "Event source \"Duskwatch\": ";
  switch (reading) {
    case EventSourceReading::Registered:
      return {CheckStatus::Ok, std::string(kName) + "registered"};
    case EventSourceReading::Registrable:
      return {CheckStatus::Ok, std::string(kName) + "not registered yet, can be registered"};
    case EventSourceReading::NoEventLog:
      return {CheckStatus::Ok, std::string(kName) + "no event log on this system"};
    case EventSourceReading::NotRegistrable:
      // NotRegistrable breaks out to the final return, which appends a complete reg add command
      // with programPath quoted, so an administrator can run it as it stands.
      break;
  }
  return {CheckStatus::Fail,
          std::string(kName) +
              "not registered and cannot be registered by this user; an administrator "
              "registers it with: reg add "
              "\"HKLM\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Duskwatch\" "
              "/v EventMessageFile /t REG_EXPAND_SZ /d \"" +
              programPath + "\" /f"};
}

CheckLine SettingsFileLine(const SettingsFileReading& file) {
  const std::string name = "Settings file " + file.path + ": ";
  if (!file.exists) {
    // Whether the file can be created matters only when it does not exist; an empty creatable
    // means that could not be decided, so the line is Unknown.
    if (!file.creatable) {
      return {CheckStatus::Unknown, name + "does not exist; whether it can be created is unknown"};
    }
    if (*file.creatable) return {CheckStatus::Ok, name + "does not exist yet, can be created"};
    return {CheckStatus::Fail, name + "does not exist and cannot be created"};
  }
  // An existing file is Ok only when it is both readable and writable; each other combination is
  // Fail and names what is missing.
  if (file.readable && file.writable) return {CheckStatus::Ok, name + "readable and writable"};
  if (file.readable) return {CheckStatus::Fail, name + "readable but not writable"};
  if (file.writable) return {CheckStatus::Fail, name + "writable but not readable"};
  return {CheckStatus::Fail, name + "neither readable nor writable"};
}

CheckLine SleepStateLine(const std::optional<SleepStatesReading>& states) {
  constexpr char kName[] = "Sleep state: ";
  if (!states)
    return {CheckStatus::Unknown, std::string(kName) + "unknown, the system cannot be asked"};
  // The deepest standby state wins, S3 before S2 before S1, and only that first one found is
  // named.
  const char* standby = states->s3 ? "S3" : states->s2 ? "S2" : states->s1 ? "S1" : nullptr;
  if (standby != nullptr) {
    return {CheckStatus::Ok, std::string(kName) + standby + ", a timed suspend wakes the machine"};
  }
  // Modern standby is looked at only when no S1 to S3 state is offered.
  if (states->modernStandby) {
    return {CheckStatus::Fail,
            std::string(kName) +
                "modern standby only: a timed suspend cannot work as designed, use hibernate"};
  }
  return {CheckStatus::Fail, std::string(kName) + "no standby state offered"};
}

}  // namespace

std::vector<CheckLine> ReadinessLines(const ReadinessReadings& readings, CheckScope scope) {
  std::vector<CheckLine> lines;
  lines.push_back(PrivilegeLine(readings.privilege));
  // A hibernate-only scope leaves out the suspend and sleep-state lines, and a suspend-only scope
  // leaves out the hibernate line; any other scope gets all seven lines.
  if (scope != CheckScope::Hibernate)
    lines.push_back(OfferedLine("Suspend", readings.suspendOffered));
  if (scope != CheckScope::Suspend) {
    lines.push_back(OfferedLine("Hibernate", readings.hibernateOffered));
  }
  lines.push_back(WakeTimersLine(readings.wakeTimersAllowed, readings.onAcPower));
  lines.push_back(EventSourceLine(readings.eventSource, readings.programPath));
  lines.push_back(SettingsFileLine(readings.settingsFile));
  if (scope != CheckScope::Hibernate) lines.push_back(SleepStateLine(readings.sleepStates));
  return lines;
}

std::string ReadinessText(const std::vector<CheckLine>& lines) {
  std::string text;
  for (const CheckLine& line : lines) {
    // A newline goes between lines and none after the last, so an empty list gives an empty text.
    if (!text.empty()) text += "\n";
    switch (line.status) {
      case CheckStatus::Ok:
        // Each label is padded to eight characters so that the line texts start in one column.
        text += "OK      ";
        break;
      case CheckStatus::Fail:
        text += "FAIL    ";
        break;
      case CheckStatus::Unknown:
        text += "UNKNOWN ";
        break;
    }
    text += line.text;
  }
  return text;
}

int ReadinessExitCode(const std::vector<CheckLine>& lines) {
  for (const CheckLine& line : lines) {
    // A single Fail is enough for kExitNotDone; Unknown lines do not change the verdict.
    if (line.status == CheckStatus::Fail) return kExitNotDone;
  }
  return kExitDone;
}
