/*
 * Drives the run conditions that hold an action back until the machine is idle or quiet, or a
 * chosen program ends; it also covers vetoes, the program list, the texts and the stored form.
 * Scenario helpers turn rows of steps into samples with their own tick counts. They feed the
 * samples one at a time to a ConditionWatch and report when it first says met, as time since the
 * first sample, which is never met. PendingCondition runs against a fake machine that records each
 * reading asked of it. The tests thus also fix which readings a condition makes, and in what
 * order.
 */
#include "core/run_condition.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_machine_state.h"

namespace {

// Ticks and step lengths are in milliseconds, as the system tick count is.
constexpr uint32_t kSecond = 1000;
constexpr uint32_t kMinute = 60 * kSecond;
constexpr uint32_t kHour = 60 * kMinute;

// "1:02:30" / "2:30": time since the condition was set, as the rows state it.
std::string Elapsed(uint64_t ms) {
  // Seconds are truncated. From one hour on the form is H:MM:SS, below it M:SS: 4,210,000 ms gives
  // 1:10:10 and 610,000 ms gives 10:10.
  const uint64_t s = ms / 1000;
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%u:%02u:%02u", unsigned(s / 3600), unsigned(s / 60 % 60),
                  unsigned(s % 60));
  } else {
    std::snprintf(text, sizeof text, "%u:%02u", unsigned(s / 60), unsigned(s % 60));
  }
  return text;
}

// ---- Idle ----

ConditionSample IdleSample(uint32_t tick, uint32_t lastInputTick) {
  ConditionSample sample;
  sample.tick = tick;
  sample.lastInputTick = lastInputTick;
  return sample;
}

// One step of an idle run: time passes, input may come some milliseconds before the sample is
// taken, then the sample.
struct IdleStep {
  // Ten seconds is the sampling period that most rows use.
  uint32_t passMs = 10 * kSecond;
  // When set, input came this many milliseconds before the sample; unset means no input during the
  // step.
  std::optional<uint32_t> inputAgoMs;
};

std::vector<IdleStep> Every(uint32_t periodMs, uint64_t forMs) {
  // forMs / periodMs steps, rounded down: 20 minutes at 10 s gives 120 steps.
  return std::vector<IdleStep>(forMs / periodMs, IdleStep{periodMs, std::nullopt});
}

std::vector<IdleStep> operator+(std::vector<IdleStep> a, const std::vector<IdleStep>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<IdleStep> One(uint32_t passMs, std::optional<uint32_t> inputAgoMs = std::nullopt) {
  return {IdleStep{passMs, inputAgoMs}};
}

// When the condition is first met, as time since it was set; "never" when the steps run out.
std::string FirstMet(const RunCondition& condition, const QuietLimits& quiet, uint32_t startTick,
                     const std::vector<ConditionSample>& samples,
                     const std::vector<uint32_t>& passed) {
  // passed[i] is the time from sample i-1 to sample i; passed[0] is unused. Elapsed time is summed
  // from the steps rather than taken from the ticks, so it stays right when the 32-bit tick wraps.
  ConditionWatch watch(condition, quiet);
  ConditionSample first;
  first.tick = startTick;
  first.lastInputTick = startTick;
  // With no samples at all, a default start is watched and the result is "never".
  if (!samples.empty()) first = samples.front();
  EXPECT_FALSE(watch.Advance(first)) << "met at the first sample";
  uint64_t elapsed = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    elapsed += passed[i];
    if (watch.Advance(samples[i])) return Elapsed(elapsed);
  }
  return "never";
}

// lastInputBefore places the last input that long before the start, so a test can show that
// earlier idleness does not count.
std::string IdleRun(int minutes, const std::vector<IdleStep>& steps, uint32_t startTick = 5000000,
                    uint32_t lastInputBefore = 0) {
  uint32_t tick = startTick;
  uint32_t lastInput = startTick - lastInputBefore;
  std::vector<ConditionSample> samples{IdleSample(tick, lastInput)};
  std::vector<uint32_t> passed{0};
  for (const IdleStep& step : steps) {
    // uint32_t arithmetic wraps past 0xFFFFFFFF, which the row starting near the wrap needs. The
    // last-input tick below wraps the same way.
    tick += step.passMs;
    if (step.inputAgoMs) lastInput = tick - *step.inputAgoMs;
    samples.push_back(IdleSample(tick, lastInput));
    passed.push_back(step.passMs);
  }
  RunCondition condition;
  condition.kind = ConditionKind::Idle;
  condition.minutes = minutes;
  return FirstMet(condition, QuietLimits{}, startTick, samples, passed);
}

