/*
 * Decides, one sample at a time, whether a pending run condition is met, and builds and parses the
 * texts around it. PendingCondition takes a baseline sample when it is built and another at each
 * Check, and passes each one to ConditionWatch::Advance. Advance keeps the previous sample and a
 * running count of watched idle or quiet milliseconds. The vetoes are read and judged only once
 * Advance reports the condition met. The other functions format menu, tip and settings texts and
 * parse stored values back into conditions and numbers.
 */
#include "core/run_condition.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/ascii_text.h"

namespace {

// The largest idle minutes a stored condition may hold: one day, 1440.
constexpr int kMinutesMax = 24 * 60;
// How far a counter of `bits` bits moved from `before` to `now`, across a wrap; nothing when it
// went back (the interface was reset): a move of half the counter's range or more did not
// happen within one sample period (2 GB for a 32-bit counter).
std::optional<uint64_t> CounterStep(uint64_t before, uint64_t now, int bits) {
  // The shift is guarded because shifting a 64-bit value by 64 is undefined; for 32 bits the mask
  // is 0xFFFFFFFF.
  const uint64_t mask = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  // The subtraction wraps in 64 bits and the mask cuts it to the counter's width: before
  // 0xFFFFFF00, now 0x10, 32 bits gives 0x110, that is 272 bytes.
  const uint64_t step = (now - before) & mask;
  // A counter reset from 1000 to 10 without a wrap gives a step near 2^32, above mask / 2, so it
  // reads as a reset.
  if (step > mask / 2) return std::nullopt;
  return step;
}

std::string Trimmed(const std::string& text) { return std::string(TrimBlanks(text)); }

// "backup" matches "BACKUP.EXE" through the added ".exe"; "backup.bat" gets no suffix and must
// match as it stands.
bool ListedNameMatches(const std::string& listed, const std::string& running) {
  if (SameIgnoringCase(listed, running)) return true;
  return listed.find('.') == std::string::npos && SameIgnoringCase(listed + ".exe", running);
}

// The value of at most 9 decimal digits.
int64_t DecimalValue(const std::string& digits) {
  int64_t value = 0;
  // Nothing here checks the characters: callers pass only text that DecimalDigitsOnly accepted.
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

bool DecimalDigitsOnly(const std::string& text) {
  // An empty text is not a number.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool ConditionWatch::Advance(const ConditionSample& sample) {
  // A ProgramEnds condition counts no time: it is met on the first sample that finds the process
  // gone.
  if (condition_.kind == ConditionKind::ProgramEnds) {
    last_ = sample;
    return !sample.processAlive;
  }
  // The first sample only sets the baseline; it meets the condition only when the minutes are 0.
  if (!last_) {
    last_ = sample;
    countedMs_ = 0;
  } else {
    // std::exchange stores the new sample as last_ and hands back the previous one.
    const ConditionSample last = *std::exchange(last_, sample);
    // Last tick 0xFFFFF000 and this tick 0x00000800 give 0x1800, that is 6144 ms.
    const uint32_t stepMs = sample.tick - last.tick;  // wraps with the tick count
    // A step over kLongestStepMs adds nothing, but it does not reset the count.
    const bool watched = stepMs <= kLongestStepMs;
    if (condition_.kind == ConditionKind::Idle) {
      if (sample.lastInputTick != last.lastInputTick) {
        // Input since the last sample: the count starts again at that input. Across a step
        // that was not watched the input may lie before a sleep, so nothing is counted.
        const uint32_t sinceInput = sample.tick - sample.lastInputTick;
        // In a 10000 ms step with input 3000 ms before this sample, the count becomes 3000. An
        // input tick older than the step also gives 0.
        countedMs_ = watched && sinceInput <= stepMs ? sinceInput : 0;
      } else if (watched) {
        countedMs_ += stepMs;
      }
    } else if (watched) {
      const std::optional<bool> quiet = QuietStep(last, sample, stepMs);
      // A step that cannot be judged leaves the count as it was; a busy step sets it back to zero.
      if (quiet) countedMs_ = *quiet ? countedMs_ + stepMs : 0;
    }
  }
  // Quiet takes its minutes from QuietLimits, the other kinds from the condition. 30 minutes need
  // 1,800,000 ms; int64 keeps the product from overflowing.
  const int minutes = condition_.kind == ConditionKind::Quiet ? quiet_.minutes : condition_.minutes;
  return countedMs_ >= int64_t{minutes} * 60 * 1000;
}

std::optional<bool> ConditionWatch::QuietStep(const ConditionSample& last,
                                              const ConditionSample& sample,
                                              uint32_t stepMs) const {
  // Both samples need processor and network readings, and a zero-length step gives no rate.
  if (stepMs == 0 || !sample.cpu || !last.cpu || !sample.network || !last.network) {
    return std::nullopt;
  }
  const CpuTimes& now = *sample.cpu;
  const CpuTimes& before = *last.cpu;
  // A processor counter that went back cannot give a step.
  if (now.idle < before.idle || now.kernel < before.kernel || now.user < before.user) {
    return std::nullopt;
  }
  const uint64_t total = (now.kernel - before.kernel) + (now.user - before.user);
  if (total == 0) return std::nullopt;
  const uint64_t idle = now.idle - before.idle;
  // Busy time is total minus idle, so idle time is taken as lying within kernel plus user.
  const uint64_t busy = total > idle ? total - idle : 0;
  // Kernel 800, user 200 and idle 700 give busy 300 of 1000, that is 30%: not quiet under the
  // default 10. The comparison avoids division, and a negative percent counts as 0, which is never
  // quiet.
  const bool cpuQuiet = busy * 100 < uint64_t(std::max(quiet_.cpuPercent, 0)) * total;

  uint64_t bytes = 0;
  // Only interfaces present in both samples count; one that disappeared is ignored.
  for (const InterfaceOctets& counters : *sample.network) {
    const auto previous =
        std::find_if(last.network->begin(), last.network->end(),
                     [&](const InterfaceOctets& p) { return p.index == counters.index; });
    // An interface that came up since the last sample is counted from this one on.
    if (previous == last.network->end()) continue;
    const std::optional<uint64_t> received =
        CounterStep(previous->received, counters.received, counters.counterBits);
    const std::optional<uint64_t> sent =
        CounterStep(previous->sent, counters.sent, counters.counterBits);
    // A reset on any interface makes the whole step unjudgeable rather than undercounting it.
    if (!received || !sent) return std::nullopt;
    bytes += *received + *sent;
  }
  // This compares bytes per second without dividing. At 51,200 B/s over a 10,000 ms step the bound
  // is 512,000,000, so 400,000 bytes (400,000,000) is quiet.
  const bool networkQuiet = bytes * 1000 < uint64_t{quiet_.networkBytesPerSecond} * stepMs;
  return cpuQuiet && networkQuiet;
}

bool VetoHolds(const Vetoes& vetoes, const VetoReadings& readings) {
  // An Unknown power source holds nothing back.
  if (vetoes.onBattery && readings.power == PowerSource::Battery) return true;
  for (const std::string& listed : vetoes.programs) {
    for (const RunningProgram& program : readings.running) {
      if (ListedNameMatches(listed, program.name)) return true;
    }
  }
  return false;
}

// Only the fields that the kind reads are filled. A ProgramEnds sample with no process reports it
// dead, so that condition is met at once.
ConditionSample ReadSample(ConditionKind kind, MachineState& machine, WatchedProcess* process) {
  ConditionSample sample;
  switch (kind) {
    case ConditionKind::Idle:
      sample.tick = machine.TickCount();
      sample.lastInputTick = machine.LastInputTick();
      break;
    case ConditionKind::ProgramEnds:
      sample.processAlive = process && process->Alive();
      break;
    case ConditionKind::Quiet:
      sample.tick = machine.TickCount();
      sample.cpu = machine.ReadCpuTimes();
      sample.network = machine.ReadNetworkOctets();
      break;
  }
  return sample;
}

// A veto that is not set keeps its defaults (power Unknown, an empty list), and VetoHolds then
// finds nothing for it.
VetoReadings ReadVetoes(const Vetoes& vetoes, MachineState& machine) {
  VetoReadings readings;
  if (vetoes.onBattery) readings.power = machine.ReadPowerSource();
  if (!vetoes.programs.empty()) readings.running = machine.RunningPrograms();
  return readings;
}

PendingCondition::PendingCondition(RunCondition condition, QuietLimits quiet, Vetoes vetoes,
                                   MachineState& machine, std::unique_ptr<WatchedProcess> process)
    : watch_(std::move(condition), quiet),
      vetoes_(std::move(vetoes)),
      machine_(machine),
      process_(std::move(process)) {
  // The baseline is taken here, so the first Check already measures a whole step.
  watch_.Advance(ReadSample(watch_.Condition().kind, machine_, process_.get()));
}

ConditionState PendingCondition::Check() {
  // Vetoed leaves the watch's count as it was, so the next Check that still finds the condition
  // met asks the vetoes again.
  if (!watch_.Advance(ReadSample(watch_.Condition().kind, machine_, process_.get()))) {
    return ConditionState::NotYet;
  }
  return VetoHolds(vetoes_, ReadVetoes(vetoes_, machine_)) ? ConditionState::Vetoed
                                                           : ConditionState::Met;
}

ProcessWatch StartProgramWatch(MachineState& machine, uint32_t pid, const std::string& name) {
  ProcessWatch watch = machine.WatchProcess(pid);
  // A watch that could not start is returned with its own error.
  if (!watch.process) return watch;
  // The watch holds the id now; the list tells whether it still names the program chosen, or
  // whether that one ended and its id went to another program since the list was made.
  const std::vector<RunningProgram> running = machine.RunningPrograms();
  const bool same = std::any_of(running.begin(), running.end(), [&](const RunningProgram& p) {
    return p.pid == pid && SameIgnoringCase(p.name, name);
  });
  // A process that ended after the watch started is Gone as well.
  if (!same || !watch.process->Alive()) return ProcessWatch{nullptr, WatchError::Gone};
  return watch;
}

bool QuietConditionAvailable(MachineState& machine) {
  // Both readings must succeed; either one missing greys the menu item.
  return machine.ReadCpuTimes() && machine.ReadNetworkOctets();
}

std::vector<RunningProgram> FilterPrograms(std::vector<RunningProgram> programs,
                                           const std::string& filter) {
  // The filter is compared in lower case against the name, the title and the decimal id, so "12"
  // keeps id 1234.
  const std::string wanted = LowerAscii(Trimmed(filter));
  if (!wanted.empty()) {
    programs.erase(std::remove_if(programs.begin(), programs.end(),
                                  [&](const RunningProgram& p) {
                                    return LowerAscii(p.name).find(wanted) == std::string::npos &&
                                           LowerAscii(p.title).find(wanted) == std::string::npos &&
                                           std::to_string(p.pid).find(wanted) == std::string::npos;
                                  }),
                   programs.end());
  }
  // Names are compared in lower case, and equal names are ordered by id.
  std::sort(programs.begin(), programs.end(), [](const RunningProgram& a, const RunningProgram& b) {
    const std::string nameA = LowerAscii(a.name), nameB = LowerAscii(b.name);
    return nameA != nameB ? nameA < nameB : a.pid < b.pid;
  });
  return programs;
}

std::string ConditionText(const RunCondition& condition) {
  switch (condition.kind) {
    case ConditionKind::Idle:
      return "idle for " + std::to_string(condition.minutes) + " min";
    case ConditionKind::ProgramEnds:
      return condition.program + " ends";
    case ConditionKind::Quiet:
      // Quiet falls out of the switch to the text below, as does any value outside the enum.
      break;
  }
  return "the machine is quiet";
}

std::string PendingConditionText(const std::string& action, const RunCondition& condition) {
  return action + " when " + ConditionText(condition);
}

std::string ConditionMetText(const RunCondition& condition) {
  // Only ProgramEnds changes its wording once met.
  if (condition.kind == ConditionKind::ProgramEnds) return condition.program + " ended";
  return ConditionText(condition);
}

std::vector<ConditionMenuEntry> ConditionMenuEntries(const RunCondition* pending,
                                                     bool quietAvailable,
                                                     const std::string& ellipsis) {
  std::vector<ConditionMenuEntry> entries;
  const ConditionChoice idle[] = {ConditionChoice::Idle15, ConditionChoice::Idle30,
                                  ConditionChoice::Idle60, ConditionChoice::Idle120};
  for (ConditionChoice choice : idle) {
    const int minutes = ConditionOfChoice(choice).minutes;
    entries.push_back(
        {choice, "Idle for " + std::to_string(minutes) + " minutes",
         pending && pending->kind == ConditionKind::Idle && pending->minutes == minutes, true});
  }
  entries.push_back({ConditionChoice::ProgramEnds, "A program ends" + ellipsis,
                     pending && pending->kind == ConditionKind::ProgramEnds, true});
  entries.push_back({ConditionChoice::Quiet, "The machine is quiet",
                     pending && pending->kind == ConditionKind::Quiet, quietAvailable});
  return entries;
}

RunCondition ConditionOfChoice(ConditionChoice choice) {
  RunCondition condition;
  switch (choice) {
    case ConditionChoice::Idle15:
    case ConditionChoice::Idle30:
    case ConditionChoice::Idle60:
    case ConditionChoice::Idle120:
      condition.kind = ConditionKind::Idle;
      // This relies on Idle15..Idle120 having the values 0..3, in the order of kIdleMinuteChoices.
      condition.minutes = kIdleMinuteChoices[static_cast<int>(choice)];
      break;
    case ConditionChoice::ProgramEnds:
      // The id stays 0 and the name empty until a program is chosen.
      condition.kind = ConditionKind::ProgramEnds;
      break;
    case ConditionChoice::Quiet:
      condition.kind = ConditionKind::Quiet;
      break;
  }
  return condition;
}

std::string ConditionToText(const RunCondition& condition) {
  switch (condition.kind) {
    case ConditionKind::Idle:
      return "Idle " + std::to_string(condition.minutes);
    case ConditionKind::ProgramEnds:
      // The name goes last, so it may contain blanks: ConditionFromText takes everything after the
      // id.
      return "ProgramEnds " + std::to_string(condition.pid) + " " + condition.program;
    case ConditionKind::Quiet:
      break;
  }
  return "Quiet";
}

std::optional<RunCondition> ConditionFromText(const std::string& text) {
  const std::string trimmed = Trimmed(text);
  // The kind is the text up to the first blank; the rest is trimmed.
  const size_t blank = trimmed.find(' ');
  const std::string kind = trimmed.substr(0, blank);
  const std::string rest =
      blank == std::string::npos ? std::string() : Trimmed(trimmed.substr(blank));
  RunCondition condition;
  if (kind == "Quiet" && rest.empty()) {
    condition.kind = ConditionKind::Quiet;
    return condition;
  }
  // At most four digits, then the range check: "Idle 0030" gives 30, and "Idle 2000" is refused.
  if (kind == "Idle" && DecimalDigitsOnly(rest) && rest.size() <= 4) {
    condition.kind = ConditionKind::Idle;
    condition.minutes = static_cast<int>(DecimalValue(rest));
    if (condition.minutes < 1 || condition.minutes > kMinutesMax) return std::nullopt;
    return condition;
  }
  // "ProgramEnds 1234 my backup.exe" gives id 1234 and the name "my backup.exe". Nine digits at
  // most keep the id within uint32_t.
  if (kind == "ProgramEnds") {
    const size_t split = rest.find(' ');
    if (split == std::string::npos) return std::nullopt;
    const std::string pid = rest.substr(0, split);
    condition.program = Trimmed(rest.substr(split));
    if (!DecimalDigitsOnly(pid) || pid.size() > 9 || condition.program.empty()) {
      return std::nullopt;
    }
    condition.kind = ConditionKind::ProgramEnds;
    condition.pid = static_cast<uint32_t>(DecimalValue(pid));
    if (condition.pid == 0) return std::nullopt;
    return condition;
  }
  return std::nullopt;
}

std::vector<std::string> ProgramListFromText(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  // The loop runs while start <= size, so a trailing separator gives a final empty piece, which is
  // skipped: "a,,b;" gives a and b, and an empty text gives no names.
  while (start <= text.size()) {
    const size_t end = std::min(text.find_first_of(",;", start), text.size());
    const std::string name = Trimmed(text.substr(start, end - start));
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

int SettingNumberFromText(const std::string& text, int fallback, int min, int max) {
  std::string digits = Trimmed(text);
  const bool negative = !digits.empty() && digits[0] == '-';
  // One sign is allowed: "--5" fails the digit test, and "-" alone leaves nothing and gives the
  // fallback.
  if (negative || (!digits.empty() && digits[0] == '+')) digits.erase(0, 1);
  if (!DecimalDigitsOnly(digits)) return fallback;
  // The value stops growing once it is past any range it can be clamped into.
  int64_t magnitude = 0;
  // Capping at INT32_MAX keeps long digit strings from overflowing int64; "99999999999999999999"
  // clamps to max, and its negative to min.
  for (char c : digits) magnitude = std::min<int64_t>(magnitude * 10 + (c - '0'), INT32_MAX);
  return static_cast<int>(std::clamp<int64_t>(negative ? -magnitude : magnitude, min, max));
}
