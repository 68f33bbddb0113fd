// The agenda where its sources meet, as a user meets them: entries, the daily schedule as
// entry 1, the one-shot, a met condition, the countdown's answers, sleep and the zone. Each row
// is a scenario that once went wrong; the last rows are sequences the model test
// (agenda_model_test.cpp) shrank from random ones.
#include "core/agenda.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/schedule_entry.h"
#include "fakes/rules_zone.h"

namespace {

// A zone whose rules the test switches, as the user switches the system's zone.
class SwitchedZone final : public LocalZone {
 public:
  // Keeps the pointer without owning it; the zones passed in are the file's constants, which
  // outlive every Tray.
  explicit SwitchedZone(const LocalZone* zone) : zone_(zone) {}
  // Forwards each reading to whichever zone is current, so a switch changes every later local time
  // without rebuilding the agenda or the Tray.
  int64_t OffsetAt(int64_t instant) const override { return zone_->OffsetAt(instant); }
  void Switch(const LocalZone* zone) { zone_ = zone; }

 private:
  // Never null here: it starts at kUtc, and each case passes a zone that defaults to &kUtc.
  const LocalZone* zone_;
};

// Fixed rule sets the rows choose from; kUtc has offset 0, so a row without a zone reads local
// time as UTC.
const RulesZone kUtc{0};
const RulesZone kBerlin = RulesZone::Berlin2026();
const RulesZone kNewYork = RulesZone::NewYork2026();

// Each kind is handled by exactly one case of Tray::Do, which then logs any countdown the event
// opened or changed.
enum class Do {
  kEntry,   // add or edit entry `number` (Enabled=Yes)
  kRemove,  // remove entry `number`
  kSwitchOff,
  kUntick,   // "Run action at" cleared
  kForce,    // "Force terminate" toggled: the configured flag and entry 1's
  kOneShot,  // in `minutes`
  kCancelOneShot,
  kConditionMet,
  kPostpone,
  kRunNow,
  kCancel,
  kSleep,    // `minutes` and `seconds`; the tray reports the resume
  kSetBack,  // the clock set back by `minutes` and `seconds`; the tray reports it
  kZone,     // switch to `zone`
  kWarn,     // the configured warning (entry 1's too) becomes `seconds`
  kRule,     // the daily rule switched: the daily schedule leaves the entries or joins them
  kAction,   // the configured action becomes `entry.action` (entry 1's too)
};

// Aggregate-initialized in field order (at, what, number, entry, minutes, zone, seconds), so a row
// that needs `seconds` must spell out the earlier fields too, as in {"10:01:10", Do::kSleep, 0,
// {}, 0, nullptr, 55}.
struct Event {
  // Resolved against the row's day in the zone current at that second, so "47:00:00" falls on the
  // next day and an event's instant follows a zone switch.
  const char* at;  // local "HH:MM:SS", on the day the row starts
  Do what;
  // Entry number for kEntry, kRemove and kSwitchOff; the other kinds ignore it.
  int number = 0;
  ScheduleEntry entry = {};
  // Used by kOneShot, kSleep and kSetBack; for the last two it is added to `seconds`, so {…, 10}
  // sleeps 600 seconds.
  int minutes = 0;
  const LocalZone* zone = nullptr;
  // Used by kSleep, kSetBack and kWarn.
  int seconds = 0;
};

// Casts hour and minute to uint16_t without range checks and leaves `enabled` at ScheduleEntry's
// default, which Off clears.
ScheduleEntry Entry(int hour, int minute, PowerAction action, int warnSeconds,
                    bool terminate = false) {
  ScheduleEntry entry;
  entry.hour = static_cast<uint16_t>(hour);
  entry.minute = static_cast<uint16_t>(minute);
  entry.action = action;
  entry.warnSeconds = warnSeconds;
  entry.terminate = terminate;
  return entry;
}

// Does no validation: fields sscanf cannot read stay 0, and hours past 23 are allowed, so
// "28:05:00" gives (28*60+5)*60 = 101100.
int SecondOfDay(const char* text) {
  int h = 0, m = 0, s = 0;
  std::sscanf(text, "%d:%d:%d", &h, &m, &s);
  return (h * 60 + m) * 60 + s;
}

// The tray around the agenda: the schedule's tick every 10 seconds, the watch tick every second
// while something is pending; the log says what the user sees: "countdown HH:MM:SS <action>
// <length>s" when a countdown opens or its action changes ("overdue" when it waits for an
// answer), and "run HH:MM:SS <action>" for each action carried out.
struct Tray {
  // Starts at UTC; the test switches it to the case's zone before Play reads any local time.
  SwitchedZone zone{&kUtc};
  Agenda agenda;
  // Keyed by entry number, so Follow hands the agenda the entries in ascending number order.
  std::map<int, ScheduleEntry> entries;
  ScheduleEntry daily;     // entry 1
  // When false, entry 1 is passed to FollowEntries with the other entries and Tick gets an empty
  // DailySchedule. When true, entry 1 is left out of the list and reaches Tick as a DailySchedule
  // instead.
  bool everyTick = false;  // the daily rule: entry 1 among the entries, or ticks in its minute
  PowerAction configured = PowerAction::Shutdown;
  // The clock as an instant in seconds; Play advances it by one per loop, and sleep and set back
  // jump it.
  int64_t now = 0;
  // Play starts a schedule tick when ten seconds have passed since this; Tick sets it only on
  // schedule ticks.
  int64_t lastScheduleTick = 0;
  std::vector<std::string> log;
  // The countdown text last seen, so Observe logs a countdown only when its text changes.
  std::string shown;