TEST(IdleCondition, IsMetWhenNoInputCameForItsMinutes) {
  struct Row {
    const char* name;
    int minutes;
    std::vector<IdleStep> steps;
    uint32_t startTick;
    const char* firstMet;
  };
  // Two minutes before the 32-bit tick wraps, so a 15-minute run crosses the wrap after twelve
  // samples.
  const uint32_t kWrapsSoon = 0xFFFFFFFFu - 2 * kMinute;
  // The count starts again from the sample that saw the input, not from the input's own time.
  // Input at 7:07 is seen at 7:10, so the condition is met at 7:10 + 15:00 = 22:10. A step over a
  // minute counts nothing but keeps what was counted: 5:00, two hours asleep, then 10 more
  // minutes, met at 2:15:00. Input seen at the wake starts the full 15 minutes over there.
  const Row rows[] = {
      {"15 min at the 10-second period", 15, Every(10 * kSecond, 20 * kMinute), 5000000, "15:00"},
      {"120 min", 120, Every(10 * kSecond, 3 * kHour), 5000000, "2:00:00"},
      {"input at 7:07 starts the count again", 15,
       Every(10 * kSecond, 7 * kMinute) + One(10 * kSecond, 3 * kSecond) +
           Every(10 * kSecond, 20 * kMinute),
       5000000, "22:10"},
      {"input just before the last sample puts it off", 15,
       Every(10 * kSecond, 14 * kMinute + 50 * kSecond) + One(10 * kSecond, 1) +
           Every(10 * kSecond, 20 * kMinute),
       5000000, "30:00"},
      {"the tick count wraps meanwhile", 15, Every(10 * kSecond, 20 * kMinute), kWrapsSoon,
       "15:00"},
      {"minute-long steps still count", 15, Every(kMinute, 20 * kMinute), 5000000, "15:00"},
      // The system was asleep for 2 hours: not a minute of it counts, the 5 minutes before do.
      {"a sleep counts nothing", 15,
       Every(10 * kSecond, 5 * kMinute) + One(2 * kHour) + Every(10 * kSecond, 20 * kMinute),
       5000000, "2:15:00"},
      // Woken by a key: the input may lie before the sleep as well as after it, so the count
      // starts again from the wake.
      {"a key that wakes the machine starts the count again", 15,
       Every(10 * kSecond, 10 * kMinute) + One(2 * kHour, 1 * kSecond) +
           Every(10 * kSecond, 20 * kMinute),
       5000000, "2:25:00"},
      // Input came just after a sample and the machine went to sleep a second later: the hours
      // asleep are not idle time, the count starts again from the wake.
      {"input just before a sleep counts nothing of the sleep", 15,
       Every(10 * kSecond, 5 * kMinute) + One(2 * kHour, 2 * kHour - 1 * kSecond) +
           Every(10 * kSecond, 20 * kMinute),
       5000000, "2:20:00"},
      {"a step just over a minute counts nothing", 1,
       One(kMinute + 1) + Every(10 * kSecond, 2 * kMinute), 5000000, "2:00"},
  };
  // In the last row the 60,001 ms step counts nothing; six 10-second steps then make the minute.
  // The 120,001 ms elapsed prints as 2:00.
  for (const Row& row : rows) {
    EXPECT_EQ(IdleRun(row.minutes, row.steps, row.startTick), row.firstMet) << row.name;
  }
}

TEST(IdleCondition, CountsFromWhenItWasSetNotFromTheLastInput) {
  // Nobody has typed for an hour when "Idle for 30 minutes" is set: it still waits 30 minutes.
  EXPECT_EQ(IdleRun(30, Every(10 * kSecond, 40 * kMinute), 5000000, kHour), "30:00");
}

TEST(IdleCondition, ALastInputTickThatGoesBackStartsTheCountAgain) {
  // The last-input tick moved back (another session's reading, a reset): nothing tells how long
  // the user has been away, so nothing counted so far stands.
  RunCondition idle{ConditionKind::Idle, 1, 0, ""};
  ConditionWatch watch(idle, QuietLimits{});
  watch.Advance(IdleSample(1000000, 1000000));
  EXPECT_FALSE(watch.Advance(IdleSample(1050000, 1000000)));
  // 50,000 ms counted between ticks 1,000,000 and 1,050,000.
  EXPECT_EQ(watch.CountedMs(), 50000);
  EXPECT_FALSE(watch.Advance(IdleSample(1060000, 900000)));
  // With the last input moved back to 900,000, the count drops to 0 rather than jumping to the
  // 160,000 ms that the difference would suggest.
  EXPECT_EQ(watch.CountedMs(), 0);
  EXPECT_FALSE(watch.Advance(IdleSample(1110000, 900000)));
  // Counting from the sample at 1,060,000: 50,000 ms at 1,110,000 falls short of the minute, and
  // 60,000 ms at 1,120,000 meets it exactly.
  EXPECT_TRUE(watch.Advance(IdleSample(1120000, 900000)));
}

