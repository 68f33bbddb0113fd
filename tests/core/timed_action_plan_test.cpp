/*
 * Drives TimedActionPlan through scripted runs of a simulated tray on a FakeClock and compares a
 * log of opened countdowns and runs with what a user should see. Tray::Play steps one second at a
 * time. It applies that second's events, ticks the plan with the schedule flag every tenth second
 * and right after a sleep, ticks again while NeedsTicks holds, and then advances the clock. The
 * PlanState and EntryRuns fixtures call the plan directly: they check what it reports as pending,
 * that a one-shot falls due once, and how schedule entries, each with its own action, force flag
 * and warning, share one countdown. The last tests cover LocalTimeAt, Countdown::Remaining, the
 * status texts, KeepsMachineAwake and the headline, tip and caption texts.
 */
#include "core/timed_action_plan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>

#include <string>
#include <vector>

#include "core/power_action.h"
#include "core/schedule_entry.h"
#include "fakes/fake_clock.h"

namespace {

using Log = std::vector<std::string>;

// Formats only hour, minute and second as two-digit fields, so "HH:MM:SS"; milliseconds are
// dropped.
std::string Clock(const TimeOfDay& t) {
  char text[32];
  // The unsigned{} conversions match the %u conversions, and 32 bytes hold three fields of any
  // uint16_t value.
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned{t.hour}, unsigned{t.minute},
                unsigned{t.second});
  // The buffer is copied into the returned std::string.
  return text;
}

// What happens at a second of a run of the tray, counted from its start.
enum class Do {
  // Calls Cancel on the plan, whether or not a countdown stands.
  kCancel,
  // Calls Postpone at the current reading.
  kPostpone,
  // Calls RunNow only when a countdown stands, and logs a run itself.
  kRunNow,
  // Starts a one-shot `value` minutes after the current reading.
  kOneShot,
  // Calls CancelOneShot on the plan.
  kCancelOneShot,
  // Moves the clock on by `value` seconds without a tick in between.
  kSleep,
  // Moves the clock back by `value` seconds.
  kSetBack,
  // Sets the schedule off and calls StopSchedule.
  kUntick,  // "Run action at" cleared
  // Replaces the warning passed to each later tick with `value` seconds.
  kWarn,    // WarnSeconds reloaded
  // Calls ConditionMet at the current reading.
  kConditionMet,
};
struct Event {
  int at;  // seconds after the start
  Do what;
  int value = 0;  // minutes of a one-shot, seconds of a sleep, a clock set back or a warning
};

// The tray as it drives the plan: the schedule's timer ticks every 10 seconds (at the start and
// then every 10 s), the watch timer every second while something is pending; the user answers
// at the given moments; a sleep moves the clock on without any tick. The log records what a user
// would see: "countdown HH:MM:SS" when a countdown window opens (with the time it shows as
// "(HH:MM)" when that is not the current minute, and "overdue" when it opens or turns so),
// "run HH:MM:SS" for each run of the action.
struct Tray {
  // Starts at the case's start time and is moved only by Play's one-second steps and by sleep and
  // set-back events.
  FakeClock clock;
  TimedActionPlan plan;
  DailySchedule schedule;
  // Passed to every Tick; only a kWarn event changes it during a run.
  int warnSeconds = 0;
  Log log;

  // Pairs the clock's running seconds count with its time of day, both read from the same fake
  // clock.
  ClockReading Now() const { return ClockReading{clock.Seconds(), clock.Now()}; }
  std::string At() const { return Clock(clock.Now()); }

  // Compares the active countdown before and after one plan tick, so that only a change a user
  // would notice adds to the log.
  void Tick(bool scheduleTick) {
    const std::optional<Countdown> before = plan.ActiveCountdown();
    const TickResult result = plan.Tick(Now(), schedule, warnSeconds, scheduleTick);
    const std::optional<Countdown>& after = plan.ActiveCountdown();
    // A window counts as new when none stood before or its startedAt differs, so a countdown
    // replaced by another is logged again even though one stood throughout.
    if (after && (!before || before->startedAt != after->startedAt)) {
      // The shown time is the window's due second converted to local time. It is printed as
      // "(HH:MM)" only when it falls outside the current minute. For example, a one-shot due at
      // 10:15 that opens overdue at 10:40 logs "countdown 10:40:00 (10:15) overdue".
      const TimeOfDay shown = LocalTimeAt(Now(), after->dueAt);
      const TimeOfDay now = clock.Now();
      const std::string due = shown.hour == now.hour && shown.minute == now.minute
                                  ? ""
                                  : " (" + Clock(shown).substr(0, 5) + ")";
      log.push_back("countdown " + At() + due + (after->overdue ? " overdue" : ""));
    } else if (after && after->overdue && !before->overdue) {
      log.push_back("overdue " + At());
    }
    // A run is logged at the clock time of the tick that returned it.
    if (result == TickResult::kRun) log.push_back("run " + At());
  }