  // Formats `now` in the current zone, so after a zone switch the log shows the new zone's local
  // time.
  std::string Local() const {
    const LocalDateTime at = SplitLocalSeconds(LocalSecondsAt(now, zone));
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned{at.hour}, unsigned{at.minute},
                  unsigned{at.second});
    return text;
  }
  // No entry means the configured action, which takes its force flag from entry 1's terminate.
  std::string Name(const std::optional<EntryAction>& entry) const {
    if (!entry) return ActionName(configured) + std::string(daily.terminate ? " forced" : "");
    return ActionName(entry->action) + std::string(entry->force ? " forced" : "");
  }
  // Rebuilds the whole list on every call rather than passing changes, so the agenda always sees
  // the tray's full current set of entries.
  void Follow() {
    std::vector<NumberedEntry> numbered;
    if (!everyTick) numbered.push_back({kMainScheduleNumber, daily});
    for (const auto& [number, entry] : entries) numbered.push_back({number, entry});
    agenda.FollowEntries(numbered, now, zone);
  }
  // `scheduleTick` separates the ten-second schedule tick from the one-second watch tick.
  void Tick(bool scheduleTick) {
    const LocalDateTime local = SplitLocalSeconds(LocalSecondsAt(now, zone));
    const ClockReading reading{now, TimeOfDay{local.hour, local.minute, local.second, 0}};
    // The one-shot acts on the settings as they are when it fires: the tray reads the file
    // again, and the agenda follows its entries, unchanged.
    if (agenda.OneShotFallsDue(reading)) Follow();
    // Handed over before every tick, so a change to the action, warning or force flag reaches a
    // countdown of the configured action at the next tick.
    agenda.SetConfiguredAction(EntryAction{0, configured, daily.terminate, daily.warnSeconds});
    // The daily schedule reaches the agenda this way only under the every-tick rule; otherwise it
    // is entry 1 among the followed entries.
    const TickResult result = agenda.Tick(
        reading,
        everyTick ? DailySchedule{daily.enabled, daily.hour, daily.minute} : DailySchedule{},
        daily.warnSeconds, scheduleTick, zone);
    // Also set by the schedule tick that sleep and set back force, so Play's next schedule tick
    // comes ten seconds after the resume.
    if (scheduleTick) lastScheduleTick = now;
    // Logs under the entry the agenda reports as run, not under the countdown it last showed.
    if (result == TickResult::kRun) log.push_back("run " + Local() + " " + Name(agenda.RunEntry()));
    Observe();
  }
  // Logs nothing when there is no countdown but still clears `shown`. A countdown that closes and
  // later opens again with the same text is therefore logged again, as in "countdown 06:10:30
  // Hibernate 300s" after the Lock run in the first row.
  void Observe() {
    const std::optional<Countdown>& countdown = agenda.ActiveCountdown();
    const std::string text = countdown ? Name(countdown->entry) + " " +
                                             std::to_string(countdown->seconds) + "s" +
                                             (countdown->overdue ? " overdue" : "")
                                       : "";
    // A change of action, length or overdue state alone is enough for a new line.
    if (!text.empty() && text != shown) log.push_back("countdown " + Local() + " " + text);
    shown = text;
  }
  // User actions carry no time of day: the reading has a zeroed TimeOfDay and only the instant.
  void Do(const Event& e) {
    const ClockReading reading{now, TimeOfDay{}};
    switch (e.what) {
      case Do::kEntry:
        entries[e.number] = e.entry;
        Follow();
        break;
      case Do::kRemove:
        entries.erase(e.number);
        Follow();
        break;
      case Do::kSwitchOff:
        // operator[] creates a default entry if the number is absent, then disables it; Follow
        // then hands over the disabled entry.
        entries[e.number].enabled = false;
        Follow();
        break;
      case Do::kUntick:
        // Clears entry 1's flag and also tells the agenda to stop the schedule before the entries
        // are followed again.
        daily.enabled = false;
        agenda.StopSchedule();
        Follow();
        break;
      case Do::kForce:
        // Toggles the flag that serves both entry 1 and, through Name and SetConfiguredAction, the
        // configured action.
        daily.terminate = !daily.terminate;
        Follow();
        break;
      case Do::kOneShot:
        // Zero minutes makes the one-shot fall due at the current instant.
        agenda.StartOneShotAt(now + e.minutes * 60);
        break;
      case Do::kCancelOneShot:
        agenda.CancelOneShot();
        break;
      case Do::kConditionMet:
        agenda.ConditionMet(reading);
        break;
      case Do::kPostpone:
        agenda.Postpone(reading);
        break;
      case Do::kRunNow:
        // Logs before RunNow so the name comes from the countdown while it is still active;
        // without a countdown the answer is ignored.
        if (agenda.ActiveCountdown()) {
          log.push_back("run " + Local() + " " + Name(agenda.ActiveCountdown()->entry));
          agenda.RunNow();
        }
        break;
      case Do::kCancel:
        agenda.Cancel();
        break;
      case Do::kSleep:
        // Jumps over the slept span with no ticks in between. It then tells the agenda, and a
        // forced schedule tick follows at once, the way the tray reports a resume.
        now += e.minutes * 60 + e.seconds;
        agenda.ClockOrZoneChanged(now, zone);
        Tick(true);
        break;
      case Do::kWarn:
        daily.warnSeconds = e.seconds;
        Follow();
        break;
      case Do::kSetBack:
        // Moves the clock back, so instants already passed come again; Play's `done` flags keep
        // events from repeating.
        now -= e.minutes * 60 + e.seconds;
        agenda.ClockOrZoneChanged(now, zone);
        Tick(true);
        break;
      case Do::kZone:
        // Forces no tick; the next tick comes from Play's loop, under the new zone's local time.
        zone.Switch(e.zone);
        agenda.ClockOrZoneChanged(now, zone);
        break;
      case Do::kAction:
        // Sets both, since the configured action and entry 1's action are the same setting in the
        // tray.
        configured = e.entry.action;
        daily.action = e.entry.action;
        Follow();
        break;
      case Do::kRule:
        // Toggles the rule, then follows again so entry 1 joins or leaves the list to match the
        // new rule.
        everyTick = !everyTick;
        agenda.SetRule(everyTick ? Agenda::DailyRule::kEveryTick : Agenda::DailyRule::kOccurrences,
                       now, zone);
        Follow();
        break;
    }
    // Runs after every event, so a countdown an event opens or changes is logged at that event's
    // second.
    Observe();
  }
  // From the day's `start` (local) to `end`, doing each event at its time.
  void Play(int64_t day, const char* start, const char* end, const std::vector<Event>& events) {
    // The start is a local time of day in the zone already set on the Tray.
    now = InstantOfLocalTime(day * kSecondsPerDay + SecondOfDay(start), zone).instant;
    // Puts the last schedule tick ten seconds back, so the first second of play gets a schedule
    // tick.
    lastScheduleTick = now - 10;
    // Matches everyTick's false default; a row that wants the other rule toggles it with kRule.
    agenda.SetRule(Agenda::DailyRule::kOccurrences, now, zone);
    Follow();
    // Play runs for the elapsed span between the two local times, not until a local time.
    // "21:50:00" to "28:05:00" is 22500 seconds whatever zone switch happens in between.
    const int64_t stop = now + SecondOfDay(end) - SecondOfDay(start);
    // Each event once, also when the clock set back comes to its time again.
    std::vector<bool> done(events.size());
    // One iteration per second of the clock: events first, in row order when several share an
    // instant, then at most one tick.
    for (; now < stop; ++now) {
      for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        if (!done[i] &&
            InstantOfLocalTime(day * kSecondsPerDay + SecondOfDay(e.at), zone).instant == now) {
          done[i] = true;
          Do(e);
        }
      }
      // The schedule tick takes precedence; a watch tick is only used between schedule ticks.
      if (now - lastScheduleTick >= 10) {
        Tick(true);
      } else if (agenda.NeedsTicks()) {
        Tick(false);
      }
    }
  }
};