TEST(IdleCondition, InputReadAheadOfTheTickCountsAsJustNow) {
  // The last-input tick is read after the tick count and may be a few milliseconds ahead of
  // it: that is input now, not input 49 days ago.
  RunCondition idle{ConditionKind::Idle, 1, 0, ""};
  ConditionWatch watch(idle, QuietLimits{});
  watch.Advance(IdleSample(1000000, 1000000));
  // Read as unsigned, the 5 ms lead would be 2^32 - 5 ms, about 49.7 days of idleness. The count
  // goes to 0 instead.
  EXPECT_FALSE(watch.Advance(IdleSample(1010000, 1010005)));
  EXPECT_EQ(watch.CountedMs(), 0);
  EXPECT_FALSE(watch.Advance(IdleSample(1060000, 1010005)));
  // Counting from the input at 1,010,005 would reach a minute only at 1,070,005. Met at 1,070,000
  // means the count starts from the sample at 1,010,000.
  EXPECT_TRUE(watch.Advance(IdleSample(1070000, 1010005)));
}

// ---- The machine is quiet ----

// One step of a quiet run: time passes with the processors busy for `busyPercent` of it and
// `bytes` on the wire of interface 1; `reading` bends the sample read after it.
enum class Reading { Normal, CountersReset, NewInterface, NoCpuTimes };
// The defaults describe a calm step of 10 s, 2 % busy and 10 KB moved; the rows copy it and change
// one field.
struct QuietStepRow {
  uint32_t passMs = 10 * kSecond;
  int busyPercent = 2;
  uint32_t bytes = 10 * 1024;
  Reading reading = Reading::Normal;
};

std::vector<QuietStepRow> Steps(int count, QuietStepRow step) {
  return std::vector<QuietStepRow>(size_t(count), step);
}

