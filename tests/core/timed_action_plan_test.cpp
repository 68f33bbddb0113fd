#include "core/timed_action_plan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include <string>
#include <vector>

#include "fakes/fake_clock.h"

namespace {

using Log = std::vector<std::string>;

std::string Clock(const TimeOfDay& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned{t.hour}, unsigned{t.minute},
                unsigned{t.second});
  return text;
}

// What happens at a second of a run of the tray, counted from its start.
enum class Do { kCancel, kPostpone, kRunNow, kOneShot, kCancelOneShot, kSleep, kSetBack };
struct Event {
  int at;  // seconds after the start
  Do what;
  int value = 0;  // minutes of a one-shot, seconds of a sleep or of a clock set back
};

// The tray as it drives the plan: the schedule's timer ticks every 10 seconds (at the start and
// then every 10 s), the watch timer every second while something is pending; the user answers
// at the given moments; a sleep moves the clock on without any tick. The log records what a user
// would see: "countdown HH:MM:SS" when a countdown window opens (with "overdue" when it opens or
// turns so), "run HH:MM:SS" for each run of the action.
struct Tray {
  FakeClock clock;
  TimedActionPlan plan;
  DailySchedule schedule;
  int warnSeconds = 0;
  Log log;

  ClockReading Now() const { return ClockReading{clock.Seconds(), clock.Now()}; }
  std::string At() const { return Clock(clock.Now()); }

  void Tick(bool scheduleTick) {
    const std::optional<Countdown> before = plan.ActiveCountdown();
    const TickResult result = plan.Tick(Now(), schedule, warnSeconds, scheduleTick);
    const std::optional<Countdown>& after = plan.ActiveCountdown();
    if (after && (!before || before->startedAt != after->startedAt)) {
      log.push_back("countdown " + At() + (after->overdue ? " overdue" : ""));
    } else if (after && after->overdue && !before->overdue) {
      log.push_back("overdue " + At());
    }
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
        if (plan.ActiveCountdown()) {
          plan.RunNow();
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
        clock.Advance(e.value);
        break;
      case Do::kSetBack:
        clock.Advance(-e.value);
        break;
    }
  }

  void Play(int seconds, const std::vector<Event>& events) {
    int sinceScheduleTick = 0;
    for (int t = 0; t < seconds; ++t) {
      bool slept = false;
      for (const Event& e : events) {
        if (e.at != t) continue;
        Answer(e);
        slept = slept || e.what == Do::kSleep;
      }
      // The timers' periods run on through a sleep; both fire once on waking.
      if (slept) sinceScheduleTick = 0;
      if (sinceScheduleTick == 0) Tick(true);
      if (plan.NeedsTicks()) Tick(false);
      sinceScheduleTick = (sinceScheduleTick + 1) % 10;
      clock.Advance(1);
    }
  }
};

struct PlanCase {
  const char* name;
  int warnSeconds;
  DailySchedule schedule;
  TimeOfDay start;
  int seconds;  // how long the tray runs
  std::vector<Event> events;
  Log expected;
};

class Plan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Plan, DoesWhatTheUserExpects) {
  const PlanCase& c = GetParam();
  Tray run;
  run.clock.Set(c.start.hour, c.start.minute, c.start.second);
  run.schedule = c.schedule;
  run.warnSeconds = c.warnSeconds;
  run.Play(c.seconds, c.events);
  EXPECT_EQ(run.log, c.expected);
}

const DailySchedule k2300{true, 23, 0};
const DailySchedule kOff{false, 23, 0};
const TimeOfDay k225955{22, 59, 55, 0};
const TimeOfDay k1000{10, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Table, Plan,
    ::testing::Values(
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
        PlanCase{"a postponed run waiting swallows the schedule's minute",
                 30,
                 DailySchedule{true, 10, 20},
                 k1000,
                 1600,
                 {{0, Do::kOneShot, 15}, {905, Do::kPostpone}},
                 {"countdown 10:15:00", "countdown 10:25:05", "run 10:25:35"}},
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
                 {"countdown 10:40:00 overdue"}},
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
                 {"countdown 23:00:05", "run 23:00:15", "countdown 23:00:05", "run 23:00:15"}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
      return name;
    });

TEST(PlanState, TellsWhatIsPendingForTheTip) {
  FakeClock clock(23, 0, 0);
  TimedActionPlan plan;
  auto now = [&] { return ClockReading{clock.Seconds(), clock.Now()}; };
  EXPECT_FALSE(plan.NextDue());
  EXPECT_FALSE(plan.NeedsTicks());
  plan.StartOneShot(now(), 40);
  ASSERT_TRUE(plan.NextDue());
  EXPECT_EQ(Clock(LocalTimeAt(now(), *plan.NextDue())), "23:40:00");
  EXPECT_TRUE(plan.NeedsTicks());
  plan.CancelOneShot();
  EXPECT_FALSE(plan.NextDue());
  EXPECT_FALSE(plan.NeedsTicks());
}

TEST(PlanState, LocalTimeAtRunsAcrossMidnight) {
  FakeClock clock(23, 50, 0);
  const ClockReading now{clock.Seconds(), clock.Now()};
  EXPECT_EQ(Clock(LocalTimeAt(now, now.seconds + 2 * 3600)), "01:50:00");
  EXPECT_EQ(Clock(LocalTimeAt(now, now.seconds - 24 * 3600 - 60)), "23:49:00");
}

TEST(PlanState, CountdownRemainingStaysInsideItsLength) {
  const Countdown countdown{TimedSource::kSchedule, 1000, 1000, 1060, 60, false};
  const auto at = [](int64_t seconds) { return ClockReading{seconds, TimeOfDay{}}; };
  EXPECT_EQ(countdown.Remaining(at(1000)), 60);
  EXPECT_EQ(countdown.Remaining(at(1018)), 42);
  EXPECT_EQ(countdown.Remaining(at(1100)), 0);
  EXPECT_EQ(countdown.Remaining(at(900)), 60);  // clock set back
  EXPECT_EQ(CountdownStatus(countdown, at(1018)), "Runs in 0:42");
  const Countdown longer{TimedSource::kOneShot, 0, 0, 3600, 3600, false};
  EXPECT_EQ(CountdownStatus(longer, at(1)), "Runs in 59:59");
  Countdown overdue = countdown;
  overdue.overdue = true;
  EXPECT_EQ(overdue.Remaining(at(1018)), 0);
  EXPECT_EQ(CountdownStatus(overdue, at(1018)), "Overdue: waiting for your answer");
}

TEST(TimedTexts, SayWhatRunsWhenAndWhetherApplicationsAreClosed) {
  const std::string dash = "\x97";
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
  EXPECT_EQ(PendingTip(PendingActionText("Shutdown", "23:00"), dash),
            "Duskwatch \x97 Shutdown at 23:00");
  EXPECT_EQ(CancelOneShotCaption(PendingActionText("Shutdown", "23:40")),
            "Cancel (Shutdown at 23:40)");
}

}  // namespace