// One table row: entry 1, the played span, the events, and the exact log expected.
struct AgendaCase {
  const char* name;
  // Enabled unless built with Off; its action and warning also serve as the configured action's.
  ScheduleEntry daily;  // entry 1, on
  const char* start;
  // Compared with the start as a span of seconds, so "47:00:30" plays into the next day.
  const char* end;  // past 24:00 for the next day
  std::vector<Event> events;
  std::vector<std::string> expected;
  // The zone the start time and the event times are first read in.
  const LocalZone* zone = &kUtc;
};

// Lets gtest print a failing row by its name.
void PrintTo(const AgendaCase& c, std::ostream* os) { *os << c.name; }

class AgendaRows : public ::testing::TestWithParam<AgendaCase> {};

// A fresh Tray per row, so no agenda state carries over between rows.
TEST_P(AgendaRows, RunWhatTheUserExpects) {
  const AgendaCase& c = GetParam();
  Tray tray;
  // Switched before Play, because Play turns the start time into an instant in this zone.
  tray.zone.Switch(c.zone);
  tray.daily = c.daily;
  // 2026-07-01, a Wednesday.
  tray.Play(DayNumber(CivilDate{2026, 7, 1}), c.start, c.end, c.events);
  // The whole log must match in order, so an extra, missing or reordered line fails the row.
  EXPECT_EQ(tray.log, c.expected);
}