  void Answer(const Event& e) {
    switch (e.what) {
      case Do::kCancel:
        plan.Cancel();
        break;
      case Do::kPostpone:
        plan.Postpone(Now());
        break;
      case Do::kRunNow:
        // The guard keeps a second "run now" after the run from logging anything. In "run now runs
        // at once and only once", the press at 40 finds no countdown.
        if (plan.ActiveCountdown()) {
          plan.RunNow();
          // The log entry is written here because RunNow returns nothing this test reads.
          log.push_back("run " + At());
        }
        break;
      case Do::kOneShot:
        plan.StartOneShot(Now(), e.value);
        break;
      case Do::kCancelOneShot:
        plan.CancelOneShot();
        break;
      case Do::kSleep:
        // The clock jumps while no tick happens. Play then resets the schedule timer, so both
        // timers fire on the wake-up second.
        clock.Advance(e.value);
        break;
      case Do::kSetBack:
        clock.Advance(-e.value);
        break;
      case Do::kUntick:
        // The schedule is switched off both in the copy passed to later ticks and in the plan.
        // Otherwise the next schedule tick of the same minute would open the countdown again.
        schedule.on = false;
        plan.StopSchedule();
        break;
      case Do::kWarn:
        warnSeconds = e.value;
        break;
      case Do::kConditionMet:
        plan.ConditionMet(Now());
        break;
    }
  }

  // Each second t applies the events at t, ticks the plan and then advances the clock by one. An
  // event at t therefore acts at start + t plus any earlier sleeps, and its effect shows in the
  // ticks of the same second.
  void Play(int seconds, const std::vector<Event>& events) {
    int sinceScheduleTick = 0;
    for (int t = 0; t < seconds; ++t) {
      bool slept = false;
      for (const Event& e : events) {
        if (e.at != t) continue;
        Answer(e);
        // Several events may share a second. The sleep flag stays set if any one of them slept,
        // whatever order they come in.
        slept = slept || e.what == Do::kSleep;
      }
      // The timers' periods run on through a sleep; both fire once on waking.
      if (slept) sinceScheduleTick = 0;
      // The schedule tick fires at t = 0 and every ten seconds after. From a 22:59:55 start it
      // lands on 22:59:55, 23:00:05 and so on, which is why the expected countdowns open at
      // 23:00:05.
      if (sinceScheduleTick == 0) Tick(true);
      // The watch tick runs in the same second as a schedule tick when something is pending. The
      // plan can then be ticked twice at one reading, the second time without the schedule flag.
      if (plan.NeedsTicks()) Tick(false);
      // The counter restarts at 0 every ten seconds, and after a sleep it restarts from that
      // second.
      sinceScheduleTick = (sinceScheduleTick + 1) % 10;
      clock.Advance(1);
    }
  }
};

// One scripted run: the start time, the schedule and warning in force, the events by Play second,
// and the exact log expected.
struct PlanCase {
  const char* name;
  int warnSeconds;
  DailySchedule schedule;
  TimeOfDay start;
  int seconds;  // how long the tray runs
  std::vector<Event> events;
  Log expected;
};

// gtest prints the parameter with this overload, so a failing case shows its name rather than its
// bytes.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class Plan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Plan, DoesWhatTheUserExpects) {
  const PlanCase& c = GetParam();
  Tray run;
  // Only hour, minute and second are set; the start's millisecond field is not passed on.
  run.clock.Set(c.start.hour, c.start.minute, c.start.second);
  run.schedule = c.schedule;
  run.warnSeconds = c.warnSeconds;
  run.Play(c.seconds, c.events);
  EXPECT_EQ(run.log, c.expected);
}

// Both schedules name 23:00; kOff differs only in being off, so any countdown it yields must come
// from a one-shot or a condition.
const DailySchedule k2300{true, 23, 0};
const DailySchedule kOff{false, 23, 0};
// Five seconds before 23:00, so the first schedule tick falls in 22:59 and the second at 23:00:05,
// inside the schedule's minute.
const TimeOfDay k225955{22, 59, 55, 0};
const TimeOfDay k1000{10, 0, 0, 0};