std::vector<QuietStepRow> operator+(std::vector<QuietStepRow> a,
                                    const std::vector<QuietStepRow>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Builds cumulative processor and byte counters the way the system reports them, and watches them
// with the default QuietLimits. startOctets sets where interface 1's counters begin, so a value
// near 2^32 makes them wrap.
std::string QuietRun(const std::vector<QuietStepRow>& steps, uint32_t startOctets = 1000) {
  // Two processors: each millisecond adds 2 x 10,000 units of processor time.
  uint32_t tick = 5000000;
  CpuTimes cpu{900000000, 1000000000, 300000000};
  std::vector<InterfaceOctets> network{{1, startOctets, startOctets / 2}};
  std::vector<ConditionSample> samples;
  std::vector<uint32_t> passed{0};
  ConditionSample first;
  first.tick = tick;
  first.cpu = cpu;
  first.network = network;
  samples.push_back(first);
  for (const QuietStepRow& step : steps) {
    tick += step.passMs;
    // A 10 s step adds 10,000 × 20,000 = 200,000,000 units, and 2 % busy makes 4,000,000 of them
    // busy.
    const uint64_t total = uint64_t{step.passMs} * 20000;
    const uint64_t busy = total * uint64_t(step.busyPercent) / 100;
    cpu.idle += total - busy;
    cpu.kernel += total - busy + busy / 4;  // the kernel's count holds the idle time
    cpu.user += busy - busy / 4;
    // Three quarters of the bytes are received and the rest sent: 10,240 bytes gives 7,680
    // received and 2,560 sent.
    network[0].received += step.bytes / 4 * 3;
    network[0].sent += step.bytes - step.bytes / 4 * 3;
    ConditionSample sample;
    sample.tick = tick;
    sample.cpu = cpu;
    sample.network = network;
    // The reset zeroes interface 1 in this sample, and later steps count on from zero. The new
    // interface appears with large starting counts and then never grows, so only its first reading
    // could look like traffic.
    if (step.reading == Reading::CountersReset) {
      network[0].received = network[0].sent = 0;
      sample.network = network;
    } else if (step.reading == Reading::NewInterface) {
      network.push_back({7, 0xF0000000u, 0x70000000u});
      sample.network = network;
    } else if (step.reading == Reading::NoCpuTimes) {
      // Only this sample loses its processor times; the running counters keep advancing
      // underneath.
      sample.cpu.reset();
    }
    samples.push_back(sample);
    passed.push_back(step.passMs);
  }
  RunCondition condition;
  condition.kind = ConditionKind::Quiet;
  return FirstMet(condition, QuietLimits{}, 0, samples, passed);
}

// The calm row meets the default in 60 steps, at 10:00. The limits are 10 % busy and 500 KB per
// 10-second step, which is 51,200 bytes a second. A value equal to a limit counts as busy.
TEST(QuietCondition, IsMetWhenProcessorsAndNetworkStayBelowTheirLimitsForItsMinutes) {
  const QuietStepRow calm{};
  QuietStepRow cpuBurst = calm;
  cpuBurst.busyPercent = 60;
  QuietStepRow networkBurst = calm;
  networkBurst.bytes = 1024 * 1024;  // 100 KB/s over the step
  QuietStepRow cpuAtLimit = calm;
  cpuAtLimit.busyPercent = 10;
  QuietStepRow cpuJustUnder = calm;
  cpuJustUnder.busyPercent = 9;
  QuietStepRow networkAtLimit = calm;
  networkAtLimit.bytes = 500 * 1024;
  QuietStepRow networkJustUnder = calm;
  networkJustUnder.bytes = 500 * 1024 - 10;
  QuietStepRow asleep = calm;
  // An hour-long step, like the idle condition's long steps, counts nothing.
  asleep.passMs = kHour;
  asleep.busyPercent = 0;
  QuietStepRow reset = calm;
  reset.reading = Reading::CountersReset;
  QuietStepRow newInterface = calm;
  newInterface.reading = Reading::NewInterface;
  QuietStepRow noCpu = calm;
  noCpu.reading = Reading::NoCpuTimes;

  struct Row {
    const char* name;
    std::vector<QuietStepRow> steps;
    uint32_t startOctets;
    const char* firstMet;
  };
  // A burst in the step ending at 4:10 restarts the count there, so the condition is met at 14:10.
  // A long or unreadable step only goes uncounted, while the count so far stays. The hour asleep
  // gives 5:00 + 1:00:00 + 5:00. The reset gives 10:10, one step lost. The missing processor times
  // give 10:20, two steps lost.
  const Row rows[] = {
      {"quiet from the start", Steps(70, calm), 1000, "10:00"},
      {"a processor burst at 4:00 starts the count again",
       Steps(24, calm) + Steps(1, cpuBurst) + Steps(70, calm), 1000, "14:10"},
      {"a network burst at 4:00 starts the count again",
       Steps(24, calm) + Steps(1, networkBurst) + Steps(70, calm), 1000, "14:10"},
      {"processors at the limit are not quiet", Steps(70, cpuAtLimit), 1000, "never"},
      {"processors just under it are", Steps(70, cpuJustUnder), 1000, "10:00"},
      {"traffic at the limit is not quiet", Steps(70, networkAtLimit), 1000, "never"},
      {"traffic just under it is", Steps(70, networkJustUnder), 1000, "10:00"},
      {"byte counters that wrap meanwhile", Steps(70, calm), 0xFFFFFFFFu - 30000, "10:00"},
      {"an hour asleep counts nothing", Steps(30, calm) + Steps(1, asleep) + Steps(70, calm), 1000,
       "1:10:00"},
      // A counter that went back cannot tell what passed: that step neither counts nor resets.
      {"counters reset", Steps(30, calm) + Steps(1, reset) + Steps(70, calm), 1000, "10:10"},
      {"an interface that comes up is counted from then on",
       Steps(30, calm) + Steps(1, newInterface) + Steps(70, calm), 1000, "10:00"},
      {"a step without processor times counts nothing",
       Steps(30, calm) + Steps(1, noCpu) + Steps(70, calm), 1000, "10:20"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(QuietRun(row.steps, row.startOctets), row.firstMet) << row.name;
  }
}

// Counters of 64 bits (the interface table of Vista and later) do not wrap at 4 GB: a step
// that carried 4 GB and a little is busy, not a little.
TEST(QuietCondition, SixtyFourBitCountersAreReadAcrossFourGigabytes) {
  RunCondition quiet{ConditionKind::Quiet, 0, 0, ""};
  QuietLimits limits;
  limits.minutes = 1;
  for (const int bits : {32, 64}) {
    ConditionWatch watch(quiet, limits);
    ConditionSample sample;
    sample.tick = 5000000;
    sample.cpu = CpuTimes{900000000, 1000000000, 300000000};
    // The fourth member is the counter's width in bits, which the loop sets to 32 and then 64.
    sample.network = std::vector<InterfaceOctets>{{1, 1000, 500, bits}};
    watch.Advance(sample);
    for (int step = 1; step <= 7; ++step) {
      sample.tick += 10 * kSecond;
      sample.cpu->idle += 200000000;
      // Idle and kernel grow alike and user not at all, so the processors read as fully idle and
      // only the network decides.
      sample.cpu->kernel += 200000000;
      (*sample.network)[0].received += (uint64_t{1} << 32) + 1000;
      // Each 10 s step adds 2^32 + 1000 bytes. A 64-bit counter sees the full amount, far past the
      // limit; a 32-bit counter can only show 1,000.
      watch.Advance(sample);
    }
    // A 32-bit counter cannot tell 4 GB and a little from a little.
    EXPECT_EQ(watch.CountedMs(), bits == 64 ? 0 : 70 * kSecond) << bits << " bits";
  }
}

// Without processor times, a pending quiet condition stays NotYet for 1,000 s, far past its ten
// minutes. QuietConditionAvailable needs both processor times and network readings.
TEST(QuietCondition, IsNeverMetWithoutTheReadings) {
  FakeMachineState machine;
  machine.cpu.reset();
  PendingCondition pending({ConditionKind::Quiet, 0, 0, ""}, QuietLimits{}, Vetoes{}, machine);
  for (int i = 0; i < 100; ++i) {
    machine.Pass(10 * kSecond);
    ASSERT_EQ(pending.Check(), ConditionState::NotYet);
  }
  EXPECT_FALSE(QuietConditionAvailable(machine));
  machine.cpu = CpuTimes{};
  EXPECT_TRUE(QuietConditionAvailable(machine));
  machine.network.reset();
  EXPECT_FALSE(QuietConditionAvailable(machine));
}

// ---- Vetoes ----

TEST(Vetoes, HoldOnBatteryOrWhileAListedProgramRuns) {
  struct Row {
    const char* name;
    Vetoes vetoes;
    PowerSource power;
    std::vector<std::string> running;
    bool holds;
  };
  // The battery veto holds on Battery only, not on Unknown. Names match whole and without regard
  // to case. A listed name without an extension also matches that name plus .exe, but no other
  // extension and no longer name.
  const Row rows[] = {
      {"on battery", {true, {}}, PowerSource::Battery, {}, true},
      {"on mains", {true, {}}, PowerSource::Mains, {}, false},
      {"power source unknown", {true, {}}, PowerSource::Unknown, {}, false},
      {"battery without the veto", {false, {}}, PowerSource::Battery, {}, false},
      {"listed program, other case",
       {false, {"Backup.EXE"}},
       PowerSource::Mains,
       {"explorer.exe", "backup.exe"},
       true},
      {"listed without .exe", {false, {"obs64"}}, PowerSource::Mains, {"OBS64.exe"}, true},
      {"every letter in other case, A to Z",
       {false, {"AZURE-ZIP.EXE"}},
       PowerSource::Mains,
       {"azure-zip.exe"},
       true},
      {"without .exe names no other extension",
       {false, {"backup"}},
       PowerSource::Mains,
       {"backup.com"},
       false},
      {"a name that only contains the listed one",
       {false, {"backup.exe"}},
       PowerSource::Mains,
       {"mybackup.exe", "backup.exe.old"},
       false},
      {"a listed name with .exe is not a stem",
       {false, {"a.exe"}},
       PowerSource::Mains,
       {"a.exe.exe"},
       false},
      {"one of several listed",
       {false, {"a.exe", "render"}},
       PowerSource::Mains,
       {"render.exe"},
       true},
      {"nothing listed runs", {false, {"a.exe", "render"}}, PowerSource::Battery, {"b.exe"}, false},
  };
  for (const Row& row : rows) {
    VetoReadings readings;
    readings.power = row.power;
    // Each running program gets pid 1 and an empty title, since only its name matters here.
    for (const std::string& name : row.running) readings.running.push_back({1, name, ""});
    EXPECT_EQ(VetoHolds(row.vetoes, readings), row.holds) << row.name;
  }
}

TEST(Vetoes, PowerSourceFromTheSystemsPowerStatus) {
  struct Row {
    uint8_t acLine, batteryFlag;
    PowerSource source;
  };
  const Row rows[] = {
      {0, 1, PowerSource::Battery},   {0, 8, PowerSource::Battery},
      {1, 8, PowerSource::Mains},     {255, 1, PowerSource::Unknown},
      {0, 128, PowerSource::Mains},   {255, 128, PowerSource::Mains},
      {0, 255, PowerSource::Battery}, {255, 255, PowerSource::Unknown},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(PowerSourceFromStatus(row.acLine, row.batteryFlag), row.source)
        << int(row.acLine) << " " << int(row.batteryFlag);
  }
}

// ---- Pending conditions on the machine ----

RunCondition Idle(int minutes) { return {ConditionKind::Idle, minutes, 0, ""}; }

// A listed program runs and the battery veto is set, yet for 89 checks (14:50) only the two idle
// readings are made. The 90th check meets the 15 minutes; only then are the power source and the
// program list read, in that order, giving Vetoed.
TEST(PendingCondition, ReadsOnlyWhatItsConditionNeedsUntilItIsMet) {
  FakeMachineState machine;
  machine.Start(40, "backup.exe");
  Vetoes vetoes{true, {"backup.exe"}};
  PendingCondition pending(Idle(15), QuietLimits{}, vetoes, machine);
  for (int i = 0; i < 89; ++i) {
    machine.Pass(10 * kSecond);
    ASSERT_EQ(pending.Check(), ConditionState::NotYet) << i;
  }
  for (const std::string& call : machine.calls()) {
    EXPECT_TRUE(call == "TickCount" || call == "LastInputTick") << call;
  }
  machine.ClearCalls();
  machine.Pass(10 * kSecond);
  EXPECT_EQ(pending.Check(), ConditionState::Vetoed);
  EXPECT_EQ(machine.calls(), (std::vector<std::string>{"TickCount", "LastInputTick",
                                                       "ReadPowerSource", "RunningPrograms"}));
}

// On battery with a listed program running, the met condition is Vetoed. It turns Met only once
// both vetoes lift: first mains power, then the end of process 40.
TEST(PendingCondition, AMetConditionWaitsForItsVetoesToLift) {
  FakeMachineState machine;
  machine.power = PowerSource::Battery;
  machine.Start(40, "Render.exe");
  PendingCondition pending(Idle(15), QuietLimits{}, Vetoes{true, {"render"}}, machine);
  std::vector<ConditionState> seen;
  auto step = [&] {
    machine.Pass(10 * kSecond);
    seen.push_back(pending.Check());
  };
  for (int i = 0; i < 90; ++i) step();
  EXPECT_EQ(seen.back(), ConditionState::Vetoed);
  machine.power = PowerSource::Mains;
  step();
  EXPECT_EQ(seen.back(), ConditionState::Vetoed) << "the listed program still runs";
  machine.End(40);
  step();
  EXPECT_EQ(seen.back(), ConditionState::Met);
  // Input while it was held back: not met any more, and the count starts again.
  machine.power = PowerSource::Battery;
  // Battery holds the met condition back again before the input arrives; the input then takes it
  // back to NotYet.
  step();
  machine.Input();
  step();
  EXPECT_EQ(seen.back(), ConditionState::NotYet);
}

// A single 15-minute Pass is one step over a minute, so it counts nothing. The count then builds
// from ten-second steps and stops at exactly 15 minutes, with no reading beyond the idle two
// because no vetoes are set.
TEST(PendingCondition, WithoutVetoesNothingElseIsRead) {
  FakeMachineState machine;
  PendingCondition pending(Idle(15), QuietLimits{}, Vetoes{}, machine);
  machine.Pass(15 * kMinute);
  machine.ClearCalls();
  EXPECT_EQ(pending.Check(), ConditionState::NotYet) << "a step of 15 min was not watched";
  for (int i = 0; i < 90; ++i) {
    machine.Pass(10 * kSecond);
    if (pending.Check() == ConditionState::Met) break;
  }
  EXPECT_EQ(pending.Watch().CountedMs(), 15 * kMinute);
  for (const std::string& call : machine.calls()) {
    EXPECT_TRUE(call == "TickCount" || call == "LastInputTick") << call;
  }
}

TEST(ProgramEnds, IsMetWhenTheChosenProcessEnds) {
  FakeMachineState machine;
  machine.Start(4242, "backup.exe");
  machine.Start(77, "explorer.exe");
  // The watch is started by pid with a name that differs in case from the running one, and it
  // still succeeds.
  ProcessWatch watch = StartProgramWatch(machine, 4242, "Backup.exe");
  ASSERT_EQ(watch.error, WatchError::None);
  PendingCondition pending({ConditionKind::ProgramEnds, 0, 4242, "backup.exe"}, QuietLimits{},
                           Vetoes{}, machine, std::move(watch.process));
  EXPECT_EQ(pending.Check(), ConditionState::NotYet);
  machine.End(77);
  // Another process ending leaves the condition unmet, and once met it stays met on later checks.
  EXPECT_EQ(pending.Check(), ConditionState::NotYet);
  machine.End(4242);
  EXPECT_EQ(pending.Check(), ConditionState::Met);
  EXPECT_EQ(pending.Check(), ConditionState::Met);
}

TEST(ProgramEnds, AProcessThatCannotBeWaitedForIsAnError) {
  struct Row {
    const char* name;
    uint32_t pid;
    const char* chosenName;
    WatchError error;
  };
  // A pid that is absent, or present under another name, is Gone, and a process the fake marks
  // denied is Denied. On every error, no process is returned.
  const Row rows[] = {
      {"already gone", 4243, "backup.exe", WatchError::Gone},
      {"its id went to another program", 4242, "render.exe", WatchError::Gone},
      {"another user's", 9, "winlogon.exe", WatchError::Denied},
  };
  for (const Row& row : rows) {
    FakeMachineState machine;
    machine.Start(4242, "backup.exe");
    machine.Start(9, "winlogon.exe");
    (*machine.processes)[9].denied = true;
    const ProcessWatch watch = StartProgramWatch(machine, row.pid, row.chosenName);
    EXPECT_EQ(watch.error, row.error) << row.name;
    EXPECT_EQ(watch.process, nullptr) << row.name;
  }
}

// ---- The program list ----

TEST(ProgramList, FiltersByNameTitleOrIdAndSortsByName) {
  const std::vector<RunningProgram> running{
      {300, "notepad.exe", "notes.txt - Notepad"},
      {12, "Backup.exe", ""},
      {4100, "backupsvc.exe", ""},
      {56, "explorer.exe", "Program Manager"},
      {9, "backup.exe", "Backup of C:"},
  };
  struct Row {
    const char* filter;
    std::vector<uint32_t> pids;
  };
  // The filter trims spaces and matches without regard to case against the name, the title or the
  // pid's digits, so "41" finds 4100. Results sort by name without regard to case.
  const Row rows[] = {
      {"", {9, 12, 4100, 56, 300}},
      {"  BACKUP ", {9, 12, 4100}},
      {"notepad", {300}},
      {"manager", {56}},
      {"41", {4100}},
      {"zzz", {}},
  };
  for (const Row& row : rows) {
    std::vector<uint32_t> pids;
    for (const RunningProgram& p : FilterPrograms(running, row.filter)) pids.push_back(p.pid);
    EXPECT_EQ(pids, row.pids) << "filter '" << row.filter << "'";
  }
}

// ---- Texts and settings values ----

TEST(ConditionTexts, SayWhatIsAwaitedAndWhyTheActionRuns) {
  struct Row {
    RunCondition condition;
    const char* pending;
    const char* met;
  };
  // The pending text joins the action name to the awaited condition. The met text is the reason
  // given when the action runs.
  const Row rows[] = {
      {Idle(30), "Shutdown when idle for 30 min", "idle for 30 min"},
      {{ConditionKind::ProgramEnds, 0, 8, "backup.exe"},
       "Shutdown when backup.exe ends",
       "backup.exe ended"},
      {{ConditionKind::Quiet, 0, 0, ""},
       "Shutdown when the machine is quiet",
       "the machine is quiet"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(PendingConditionText("Shutdown", row.condition), row.pending);
    EXPECT_EQ(ConditionMetText(row.condition), row.met);
  }
}

TEST(ConditionMenu, ChecksThePendingConditionAndGreysWhatTheMachineCannotTell) {
  struct Row {
    const char* name;
    std::optional<RunCondition> pending;
    bool quietAvailable;
    std::string checked;  // caption of the checked item, "" for none
    bool quietEnabled;
  };
  // There are always six entries in a fixed order. Only a pending condition equal to an entry
  // checks it, so idle 45 checks none. Only the quiet entry is ever greyed, and only when the
  // machine cannot read it. The "..." passed in ends the program entry's caption.
  const Row rows[] = {
      {"nothing pending", std::nullopt, true, "", true},
      {"idle 60", Idle(60), true, "Idle for 60 minutes", true},
      {"idle for minutes the menu does not offer", Idle(45), true, "", true},
      {"a program", RunCondition{ConditionKind::ProgramEnds, 0, 8, "a.exe"}, true,
       "A program ends...", true},
      {"quiet", RunCondition{ConditionKind::Quiet, 0, 0, ""}, true, "The machine is quiet", true},
      {"no processor times", std::nullopt, false, "", false},
  };
  for (const Row& row : rows) {
    const std::vector<ConditionMenuEntry> entries =
        ConditionMenuEntries(row.pending ? &*row.pending : nullptr, row.quietAvailable, "...");
    std::vector<std::string> captions, checked;
    for (const ConditionMenuEntry& entry : entries) {
      captions.push_back(entry.caption);
      if (entry.checked) checked.push_back(entry.caption);
      EXPECT_EQ(entry.enabled, entry.choice != ConditionChoice::Quiet || row.quietEnabled)
          << row.name;
      // Each item sets the condition it names.
      const RunCondition set = ConditionOfChoice(entry.choice);
      if (set.kind == ConditionKind::Idle) {
        EXPECT_EQ(entry.caption, "Idle for " + std::to_string(set.minutes) + " minutes");
      }
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Idle for 15 minutes", "Idle for 30 minutes",
                                                  "Idle for 60 minutes", "Idle for 120 minutes",
                                                  "A program ends...", "The machine is quiet"}))
        << row.name;
    EXPECT_EQ(checked, row.checked.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{row.checked})
        << row.name;
  }
}

TEST(ConditionTexts, StoredFormReadsBackAndRejectsWhatIsNoCondition) {
  // Idle takes 1 to 1440 minutes, and the kind word is case-sensitive. Quiet takes no argument.
  // ProgramEnds needs a non-zero pid small enough to keep and a name, and a name with spaces reads
  // back whole.
  const RunCondition kept[] = {Idle(15),
                               Idle(120),
                               Idle(1),
                               Idle(1440),
                               {ConditionKind::Quiet, 0, 0, ""},
                               {ConditionKind::ProgramEnds, 0, 4242, "my backup.exe"}};
  for (const RunCondition& condition : kept) {
    const std::string text = ConditionToText(condition);
    const std::optional<RunCondition> back = ConditionFromText(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->kind, condition.kind) << text;
    EXPECT_EQ(back->minutes, condition.minutes) << text;
    EXPECT_EQ(back->pid, condition.pid) << text;
    EXPECT_EQ(back->program, condition.program) << text;
  }
  EXPECT_EQ(ConditionToText(Idle(30)), "Idle 30");
  EXPECT_EQ(ConditionToText({ConditionKind::ProgramEnds, 0, 7, "a.exe"}), "ProgramEnds 7 a.exe");
  for (const char* text : {"", "Idle", "Idle 0", "Idle 1441", "Idle -5", "Idle 3x", "idle 30",
                           "Quiet 5", "ProgramEnds 0 a.exe", "ProgramEnds 12", "ProgramEnds x a",
                           "ProgramEnds 99999999999 a.exe", "Sometime"}) {
    EXPECT_FALSE(ConditionFromText(text)) << text;
  }
}

TEST(SettingsValues, ProgramListAndNumbers) {
  // The list splits on commas and semicolons, trims each part and drops the empty ones.
  EXPECT_EQ(ProgramListFromText(" backup.exe, Render ;;obs64.exe ,"),
            (std::vector<std::string>{"backup.exe", "Render", "obs64.exe"}));
  EXPECT_TRUE(ProgramListFromText("").empty());
  EXPECT_TRUE(ProgramListFromText(" , ; ").empty());

  struct Row {
    const char* text;
    int value;
  };
  // The arguments are default 10, minimum 1 and maximum 100. Unreadable text, including a trailing
  // " %", gives 10. A leading plus and surrounding spaces are accepted. Values clamp to 1..100,
  // even one too large for an int.
  const Row rows[] = {{"", 10},  {"abc", 10}, {"5", 5},     {" 25 ", 25},
                      {"0", 1},  {"-3", 1},   {"150", 100}, {"99999999999999", 100},
                      {"+7", 7}, {"7 %", 10}};
  for (const Row& row : rows) {
    EXPECT_EQ(SettingNumberFromText(row.text, 10, 1, 100), row.value) << "'" << row.text << "'";
  }
}

}  // namespace