// Entry 1 at 23:00, switched off, so only its action and warning matter, as the configured
// action's. Off(Shutdown, 60) gives a one-shot a 60-second countdown.
ScheduleEntry Off(PowerAction action = PowerAction::Shutdown, int warnSeconds = 0) {
  ScheduleEntry daily = Entry(23, 0, action, warnSeconds);
  daily.enabled = false;
  return daily;
}

// Schedule ticks fall every ten seconds from the row's start. A row starting at 05:59:55 has ticks
// at 05:59:55 and 06:00:05, so an entry for 06:00 opens its countdown at 06:00:05. The expected
// logs show a postponed run coming back ten minutes after the answer: the answer at 06:00:30
// brings back the 300-second countdown at 06:10:30, and it runs at 06:15:30.
INSTANTIATE_TEST_SUITE_P(
    Table, AgendaRows,
    ::testing::Values(
        AgendaCase{"a postponed run that meets a shorter countdown keeps its own warning",
                   Off(),
                   "05:59:55",
                   "06:20:00",
                   {{"05:59:55", Do::kEntry, 2, Entry(6, 0, PowerAction::Hibernate, 300)},
                    {"05:59:55", Do::kEntry, 3, Entry(6, 10, PowerAction::Lock, 0)},
                    {"06:00:30", Do::kPostpone}},
                   {"countdown 06:00:05 Hibernate 300s", "run 06:10:00 Lock",
                    "countdown 06:10:30 Hibernate 300s", "run 06:15:30 Hibernate"}},
        AgendaCase{"an overdue run is not carried out by another entry's countdown",
                   Off(),
                   "05:00:00",
                   "06:03:00",
                   {{"05:00:00", Do::kOneShot, 0, {}, 10},
                    {"05:00:00", Do::kEntry, 2, Entry(6, 1, PowerAction::Lock, 0)},
                    {"05:05:00", Do::kSleep, 0, {}, 55}},
                   {"countdown 06:00:00 Shutdown 0s overdue", "run 06:01:00 Lock",
                    "countdown 06:01:01 Shutdown 0s overdue"}},
        AgendaCase{"unticking Run action at leaves the entry that shares the countdown",
                   Entry(23, 0, PowerAction::Shutdown, 30),
                   "22:59:55",
                   "23:02:00",
                   {{"22:59:55", Do::kEntry, 2, Entry(23, 0, PowerAction::Lock, 30)},
                    {"23:00:10", Do::kUntick}},
                   {"countdown 23:00:05 Shutdown 30s", "countdown 23:00:10 Lock 30s",
                    "run 23:00:39 Lock"}},
        AgendaCase{"a removed entry's postponed run does not run",
                   Off(),
                   "05:59:55",
                   "06:30:00",
                   {{"05:59:55", Do::kEntry, 2, Entry(6, 0, PowerAction::Hibernate, 60)},
                    {"06:00:20", Do::kPostpone},
                    {"06:01:00", Do::kRemove, 2}},
                   {"countdown 06:00:05 Hibernate 60s"}},
        AgendaCase{"a switched-off entry's countdown ends",
                   Off(),
                   "05:59:55",
                   "06:30:00",
                   {{"05:59:55", Do::kEntry, 2, Entry(6, 0, PowerAction::Hibernate, 60)},
                    {"06:00:20", Do::kSwitchOff, 2}},
                   {"countdown 06:00:05 Hibernate 60s"}},
        AgendaCase{"the force flag cleared during the countdown is the one that runs",
                   Entry(23, 0, PowerAction::Shutdown, 30, true),
                   "22:59:55",
                   "23:02:00",
                   {{"23:00:10", Do::kForce}},
                   {"countdown 23:00:05 Shutdown forced 30s", "countdown 23:00:10 Shutdown 30s",
                    "run 23:00:40 Shutdown"}},
        AgendaCase{"an entry watched under Berlin runs at 22:00 New York time after the zone "
                   "changes",
                   Entry(22, 0, PowerAction::Lock, 0),
                   "21:50:00",
                   "28:05:00",
                   {{"21:55:00", Do::kZone, 0, {}, 0, &kNewYork}},
                   {"run 22:00:00 Lock"},
                   &kBerlin},
        AgendaCase{"a postponed one-shot is cancelled with the one-shot",
                   Off(PowerAction::Shutdown, 60),
                   "10:00:00",
                   "10:40:00",
                   {{"10:00:00", Do::kOneShot, 0, {}, 1},
                    {"10:01:30", Do::kPostpone},
                    {"10:02:00", Do::kCancelOneShot}},
                   {"countdown 10:01:00 Shutdown 60s"}},
        AgendaCase{"of equal entries the longer warning runs, then the lower number",
                   Off(),
                   "06:59:55",
                   "07:03:00",
                   {{"06:59:55", Do::kEntry, 3, Entry(7, 0, PowerAction::Reboot, 30)},
                    {"06:59:55", Do::kEntry, 2, Entry(7, 0, PowerAction::Reboot, 30)},
                    {"06:59:55", Do::kEntry, 4, Entry(7, 0, PowerAction::Reboot, 60)}},
                   {"countdown 07:00:05 Reboot 60s", "run 07:01:05 Reboot"}},
        AgendaCase{"an entry removed and another added under its number in one minute runs once, "
                   "as the new one",
                   Off(),
                   "06:59:55",
                   "07:03:00",
                   {{"06:59:55", Do::kEntry, 2, Entry(7, 0, PowerAction::Lock, 60)},
                    {"07:00:10", Do::kRemove, 2},
                    {"07:00:20", Do::kEntry, 2, Entry(7, 0, PowerAction::Suspend, 0)}},
                   {"countdown 07:00:05 Lock 60s", "run 07:00:25 Suspend"}},
        AgendaCase{
            "a sleep that eats a countdown's end leaves it waiting for the user",
            Off(PowerAction::Shutdown, 60),
            "10:00:00",
            "10:05:00",
            {{"10:00:00", Do::kOneShot, 0, {}, 1}, {"10:01:10", Do::kSleep, 0, {}, 0, nullptr, 55}},
            {"countdown 10:01:00 Shutdown 60s", "countdown 10:02:05 Shutdown 60s overdue"}},
        AgendaCase{
            "a sleep inside a countdown that leaves some of it starts its warning again",
            Off(PowerAction::Shutdown, 60),
            "10:00:00",
            "10:05:00",
            {{"10:00:00", Do::kOneShot, 0, {}, 1}, {"10:01:10", Do::kSleep, 0, {}, 0, nullptr, 30}},
            {"countdown 10:01:00 Shutdown 60s", "run 10:02:40 Shutdown"}},
        AgendaCase{"a postponed run of an entry whose warning is raised warns as long as the entry",
                   Off(),
                   "05:59:55",
                   "06:20:00",
                   {{"05:59:55", Do::kEntry, 2, Entry(6, 0, PowerAction::Hibernate, 30)},
                    {"06:00:10", Do::kPostpone},
                    {"06:01:00", Do::kEntry, 2, Entry(6, 0, PowerAction::Hibernate, 300)}},
                   {"countdown 06:00:05 Hibernate 30s", "countdown 06:10:10 Hibernate 300s",
                    "run 06:15:10 Hibernate"}},
        AgendaCase{"removing the last section keeps the daily schedule's postponed run",
                   Entry(23, 0, PowerAction::Shutdown, 60),
                   "22:59:55",
                   "23:15:00",
                   {{"22:59:55", Do::kEntry, 2, Entry(6, 0, PowerAction::Lock, 0)},
                    {"23:00:30", Do::kPostpone},
                    {"23:01:00", Do::kRemove, 2},
                    {"23:01:00", Do::kRule}},
                   {"countdown 23:00:05 Shutdown 60s", "countdown 23:10:30 Shutdown 60s",
                    "run 23:11:30 Shutdown"}},
        AgendaCase{"removing the last section within the minute does not bring back a cancelled "
                   "run",
                   Entry(23, 0, PowerAction::Shutdown, 30),
                   "22:59:55",
                   "23:05:00",
                   {{"22:59:55", Do::kEntry, 2, Entry(6, 0, PowerAction::Lock, 0)},
                    {"23:00:15", Do::kCancel},
                    {"23:00:30", Do::kRemove, 2},
                    {"23:00:30", Do::kRule}},
                   {"countdown 23:00:05 Shutdown 30s"}},
        AgendaCase{"adding the first section within the minute does not bring back a cancelled "
                   "run",
                   Entry(23, 0, PowerAction::Shutdown, 30),
                   "22:59:55",
                   "23:05:00",
                   {{"22:59:55", Do::kRule},
                    {"23:00:15", Do::kCancel},
                    {"23:00:30", Do::kEntry, 2, Entry(6, 0, PowerAction::Lock, 0)},
                    {"23:00:30", Do::kRule}},
                   {"countdown 23:00:05 Shutdown 30s"}},
        AgendaCase{"a countdown of the configured action starts again when the action changes",
                   Off(PowerAction::Shutdown, 60),
                   "10:00:00",
                   "10:05:00",
                   {{"10:00:00", Do::kConditionMet},
                    {"10:00:02", Do::kAction, 0, Entry(0, 0, PowerAction::Logoff, 0)}},
                   {"countdown 10:00:00 Shutdown 60s", "countdown 10:00:02 Logoff 60s",
                    "run 10:01:02 Logoff"}},
        AgendaCase{"an entry slept over with the one-shot still comes when the one-shot reads the "
                   "settings again",
                   Off(),
                   "05:50:00",
                   "06:05:00",
                   {{"05:50:00", Do::kAction, 0, Entry(0, 0, PowerAction::Lock, 0)},
                    {"05:50:00", Do::kOneShot, 0, {}, 5},
                    {"05:50:00", Do::kEntry, 2, Entry(5, 58, PowerAction::Shutdown, 0)},
                    {"05:50:00", Do::kSleep, 0, {}, 10}},
                   {"countdown 06:00:00 Shutdown 0s overdue"}},
        AgendaCase{"removing the last section in the daily schedule's minute a day after it ran "
                   "lets the minute's ticks run it",
                   Entry(23, 0, PowerAction::Shutdown, 0),
                   "22:59:55",
                   "47:00:30",
                   {{"22:59:55", Do::kEntry, 2, Entry(23, 0, PowerAction::Lock, 0)},
                    {"23:00:30", Do::kSleep, 0, {}, 1439},
                    {"47:00:00", Do::kRemove, 2},
                    {"47:00:00", Do::kRule}},
                   {"run 23:00:05 Shutdown", "run 23:00:00 Shutdown", "run 23:00:10 Shutdown",
                    "run 23:00:20 Shutdown"}},
        AgendaCase{"adding the first section at the start of the daily schedule's minute, before "
                   "its tick, runs it",
                   Entry(23, 0, PowerAction::Shutdown, 0),
                   "22:59:55",
                   "23:02:00",
                   {{"22:59:55", Do::kRule},
                    {"23:00:00", Do::kEntry, 2, Entry(6, 0, PowerAction::Lock, 0)},
                    {"23:00:00", Do::kRule}},
                   {"run 23:00:05 Shutdown"}},
        // Shrunk by the model from random sequences on the plan before the agenda.
        AgendaCase{"entries of different times missed in one sleep are each on the agenda",
                   Entry(6, 0, PowerAction::Shutdown, 60),
                   "05:50:00",
                   "06:05:00",
                   {{"05:50:00", Do::kEntry, 2, Entry(5, 55, PowerAction::Logoff, 300)},
                    {"05:50:00", Do::kSleep, 0, {}, 10}},
                   {"countdown 06:00:00 Shutdown 60s", "run 06:01:00 Shutdown",
                    "countdown 06:01:01 Logoff 0s overdue"}},
        AgendaCase{"a one-shot slept through is not carried out by the schedule's countdown",
                   Entry(6, 0, PowerAction::Shutdown, 60),
                   "05:56:38",
                   "06:03:00",
                   {{"05:56:38", Do::kOneShot, 0, {}, 0}, {"05:56:38", Do::kSleep, 0, {}, 3}},
                   {"countdown 05:59:38 Shutdown 0s overdue", "countdown 06:00:00 Shutdown 60s",
                    "run 06:01:00 Shutdown", "countdown 06:01:01 Shutdown 0s overdue"}},
        // Shrunk by the model from random sequences on the agenda.
        AgendaCase{"an entry moved before the occurrence it ran, the clock set back, runs at its "
                   "new time",
                   Off(),
                   "05:59:50",
                   "06:02:00",
                   {{"05:59:50", Do::kEntry, 2, Entry(6, 0, PowerAction::Lock, 0)},
                    {"06:00:30", Do::kSetBack, 0, {}, 2},
                    {"05:58:40", Do::kEntry, 2, Entry(5, 59, PowerAction::Lock, 0)}},
                   {"run 06:00:00 Lock", "run 05:59:00 Lock"}},
        AgendaCase{"a postponed run of the configured action whose warning is raised warns as long "
                   "as the warning",
                   Off(PowerAction::Shutdown, 30),
                   "10:00:00",
                   "10:20:00",
                   {{"10:00:00", Do::kOneShot, 0, {}, 1},
                    {"10:01:10", Do::kPostpone},
                    {"10:05:00", Do::kWarn, 0, {}, 0, nullptr, 300}},
                   {"countdown 10:01:00 Shutdown 30s", "countdown 10:11:10 Shutdown 300s",
                    "run 10:16:10 Shutdown"}},
        AgendaCase{"the daily schedule's minute run by its ticks is entry 1's occurrence that "
                   "has run when the first entry comes",
                   Entry(6, 0, PowerAction::Shutdown, 60),
                   "05:50:00",
                   "06:05:00",
                   {{"05:50:42", Do::kRule},
                    {"06:01:05", Do::kRule},
                    {"06:01:05", Do::kSetBack, 0, {}, 1, nullptr, 5}},
                   {"countdown 06:00:00 Shutdown 60s", "run 06:01:00 Shutdown"}},
        AgendaCase{"an entry set for this very minute and slept over before a tick still comes, "
                   "and asks",
                   Off(),
                   "06:10:00",
                   "06:15:00",
                   {{"06:11:05", Do::kEntry, 2, Entry(6, 11, PowerAction::Lock, 0)},
                    {"06:11:05", Do::kSleep, 0, {}, 1}},
                   {"countdown 06:12:05 Lock 0s overdue"}},
        AgendaCase{"an entry's minute a change of the zone brings, slept over before a tick, "
                   "still comes",
                   Off(),
                   "05:59:30",
                   "06:05:00",
                   {{"05:59:30", Do::kEntry, 2, Entry(8, 0, PowerAction::Lock, 0)},
                    {"06:00:30", Do::kZone, 0, {}, 0, &kBerlin},
                    {"08:00:30", Do::kSleep, 0, {}, 0, nullptr, 30}},
                   {"run 08:01:00 Lock"}}),
    [](const ::testing::TestParamInfo<AgendaCase>& info) {
      // Builds the test name from the row's text.
      std::string name;
      // Replaces every non-alphanumeric character with '_', since gtest accepts only letters,
      // digits and underscores in parameter names. "a postponed run" becomes "a_postponed_run".
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
      return name;
    });

}  // namespace