// Every case names what the user should see. With no warning, each schedule tick inside the
// schedule's minute runs: six runs from 23:00:05 to 23:00:55. With a warning, the minute opens one
// countdown that runs once at its end.
INSTANTIATE_TEST_SUITE_P(
    Table, Plan,
    ::testing::Values(
        PlanCase{"a met condition without a warning runs at once",
                 0,
                 kOff,
                 k1000,
                 120,
                 {{33, Do::kConditionMet}},
                 {"run 10:00:33"}},
        PlanCase{"a met condition warns first",
                 60,
                 kOff,
                 k1000,
                 180,
                 {{33, Do::kConditionMet}},
                 {"countdown 10:00:33", "run 10:01:33"}},
        PlanCase{"postponing a met condition's countdown asks again ten minutes later",
                 60,
                 kOff,
                 k1000,
                 900,
                 {{33, Do::kConditionMet}, {40, Do::kPostpone}},
                 {"countdown 10:00:33", "countdown 10:10:40", "run 10:11:40"}},
        PlanCase{"a condition met in the schedule countdown's minute joins it",
                 60,
                 k2300,
                 k225955,
                 300,
                 {{20, Do::kConditionMet}},
                 {"countdown 23:00:05", "run 23:01:05"}},
        PlanCase{
            "a condition met during another countdown waits its turn",
            300,
            k2300,
            k225955,
            900,
            {{65, Do::kConditionMet}},
            {"countdown 23:00:05", "run 23:05:05", "countdown 23:05:05 (23:01)", "run 23:10:05"}},
        PlanCase{"without a warning every tick of the minute runs",
                 0,
                 k2300,
                 k225955,
                 180,
                 {},
                 {"run 23:00:05", "run 23:00:15", "run 23:00:25", "run 23:00:35", "run 23:00:45",
                  "run 23:00:55"}},
        PlanCase{"a warning runs once, at the end of its countdown",
                 60,
                 k2300,
                 k225955,
                 180,
                 {},
                 {"countdown 23:00:05", "run 23:01:05"}},
        PlanCase{"a short countdown that ended opens none again in its minute",
                 5,
                 k2300,
                 k225955,
                 180,
                 {},
                 {"countdown 23:00:05", "run 23:00:10"}},
        PlanCase{"cancel runs nothing and starts nothing more in that minute",
                 60,
                 k2300,
                 k225955,
                 180,
                 {{25, Do::kCancel}},
                 {"countdown 23:00:05"}},
        PlanCase{"after a cancel the schedule stays on for the next day",
                 60,
                 k2300,
                 k225955,
                 86400 + 180,
                 {{25, Do::kCancel}},
                 {"countdown 23:00:05", "countdown 23:00:05", "run 23:01:05"}},
        PlanCase{
            "postpone warns again ten minutes later, and again",
            30,
            k2300,
            k225955,
            1500,
            {{25, Do::kPostpone}, {640, Do::kPostpone}},
            {"countdown 23:00:05", "countdown 23:10:20", "countdown 23:20:35", "run 23:21:05"}},
        PlanCase{"run now runs at once and only once",
                 60,
                 k2300,
                 k225955,
                 180,
                 {{15, Do::kRunNow}, {40, Do::kRunNow}},
                 {"countdown 23:00:05", "run 23:00:10"}},
        PlanCase{"a schedule that is off warns of nothing", 60, kOff, k225955, 180, {}, {}},
        PlanCase{"a one-shot without a warning runs at its time",
                 0,
                 kOff,
                 k1000,
                 1200,
                 {{0, Do::kOneShot, 15}},
                 {"run 10:15:00"}},
        PlanCase{"a one-shot with a warning counts down first",
                 30,
                 kOff,
                 k1000,
                 1200,
                 {{0, Do::kOneShot, 15}},
                 {"countdown 10:15:00", "run 10:15:30"}},
        PlanCase{"a new one-shot replaces the pending one",
                 0,
                 kOff,
                 k1000,
                 2000,
                 {{0, Do::kOneShot, 15}, {60, Do::kOneShot, 30}},
                 {"run 10:31:00"}},
        PlanCase{"a cancelled one-shot runs nothing",
                 0,
                 kOff,
                 k1000,
                 1200,
                 {{0, Do::kOneShot, 15}, {300, Do::kCancelOneShot}},
                 {}},
        PlanCase{"one-shot and schedule in one minute share one countdown",
                 60,
                 DailySchedule{true, 10, 15},
                 k1000,
                 1200,
                 {{3, Do::kOneShot, 15}},
                 {"countdown 10:15:00", "run 10:16:00"}},
        PlanCase{"one-shot in the schedule's minute adds no run without a warning",
                 0,
                 DailySchedule{true, 10, 15},
                 k1000,
                 1200,
                 {{3, Do::kOneShot, 15}},
                 {"run 10:15:00", "run 10:15:10", "run 10:15:20", "run 10:15:30", "run 10:15:40",
                  "run 10:15:50"}},
        PlanCase{"a postponed run waiting does not swallow the schedule's minute",
                 30,
                 DailySchedule{true, 10, 20},
                 k1000,
                 1600,
                 {{0, Do::kOneShot, 15}, {905, Do::kPostpone}},
                 {"countdown 10:15:00", "countdown 10:20:00", "run 10:20:30", "countdown 10:25:05",
                  "run 10:25:35"}},
        PlanCase{"a tick during a long countdown starts nothing",
                 300,
                 k2300,
                 k225955,
                 600,
                 {},
                 {"countdown 23:00:05", "run 23:05:05"}},
        PlanCase{"waking long after the end of a countdown waits for the user",
                 60,
                 k2300,
                 k225955,
                 3000,
                 {{30, Do::kSleep, 7200}},
                 {"countdown 23:00:05", "overdue 01:00:25"}},
        PlanCase{"an overdue countdown runs when the user says so",
                 60,
                 k2300,
                 k225955,
                 3000,
                 {{30, Do::kSleep, 7200}, {100, Do::kRunNow}},
                 {"countdown 23:00:05", "overdue 01:00:25", "run 01:01:35"}},
        PlanCase{"a one-shot slept through is overdue even without a warning",
                 0,
                 kOff,
                 k1000,
                 1200,
                 {{0, Do::kOneShot, 15}, {600, Do::kSleep, 1800}},
                 {"countdown 10:40:00 (10:15) overdue"}},
        PlanCase{"a one-shot a few seconds late still runs",
                 0,
                 kOff,
                 k1000,
                 1200,
                 {{0, Do::kOneShot, 15}, {899, Do::kSleep, 45}},
                 {"run 10:15:44"}},
        PlanCase{"a minute that comes twice warns twice",
                 10,
                 k2300,
                 k225955,
                 200,
                 {{100, Do::kSetBack, 120}},
                 {"countdown 23:00:05", "run 23:00:15", "countdown 23:00:05", "run 23:00:15"}},
        // Nothing due is lost while another countdown stands, and an overdue window holds up
        // nothing that comes after it.
        PlanCase{"an overdue window gives way to the next day's occurrence",
                 60,
                 k2300,
                 k225955,
                 2 * 86400 + 180,
                 {{30, Do::kSleep, 7200}},
                 {"countdown 23:00:05", "overdue 01:00:25", "countdown 23:00:05", "run 23:01:05",
                  "countdown 23:00:05", "run 23:01:05"}},
        PlanCase{
            "a one-shot due during a long countdown waits its turn",
            3600,
            k2300,
            k225955,
            7300,
            {{0, Do::kOneShot, 30}},
            {"countdown 23:00:05", "run 00:00:05", "countdown 00:00:05 (23:29)", "run 01:00:05"}},
        PlanCase{"a one-shot that waited is not lost when the countdown is cancelled",
                 3600,
                 k2300,
                 k225955,
                 6400,
                 {{0, Do::kOneShot, 30}, {2705, Do::kCancel}},
                 {"countdown 23:00:05", "countdown 23:45:00 (23:29)", "run 00:45:00"}},
        PlanCase{"a one-shot chosen while an overdue window is open runs",
                 60,
                 k2300,
                 k225955,
                 1400,
                 {{30, Do::kSleep, 7200}, {100, Do::kOneShot, 15}},
                 {"countdown 23:00:05", "overdue 01:00:25", "countdown 01:16:35", "run 01:17:35",
                  "countdown 01:17:35 (23:00) overdue"}},
        PlanCase{"the schedule waits behind a one-shot's countdown and survives its cancel",
                 300,
                 k2300,
                 TimeOfDay{22, 43, 0, 0},
                 1500,
                 {{0, Do::kOneShot, 15}, {1110, Do::kCancel}},
                 {"countdown 22:58:00", "countdown 23:01:30 (23:00)", "run 23:06:30"}},
        PlanCase{"a run that waited through a sleep asks first",
                 120,
                 k2300,
                 k225955,
                 600,
                 {{0, Do::kOneShot, 2}, {129, Do::kRunNow}, {129, Do::kSleep, 8 * 3600}},
                 {"countdown 23:00:05", "run 23:02:04", "countdown 07:02:04 (23:01) overdue"}},
        PlanCase{"a warning reloaded as none adds no run to a minute that ran",
                 5,
                 k2300,
                 k225955,
                 180,
                 {{17, Do::kWarn, 0}},
                 {"countdown 23:00:05", "run 23:00:10"}},
        PlanCase{"clearing the schedule ends its countdown",
                 60,
                 k2300,
                 k225955,
                 180,
                 {{20, Do::kUntick}},
                 {"countdown 23:00:05"}},
        PlanCase{"clearing the schedule drops its postponed run",
                 60,
                 k2300,
                 k225955,
                 1000,
                 {{15, Do::kPostpone}, {100, Do::kUntick}},
                 {"countdown 23:00:05"}},
        PlanCase{"clearing the schedule keeps a one-shot that shares its countdown",
                 60,
                 k2300,
                 k225955,
                 180,
                 {{0, Do::kOneShot, 1}, {20, Do::kUntick}},
                 {"countdown 23:00:05", "run 23:01:05"}},
        PlanCase{"waking past a one-shot into the schedule's minute: the one-shot asks after it",
                 60,
                 k2300,
                 TimeOfDay{22, 0, 0, 0},
                 3900,
                 {{0, Do::kOneShot, 30}, {1500, Do::kSleep, 2105}},
                 {"countdown 23:00:05", "run 23:01:05", "countdown 23:01:05 (22:30) overdue"}},
        PlanCase{"without a warning the schedule's minute runs and the overdue window asks again",
                 0,
                 DailySchedule{true, 10, 45},
                 k1000,
                 3000,
                 {{0, Do::kOneShot, 15}, {600, Do::kSleep, 1800}},
                 {"countdown 10:40:00 (10:15) overdue", "run 10:45:00",
                  "countdown 10:45:00 (10:15) overdue"}},
        PlanCase{
            "waking into the schedule's minute without a warning runs it and asks for the rest",
            0,
            DailySchedule{true, 10, 45},
            k1000,
            3000,
            {{0, Do::kOneShot, 15}, {600, Do::kSleep, 2100}},
            {"run 10:45:00", "countdown 10:45:00 (10:15) overdue"}},
        PlanCase{"the schedule's tick joins a one-shot's countdown of the same minute",
                 60,
                 DailySchedule{true, 10, 15},
                 TimeOfDay{10, 0, 8, 0},
                 1200,
                 {{53, Do::kOneShot, 14}},
                 {"countdown 10:15:01", "run 10:16:01"}},
        PlanCase{"an overdue window postponed without a warning warns again",
                 0,
                 kOff,
                 k1000,
                 1300,
                 {{0, Do::kOneShot, 15}, {600, Do::kSleep, 1800}, {610, Do::kPostpone}},
                 {"countdown 10:40:00 (10:15) overdue", "countdown 10:50:10", "run 10:51:10"}},
        PlanCase{"the clock set back during a countdown restarts its warning",
                 60,
                 k2300,
                 k225955,
                 800,
                 {{35, Do::kSetBack, 600}},
                 {"countdown 23:00:05", "countdown 22:50:30 (23:00)", "run 22:51:30",
                  "countdown 23:00:05", "run 23:01:05"}},
        PlanCase{"a one-shot a minute late still runs",
                 0,
                 kOff,
                 k1000,
                 1200,
                 {{0, Do::kOneShot, 15}, {899, Do::kSleep, 61}},
                 {"run 10:16:00"}},
        PlanCase{"a one-shot a second more than a minute late waits for the user",
                 0,
                 kOff,
                 k1000,
                 1200,
                 {{0, Do::kOneShot, 15}, {899, Do::kSleep, 62}},
                 {"countdown 10:16:01 (10:15) overdue"}},
        PlanCase{"a countdown whose end a late tick passes still runs",
                 30,
                 kOff,
                 k1000,
                 1200,
                 {{0, Do::kOneShot, 15}, {929, Do::kSleep, 30}},
                 {"countdown 10:15:00", "run 10:15:59"}},
        PlanCase{"a countdown the machine slept through to its end waits for the user",
                 30,
                 kOff,
                 k1000,
                 1200,
                 {{0, Do::kOneShot, 15}, {929, Do::kSleep, 61}},
                 {"countdown 10:15:00", "overdue 10:16:30"}},
        PlanCase{"a countdown that ended a second more than a minute ago waits for the user",
                 30,
                 kOff,
                 k1000,
                 1200,
                 {{0, Do::kOneShot, 15}, {929, Do::kSleep, 62}},
                 {"countdown 10:15:00", "overdue 10:16:31"}},
        PlanCase{"a one-shot later in the minute of a countdown adds no run",
                 5,
                 k2300,
                 k225955,
                 180,
                 {{0, Do::kOneShot, 1}},
                 {"countdown 23:00:05", "run 23:00:10"}},
        PlanCase{"a postponed run due in the schedule's minute shares its countdown",
                 30,
                 DailySchedule{true, 10, 15},
                 k1000,
                 1200,
                 {{0, Do::kOneShot, 5}, {310, Do::kPostpone}},
                 {"countdown 10:05:00", "countdown 10:15:00", "run 10:15:30"}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) {
      // gtest accepts only letters, digits and underscores in parameter names, so every other
      // character of the case's sentence becomes an underscore.
      std::string name;
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
      return name;
    });

// Starts at 23:00:00 with a schedule for 23:00, so a schedule tick opens its countdown at once.
class PlanState : public ::testing::Test {
 protected:
  FakeClock clock{23, 0, 0};
  TimedActionPlan plan;
  const DailySchedule schedule{true, 23, 0};

  ClockReading Now() const { return ClockReading{clock.Seconds(), clock.Now()}; }
  // Formats an optional due second as the local clock time it falls on, or "none" when nothing is
  // pending.
  std::string Shown(const std::optional<int64_t>& due) const {
    return due ? Clock(LocalTimeAt(Now(), *due)) : "none";
  }
};

TEST_F(PlanState, TellsWhatIsPendingForTheTip) {
  // A fresh plan has nothing pending and needs no watch ticks.
  EXPECT_EQ(Shown(plan.NextDue()), "none");
  EXPECT_FALSE(plan.NeedsTicks());
  plan.StartOneShot(Now(), 40);
  // A 40-minute one-shot from 23:00:00 is due at 23:40:00 and needs watch ticks from then on.
  EXPECT_EQ(Shown(plan.NextDue()), "23:40:00");
  EXPECT_TRUE(plan.NeedsTicks());
  clock.Advance(5);
  plan.Tick(Now(), schedule, 60, true);  // the schedule's countdown stands: the tip names it
  EXPECT_EQ(Shown(plan.NextDue()), "23:00:00");
  clock.Advance(5);
  plan.Postpone(Now());  // the postponed run comes before the one-shot
  EXPECT_EQ(Shown(plan.NextDue()), "23:10:10");
  // The one-shot keeps its own due time while the tip names the earlier postponed run.
  EXPECT_EQ(Shown(plan.OneShotDue()), "23:40:00");
  plan.StopSchedule();
  // StopSchedule drops the schedule's postponed run, so the one-shot is next again.
  EXPECT_EQ(Shown(plan.NextDue()), "23:40:00");
  plan.CancelOneShot();
  EXPECT_EQ(Shown(plan.NextDue()), "none");
  // Cancelling the last pending item turns watch ticks off.
  EXPECT_FALSE(plan.NeedsTicks());
}

// A 15-minute one-shot falls due at its exact second: not one second before, and no longer once a
// tick has run it.
TEST_F(PlanState, OneShotFallsDueAtItsSecondOnce) {
  plan.StartOneShot(Now(), 15);
  clock.Advance(15 * 60 - 1);
  EXPECT_FALSE(plan.OneShotFallsDue(Now()));
  clock.Advance(1);
  EXPECT_TRUE(plan.OneShotFallsDue(Now()));
  // With no warning the tick at the due second runs the action directly, and nothing is left
  // pending afterwards.
  EXPECT_EQ(plan.Tick(Now(), schedule, 0, false), TickResult::kRun);
  EXPECT_FALSE(plan.OneShotFallsDue(Now()));
  EXPECT_FALSE(plan.NeedsTicks());
}

TEST_F(PlanState, OneShotFallsDueOnceWhileACountdownStands) {
  plan.StartOneShot(Now(), 15);
  clock.Set(23, 14, 55);
  // A 600-second warning for the 23:14 schedule opens a countdown at 23:14:55, so the one-shot's
  // 23:15 second arrives while that window stands.
  plan.Tick(Now(), DailySchedule{true, 23, 14}, 600, true);
  ASSERT_TRUE(plan.ActiveCountdown());
  clock.Set(23, 15, 0);
  EXPECT_TRUE(plan.OneShotFallsDue(Now()));
  // The tick at the one-shot's second takes it in. Falling due is reported only once, though the
  // one-shot still waits behind the countdown.
  plan.Tick(Now(), schedule, 600, false);
  EXPECT_FALSE(plan.OneShotFallsDue(Now()));
  EXPECT_EQ(Shown(plan.OneShotDue()), "23:15:00") << "it waits its turn, still cancellable";
  // The one-shot and the countdown must both be cleared before the plan stops asking for ticks.
  plan.CancelOneShot();
  plan.Cancel();
  EXPECT_FALSE(plan.NeedsTicks());
}

// Runs of the entries of the schedule: each carries its own action, force flag and warning;
// the daily schedule given to the plan is off, as it is while entries stand in for it.
class EntryRuns : public ::testing::Test {
 protected:
  // Starts at 06:00:00, so MinuteStart is the current seconds count until the clock moves.
  FakeClock clock{6, 0, 0};
  TimedActionPlan plan;
  const DailySchedule off{false, 0, 0};
  static constexpr int kConfiguredWarning = 5;  // the configured action's: never an entry's
  // One "HH:MM:SS <entry>" line per run, in the order Play recorded them.
  std::vector<std::string> ran;

  ClockReading Now() const { return ClockReading{clock.Seconds(), clock.Now()}; }
  // The seconds count at second 0 of the current minute; at 06:01:01 it is the count minus 1.
  int64_t MinuteStart() const { return clock.Seconds() - clock.Now().second; }

  // An empty RunEntry means the run was of the configured action. Otherwise the line shows the
  // entry's number and action name, plus " forced" when its force flag is set.
  static std::string Name(const std::optional<EntryAction>& entry) {
    if (!entry) return "configured";
    return std::to_string(entry->number) + " " + InfoOf(entry->action).name +
           (entry->force ? " forced" : "");
  }
  // Ticks once a second for `seconds`, as the watch timer does while something is pending,
  // and records each run as "HH:MM:SS <entry>".
  void Play(int seconds) {
    // Unlike Tray::Play, every tick here passes the schedule flag and the off schedule, and
    // nothing ticks between seconds.
    for (int i = 0; i < seconds; ++i) {
      if (plan.Tick(Now(), off, kConfiguredWarning, true) == TickResult::kRun) {
        // RunEntry is read after the tick that returned kRun, naming what that run carried out.
        ran.push_back(Clock(clock.Now()) + " " + Name(plan.RunEntry()));
      }
      clock.Advance(1);
    }
  }
};

TEST_F(EntryRuns, AnEntryRunsItsOwnActionAfterItsOwnWarning) {
  const EntryAction reboot{3, PowerAction::Reboot, true, 30};
  // Falling due at the minute's start, the entry's own 30-second warning applies rather than the
  // configured five.
  plan.EntryFallsDue(reboot, MinuteStart());
  // One tick is enough to open the entry's countdown.
  Play(1);
  ASSERT_TRUE(plan.ActiveCountdown());
  EXPECT_EQ(plan.ActiveCountdown()->seconds, 30);
  EXPECT_EQ(plan.ActiveCountdown()->entry, reboot);
  ASSERT_TRUE(plan.NextPending());
  EXPECT_EQ(plan.NextPending()->entry, reboot);
  Play(60);
  // It fell due at 06:00:00, so its 30-second countdown ends and runs at 06:00:30.
  EXPECT_EQ(ran, (std::vector<std::string>{"06:00:30 3 Reboot forced"}));
  EXPECT_FALSE(plan.NeedsTicks());

  // Without a warning of its own it runs at once, whatever the configured warning is.
  plan.EntryFallsDue(EntryAction{2, PowerAction::Lock, false, 0}, MinuteStart());
  // After the 61 seconds already played the clock reads 06:01:01, and a warning of 0 runs the Lock
  // on that first tick.
  Play(1);
  EXPECT_EQ(ran.back(), "06:01:01 2 Lock");
  EXPECT_FALSE(plan.ActiveCountdown());
}

// Entries that end up in one countdown run once, with the strongest action, whichever came
// first; the one it stood for is served. A stronger action that joins is announced afresh: the
// warning starts again when it joins.
TEST_F(EntryRuns, OneCountdownRunsTheStrongestEntryItServes) {
  // Each case has an entry with a 60-second warning fall due at 06:00:00 and a second entry join
  // on the tick at 06:00:05. A stronger or newly forced action restarts the countdown, which ends
  // at 06:01:05 even when the joining Shutdown's own warning is 0. A weaker Suspend leaves the
  // Reboot to run at 06:01:00.
  const struct {
    const char* name;
    EntryAction first, second;
    const char* runs;
  } cases[] = {
      {"stronger later",
       {2, PowerAction::Lock, false, 60},
       {4, PowerAction::Shutdown, false, 0},
       "06:01:05 4 Shutdown"},
      {"weaker later",
       {2, PowerAction::Reboot, false, 60},
       {4, PowerAction::Suspend, false, 60},
       "06:01:00 2 Reboot"},
      {"forced wins",
       {2, PowerAction::Reboot, false, 60},
       {4, PowerAction::Reboot, true, 60},
       "06:01:05 4 Reboot forced"},
  };
  for (const auto& c : cases) {
    // The plan, the log and the clock are reset so the cases share no state.
    plan = TimedActionPlan();
    ran.clear();
    clock.Set(6, 0, 0);
    plan.EntryFallsDue(c.first, MinuteStart());
    Play(5);
    plan.EntryFallsDue(c.second, MinuteStart());
    Play(120);
    EXPECT_EQ(ran, (std::vector<std::string>{c.runs})) << c.name;
  }
}

// A one-shot or a met condition runs the configured action; in one countdown with an entry the
// stronger of the two runs, and the configured action is weighed as it is when they meet.
TEST_F(EntryRuns, AConfiguredRunAndAnEntryInOneCountdownRunTheStrongerAction) {
  // A condition met at 06:00:00 opens a countdown with the configured five seconds, and an entry
  // with a 30-second warning joins at 06:00:05. The expected run times show which side ran and
  // when: a stronger entry joining gives 06:00:35, a stronger configured action gives 06:00:30.
  const struct {
    const char* name;
    std::optional<EntryAction> configured;
    EntryAction entry;
    const char* runs;
  } cases[] = {
      {"entry stronger",
       EntryAction{0, PowerAction::Lock, false, 60},
       {2, PowerAction::Reboot, false, 30},
       "06:00:35 2 Reboot"},
      {"configured stronger",
       EntryAction{0, PowerAction::Poweroff, false, 60},
       {2, PowerAction::Reboot, true, 30},
       "06:00:30 configured"},
      {"configured unknown",
       std::nullopt,
       {2, PowerAction::Suspend, false, 30},
       "06:00:35 2 Suspend"},
  };
  for (const auto& c : cases) {
    plan = TimedActionPlan();
    ran.clear();
    clock.Set(6, 0, 0);
    // The configured action must be set before the condition is met for it to be weighed. With
    // nullopt it is unknown, and the entry's Suspend wins.
    plan.SetConfiguredAction(c.configured);
    plan.ConditionMet(Now());
    Play(5);  // the condition's countdown, with the configured warning
    plan.EntryFallsDue(c.entry, MinuteStart());
    Play(60);
    EXPECT_EQ(ran, (std::vector<std::string>{c.runs})) << c.name;
  }
}

// The entry falls due at 06:00:00 and is postponed at 06:00:03. It asks again ten minutes later
// and then counts down its own 20 seconds, so it runs at 06:10:23.
TEST_F(EntryRuns, PostponeAndOverdueKeepEachRunsEntry) {
  const EntryAction hibernate{5, PowerAction::Hibernate, false, 20};
  plan.EntryFallsDue(hibernate, MinuteStart());
  Play(3);
  plan.Postpone(Now());
  Play(kPostponeSeconds + 30);
  EXPECT_EQ(ran, (std::vector<std::string>{"06:10:23 5 Hibernate"}));

  // Due while the machine slept: it waits for the user, who runs the entry's action.
  ran.clear();
  // Falling due three hours back is treated as slept through: the window opens overdue with the
  // entry attached and runs nothing until the user answers.
  plan.EntryFallsDue(hibernate, clock.Seconds() - 3 * 3600);
  Play(5);
  ASSERT_TRUE(plan.ActiveCountdown());
  EXPECT_TRUE(plan.ActiveCountdown()->overdue);
  EXPECT_EQ(plan.ActiveCountdown()->entry, hibernate);
  EXPECT_TRUE(ran.empty());
}

// "Run action at" cleared ends the daily schedule's run, entry 1, and no other entry's.
TEST_F(EntryRuns, ClearingRunActionAtEndsEntryOneOnly) {
  // The daily schedule's entry carries kMainScheduleNumber, which is the number StopSchedule acts
  // on.
  const EntryAction daily{kMainScheduleNumber, PowerAction::Shutdown, false, 60};
  const EntryAction other{2, PowerAction::Lock, false, 60};
  plan.EntryFallsDue(daily, MinuteStart());
  plan.EntryFallsDue(other, MinuteStart());
  Play(2);
  ASSERT_TRUE(plan.ActiveCountdown());
  EXPECT_EQ(plan.ActiveCountdown()->entry, daily);
  // Stopping the schedule takes only the daily entry out of the shared countdown; the Lock entry
  // keeps it standing.
  plan.StopSchedule();
  ASSERT_TRUE(plan.ActiveCountdown()) << "it goes on for entry 2";
  EXPECT_EQ(plan.ActiveCountdown()->entry, other);
  // The expected Lock run at 06:01:01 falls on the last tick of these 60 seconds.
  Play(60);
  // Another action: its warning starts when it is announced.
  EXPECT_EQ(ran, (std::vector<std::string>{"06:01:01 2 Lock"}));

  // Entry 2 alone again: StopSchedule must leave its countdown standing.
  plan.EntryFallsDue(other, MinuteStart());
  Play(1);
  plan.StopSchedule();
  EXPECT_TRUE(plan.ActiveCountdown());
}

// LocalTimeAt turns a seconds count into a clock time relative to the current reading, across
// midnight both ways. From 23:50, two hours on is 01:50, and one day and a minute back is 23:49.
TEST(PlanTime, LocalTimeAtRunsAcrossMidnight) {
  FakeClock clock(23, 50, 0);
  const ClockReading now{clock.Seconds(), clock.Now()};
  EXPECT_EQ(Clock(LocalTimeAt(now, now.seconds + 2 * 3600)), "01:50:00");
  EXPECT_EQ(Clock(LocalTimeAt(now, now.seconds - 24 * 3600 - 60)), "23:49:00");
}

TEST(PlanTime, CountdownRemainingStaysInsideItsLength) {
  // A 60-second countdown started at 1000 and due at 1060. The remaining time is the distance to
  // the due second kept within 0 and the length: 1018 gives 42, 1100 gives 0, and 900 (the clock
  // set back) gives 60, not 160.
  const Countdown countdown{TimedSource::kSchedule, 1000, 1000, 1060, 60, false, {}};
  const auto at = [](int64_t seconds) { return ClockReading{seconds, TimeOfDay{}}; };
  EXPECT_EQ(countdown.Remaining(at(1000)), 60);
  EXPECT_EQ(countdown.Remaining(at(1018)), 42);
  EXPECT_EQ(countdown.Remaining(at(1100)), 0);
  EXPECT_EQ(countdown.Remaining(at(900)), 60);  // clock set back
  // The status shows minutes and seconds, as m:ss: 42 seconds is "0:42" and 3599 is "59:59".
  EXPECT_EQ(CountdownStatus(countdown, at(1018)), "Runs in 0:42");
  const Countdown longer{TimedSource::kOneShot, 0, 0, 3600, 3600, false, {}};
  EXPECT_EQ(CountdownStatus(longer, at(1)), "Runs in 59:59");
  Countdown overdue = countdown;
  overdue.overdue = true;
  // An overdue countdown reports nothing remaining, whatever the clock says, and its status asks
  // for an answer instead of a time.
  EXPECT_EQ(overdue.Remaining(at(1018)), 0);
  EXPECT_EQ(CountdownStatus(overdue, at(1018)), "Overdue: waiting for your answer");
}

TEST(PlanAwake, OnlyACountdownThatRunsDownHoldsTheMachineAwake) {
  // A default countdown given only a length is not overdue, so it counts as running down.
  Countdown counting;
  counting.seconds = 60;
  Countdown overdue = counting;
  overdue.overdue = true;
  EXPECT_TRUE(KeepsMachineAwake(counting));
  // An unanswered overdue window may stand all night: the machine sleeps as it would.
  EXPECT_FALSE(KeepsMachineAwake(overdue));
  // With no countdown at all nothing holds the machine awake.
  EXPECT_FALSE(KeepsMachineAwake(std::nullopt));
}

TEST(TimedTexts, SayWhatRunsWhenAndWhetherApplicationsAreClosed) {
  // The separator byte is passed in, not built into the texts, and the expected strings use the
  // same byte.
  const std::string dash = "\x97";
  // The closing-applications clause is added only for a forced Shutdown, Logoff, Poweroff or
  // Reboot. Unforced, the headline is just the action and its time.
  EXPECT_EQ(CountdownHeadline("Shutdown", true, "23:00", dash),
            "Shutdown at 23:00 \x97 applications will be closed");
  EXPECT_EQ(CountdownHeadline("Shutdown", false, "23:00", dash), "Shutdown at 23:00");
  for (const char* forced : {"Logoff", "Poweroff", "Reboot"}) {
    EXPECT_NE(CountdownHeadline(forced, true, "1:00 AM", dash).find("applications will be closed"),
              std::string::npos)
        << forced;
  }
  // The force flag never reaches these.
  for (const char* unforced : {"Lock", "Suspend", "Hibernate"}) {
    EXPECT_EQ(CountdownHeadline(unforced, true, "1:00 AM", dash),
              std::string(unforced) + " at 1:00 AM");
  }
  // The tip is the pending action's text behind the application's name and the given separator.
  EXPECT_EQ(PendingTip(PendingActionText("Shutdown", "23:00"), dash),
            "Duskwatch \x97 Shutdown at 23:00");
  // The caption wraps the pending action's text in "Cancel (...)".
  EXPECT_EQ(CancelOneShotCaption(PendingActionText("Shutdown", "23:40")),
            "Cancel (Shutdown at 23:40)");
}

}  // namespace
