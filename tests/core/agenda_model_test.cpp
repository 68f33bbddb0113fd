// The agenda's rules (core/agenda.h, R1 to R6) tried on random sequences of what a user and the
// machine do: time passes, entries are added, edited, removed and switched, "Run action at",
// "Warn" and "Force terminate" are toggled, a one-shot is set and cancelled, a condition is
// met, the countdown is answered, the machine sleeps, the clock is set back, the zone changes,
// the daily rule is switched (the first entry added, the last removed), the configured action
// changes.
// RapidCheck's state machine generates the sequences and shrinks a failing one to its shortest
// form; the seed is fixed so that every run of the suite tries the same sequences. A sequence
// it found became a row of tests/core/agenda_test.cpp.
//
// The model is what the user set (the entries, the configured action, the zone); the world is
// the agenda driven as the tray drives it (the schedule's tick every 10 seconds, the watch
// tick every second while something is pending), with what a user could see recorded: the
// countdown shown and since when, the runs carried out and which pending runs each ended.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/state.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/agenda.h"
#include "core/local_calendar.h"
#include "core/schedule_entry.h"

namespace {

// A zone of one offset that the test switches, as the user switches the system's zone.
class SwitchedZone final : public LocalZone {
 public:
  int64_t OffsetAt(int64_t) const override { return offset; }
  int64_t offset = 0;
};

constexpr int kMaxEntry = 4;  // entries 1 (the daily schedule) to 4
constexpr int kConfiguredWarning = 60;
const int64_t kStart = LocalSeconds(CivilDate{2026, 6, 1}, 5, 50);  // a Monday, UTC

struct Model {
  std::map<int, ScheduleEntry> entries;  // 2..kMaxEntry
  uint16_t dailyHour = 6, dailyMinute = 0;
  bool scheduleOn = true;  // "Run action at"
  PowerAction configured = PowerAction::Shutdown;
  bool force = false;
  int warnSeconds = kConfiguredWarning;
  int64_t zoneOffset = 0;
  // The daily rule: the daily schedule runs at the ticks of its minute (a file without entries
  // or Days), or it is entry 1 among the entries.
  bool everyTick = false;

  // Entry 1 is the daily schedule: the configured action, force flag and warning.
  ScheduleEntry Daily() const {
    ScheduleEntry daily;
    daily.enabled = scheduleOn;
    daily.hour = dailyHour;
    daily.minute = dailyMinute;
    daily.action = configured;
    daily.terminate = force;
    daily.warnSeconds = warnSeconds;
    return daily;
  }
  std::optional<ScheduleEntry> Entry(int number) const {
    if (number == kMainScheduleNumber) {
      if (everyTick) return std::nullopt;
      return Daily();
    }
    const auto it = entries.find(number);
    if (it == entries.end()) return std::nullopt;
    return it->second;
  }
  std::vector<NumberedEntry> Numbered() const {
    std::vector<NumberedEntry> numbered;
    if (!everyTick) numbered.push_back({kMainScheduleNumber, Daily()});
    for (const auto& [number, entry] : entries) numbered.push_back({number, entry});
    return numbered;
  }
};

// A run as the checks follow it: its source, entry and occurrence.
using RunKey = std::tuple<TimedSource, int, int64_t>;
RunKey KeyOf(const AgendaRun& run) {
  return {run.source, run.entry ? run.entry->number : 0, run.occurrence};
}
std::string Describe(const RunKey& key) {
  static const char* const kSources[] = {"schedule", "one-shot", "condition"};
  std::ostringstream text;
  text << kSources[static_cast<int>(std::get<0>(key))];
  if (std::get<1>(key)) text << " entry " << std::get<1>(key);
  text << " @" << std::get<2>(key) - kStart;
  return text.str();
}

struct World {
  Agenda agenda;
  SwitchedZone zone;
  int64_t now = kStart;
  int64_t lastScheduleTick = kStart;
  int64_t awake = 0;  // seconds the user has been in front of the machine
  // Since when (in `awake` seconds) the countdown window has shown the action it shows now.
  std::optional<std::pair<std::string, int64_t>> shown;
  std::set<std::pair<RunKey, int64_t>> stale;  // (run, due time) first seen due too late
  std::set<std::pair<RunKey, int64_t>> fresh;  // ... and those seen due in time
  std::set<RunKey> served;                     // every run that has run
  std::set<RunKey> taken;                      // every run that has been on the agenda
  std::map<int, int64_t> entryChanged;         // entry number: when it was last set
  int64_t lastTick = kStart;
  // The entries the agenda last watched.
  std::vector<NumberedEntry> watched;
  bool jumpReported = false;  // the clock moved (a resume, set back) and the agenda was told
  // Since the previous tick the occurrences were worked out anew from the minute the clock
  // showed (entries watched other than before, the clock set back, the zone changed): the
  // start of the earliest such minute. An occurrence in it still falls due, though the clock
  // has passed it (as a schedule set for this very minute runs at its next tick).
  std::optional<int64_t> replanFrom;
  // The configured action as the agenda was last told it (at each tick, as the tray does):
  // what a countdown of the configured action shows.
  PowerAction configuredShown = PowerAction::Shutdown;
  // The stretches of time the clock was set back over (from the minute it was set to, to the
  // time it showed before). Under the every-tick rule the daily schedule keeps no record of
  // having run, so a minute the clock brings back runs again, as it always has.
  std::vector<std::pair<int64_t, int64_t>> setBackOver;

  // Whether the daily schedule's run `key` (under the every-tick rule) may be a second coming
  // of its minute.
  void Replanned() {
    const int64_t minuteStart = now - LocalSecondsAt(now, zone) % 60;
    replanFrom = std::min(replanFrom.value_or(minuteStart), minuteStart);
  }
  // The configured warning when the countdown that serves a run of the configured action
  // started, for each such run while the countdown stands.
  std::map<RunKey, int> countdownWarning;
  // The minutes the every-tick rule's ticks ran without a warning.
  std::set<int64_t> ranByTicks;
  bool RanByTicks(const RunKey& key) const {
    return std::get<0>(key) == TimedSource::kSchedule && std::get<1>(key) == 0 &&
           ranByTicks.count(std::get<2>(key));
  }
  bool CameAgain(const RunKey& key) const {
    if (std::get<0>(key) != TimedSource::kSchedule || std::get<1>(key) != 0) return false;
    return std::any_of(setBackOver.begin(), setBackOver.end(), [&](const auto& over) {
      return over.first <= std::get<2>(key) && std::get<2>(key) <= over.second;
    });
  }

  ClockReading Reading() const {
    const LocalDateTime local = SplitLocalSeconds(LocalSecondsAt(now, zone));
    return ClockReading{now, TimeOfDay{local.hour, local.minute, local.second, 0}};
  }
};

// The action a countdown announces. The force flag is the user's to change meanwhile: it
// counts for what runs (R5), not for how long the action was announced.
std::string ActionShown(const World& world, const std::optional<EntryAction>& entry) {
  return ActionName(entry ? entry->action : world.configuredShown);
}

// A run of the configured action takes the configured warning as it is when its countdown
// starts; an entry's run follows its entry.
int OwnWarning(const Model& model, const World& world, const AgendaRun& run) {
  if (!run.entry) {
    const auto started = world.countdownWarning.find(KeyOf(run));
    return started != world.countdownWarning.end() ? started->second : model.warnSeconds;
  }
  const std::optional<ScheduleEntry> entry = model.Entry(run.entry->number);
  return entry ? entry->warnSeconds : run.entry->warnSeconds;
}

std::set<RunKey> Keys(const std::vector<AgendaRun>& runs) {
  std::set<RunKey> keys;
  for (const AgendaRun& run : runs) keys.insert(KeyOf(run));
  return keys;
}

// What every step must leave true, whatever came before.
void CheckState(const Model& model, World& world, bool ticked = false) {
  const std::vector<AgendaRun> pending = world.agenda.Pending();
  std::map<RunKey, int> countdownWarning;
  for (const AgendaRun& run : pending) {
    if (run.entry ||
        (run.state != AgendaRun::State::kCountingDown && run.state != AgendaRun::State::kOverdue)) {
      continue;
    }
    const auto started = world.countdownWarning.find(KeyOf(run));
    countdownWarning[KeyOf(run)] =
        started != world.countdownWarning.end() ? started->second : model.warnSeconds;
  }
  world.countdownWarning = std::move(countdownWarning);
  for (const AgendaRun& run : pending) {
    world.taken.insert(KeyOf(run));
    // Overdue or not: decided at the first tick that sees the run due.
    const auto seen = std::make_pair(KeyOf(run), run.dueAt);
    if (ticked && world.now >= run.dueAt) {
      if (!world.stale.count(seen) && !world.fresh.count(seen)) {
        (world.now - run.dueAt > kOverdueAfterSeconds ? world.stale : world.fresh).insert(seen);
      }
    }
    // A countdown a jump of the clock carried past its end is overdue from then on.
    if (run.state == AgendaRun::State::kOverdue || run.state == AgendaRun::State::kStale) {
      world.stale.insert(seen);
    }
    // R5: an entry's run runs the entry as it is now.
    if (!run.entry) continue;
    const std::optional<ScheduleEntry> entry = model.Entry(run.entry->number);
    RC_ASSERT(entry.has_value());
    RC_ASSERT(entry->enabled);
    RC_ASSERT(run.entry->action == entry->action);
    RC_ASSERT(run.entry->force == entry->terminate);
  }
  // R5: the tip's next run is the countdown's, or the earliest.
  const std::optional<PendingRun> next = world.agenda.NextPending();
  RC_ASSERT(next.has_value() == !pending.empty());
  if (const std::optional<Countdown>& countdown = world.agenda.ActiveCountdown()) {
    const std::string action = ActionShown(world, countdown->entry);
    if (!world.shown || world.shown->first != action) world.shown = {{action, world.awake}};
  } else {
    world.shown.reset();
  }
  // R6: the entries' next occurrence is at its time of day in the zone as it is now.
  if (const std::optional<Upcoming> upcoming = world.agenda.NextEntry()) {
    const std::optional<ScheduleEntry> entry = model.Entry(upcoming->number);
    RC_ASSERT(entry.has_value());
    const LocalDateTime at = SplitLocalSeconds(LocalSecondsAt(upcoming->at, world.zone));
    RC_ASSERT(at.hour == entry->hour);
    RC_ASSERT(at.minute == entry->minute);
  }
}

// One tick of the tray's timers, and what it ran.
void Tick(const Model& model, World& world, bool scheduleTick) {
  const std::vector<AgendaRun> before = world.agenda.Pending();
  const std::optional<Countdown> countdownBefore = world.agenda.ActiveCountdown();
  // What this tick sees due is stale when it is seen late, and a jump of the clock turns what
  // waited, and a countdown it carried past its end, stale (R2).
  const bool jumped = world.jumpReported || world.now - world.lastTick > kOverdueAfterSeconds;
  const int64_t previousTick = world.lastTick;
  const std::optional<int64_t> replanFrom = std::exchange(world.replanFrom, std::nullopt);
  world.jumpReported = false;
  world.lastTick = world.now;
  for (const AgendaRun& run : before) {
    const auto seen = std::make_pair(KeyOf(run), run.dueAt);
    if (world.now < run.dueAt) continue;
    const bool waited = run.state == AgendaRun::State::kWaiting ||
                        (run.state == AgendaRun::State::kCountingDown && countdownBefore &&
                         countdownBefore->runAt <= world.now);
    if (jumped && waited) world.stale.insert(seen);
    if (!world.stale.count(seen) && !world.fresh.count(seen)) {
      (world.now - run.dueAt > kOverdueAfterSeconds ? world.stale : world.fresh).insert(seen);
    }
  }
  const std::optional<std::pair<std::string, int64_t>> shown = world.shown;
  // Under the every-tick rule the daily schedule is given to each tick; otherwise entry 1
  // stands in for it.
  const DailySchedule daily =
      model.everyTick ? DailySchedule{model.scheduleOn, model.dailyHour, model.dailyMinute}
                      : DailySchedule{};
  // The tray gives the configured action as it is at each tick.
  world.agenda.SetConfiguredAction(
      EntryAction{0, model.configured, model.force, model.warnSeconds});
  world.configuredShown = model.configured;
  const TickResult result =
      world.agenda.Tick(world.Reading(), daily, model.warnSeconds, scheduleTick, world.zone);
  if (scheduleTick) world.lastScheduleTick = world.now;
  const std::vector<AgendaRun> after = world.agenda.Pending();
  const std::set<RunKey> afterKeys = Keys(after);
  // The runs this tick may end: those pending before it, and each entry's occurrence that
  // came with it (R4: it is then on the agenda, or it ran).
  std::vector<AgendaRun> candidates = before;
  for (const NumberedEntry& numbered : model.Numbered()) {
    if (!numbered.entry.enabled) continue;
    const ScheduleEntry& e = numbered.entry;
    const std::optional<int64_t> latest =
        LatestOccurrence(e.hour, e.minute, e.days, world.now, world.zone);
    if (!latest) continue;
    // What came since the previous tick, and since the minute the occurrences were worked out
    // anew from (after the clock was set back, occurrences come anew except those taken).
    if (*latest <= previousTick && !(replanFrom && *latest >= *replanFrom)) continue;
    const RunKey key{TimedSource::kSchedule, numbered.number, *latest};
    // An occurrence the watch has taken (run, cancelled or pending) does not come again.
    if (world.taken.count(key) || world.served.count(key)) continue;
    // The daily schedule's occurrence taken under the every-tick rule is entry 1's.
    const RunKey daily{TimedSource::kSchedule, 0, *latest};
    if (numbered.number == kMainScheduleNumber &&
        (world.taken.count(daily) || world.served.count(daily))) {
      continue;
    }
    const AgendaRun run{TimedSource::kSchedule,
                        EntryAction{numbered.number, e.action, e.terminate, e.warnSeconds}, *latest,
                        *latest, AgendaRun::State::kWaiting};
    candidates.push_back(run);
    if (world.now - *latest > kOverdueAfterSeconds) world.stale.insert({key, *latest});
  }
  // Under the every-tick rule without a warning the ticks of the schedule's minute run the
  // configured action: a configured run due in that minute is served by them.
  const LocalDateTime local = SplitLocalSeconds(LocalSecondsAt(world.now, world.zone));
  const int64_t minuteStart = world.now - local.second;
  const bool servedByTicks = model.everyTick && model.scheduleOn && model.warnSeconds == 0 &&
                             local.hour == model.dailyHour && local.minute == model.dailyMinute;
  const auto servedInMinute = [&](const AgendaRun& run) {
    return servedByTicks && !run.entry && run.dueAt >= minuteStart &&
           !world.stale.count({KeyOf(run), run.dueAt});
  };
  // What such a tick runs is the daily schedule's occurrence of the minute (each tick of it
  // runs again); once the first entry comes, it is entry 1's occurrence that has run.
  if (servedByTicks && scheduleTick && result == TickResult::kRun && !world.agenda.RunEntry()) {
    world.ranByTicks.insert(minuteStart);
  }
  // The every-tick rule's run of this minute, which a tick may start and end at once.
  const bool tickMinute = model.everyTick && model.scheduleOn && scheduleTick &&
                          local.hour == model.dailyHour && local.minute == model.dailyMinute;
  const RunKey tickMinuteKey{TimedSource::kSchedule, 0, minuteStart};
  std::vector<AgendaRun> ended;
  std::set<RunKey> endedKeys;  // two conditions met in one second are one run here
  for (const AgendaRun& run : candidates) {
    if (!afterKeys.count(KeyOf(run)) && endedKeys.insert(KeyOf(run)).second) ended.push_back(run);
  }
  // Another occurrence of the same source, due in time, stands in for one the clock jumped
  // over.
  const auto superseded = [&](const RunKey& key, int64_t dueAt) {
    const auto newer = [&key](const RunKey& other) {
      return std::get<0>(other) == std::get<0>(key) && std::get<1>(other) == std::get<1>(key) &&
             std::get<2>(other) != std::get<2>(key);
    };
    return world.stale.count({key, dueAt}) &&
           (std::any_of(afterKeys.begin(), afterKeys.end(), newer) ||
            std::any_of(endedKeys.begin(), endedKeys.end(), newer) ||
            (result == TickResult::kRun && tickMinute && newer(tickMinuteKey)));
  };
  if (result == TickResult::kRun) {
    const std::string action = ActionShown(world, world.agenda.RunEntry());
    for (const AgendaRun& run : ended) {
      if (superseded(KeyOf(run), run.dueAt)) continue;
      // R2: nothing the clock jumped over runs without an answer. (Under the every-tick rule a
      // minute the clock brought back is a run of its own under the same key.)
      if (world.stale.count({KeyOf(run), run.dueAt}) && !world.CameAgain(KeyOf(run))) {
        RC_FAIL("R2: " + Describe(KeyOf(run)) + ", overdue, ran " + action + " unanswered");
      }
      // R1: warned of the action that runs for as long as the run's own warning.
      const int64_t warned = shown && shown->first == action ? world.awake - shown->second : 0;
      if (warned < OwnWarning(model, world, run)) {
        RC_FAIL("R1: " + Describe(KeyOf(run)) + " ran " + action + " after " +
                std::to_string(warned) + " s of warning, its own is " +
                std::to_string(OwnWarning(model, world, run)));
      }
      // R4: at most once.
      if (!world.served.insert(KeyOf(run)).second && !world.CameAgain(KeyOf(run)) &&
          !world.RanByTicks(KeyOf(run))) {
        RC_FAIL("R4: " + Describe(KeyOf(run)) + " ran twice");
      }
    }
  } else {
    // R4: a run ends only by running (or by the user, outside a tick), or when a newer
    // occurrence of its source stands in for it after the clock jumped over both.
    for (const AgendaRun& run : ended) {
      const RunKey key = KeyOf(run);
      if (superseded(key, run.dueAt) || servedInMinute(run)) continue;
      RC_FAIL("R4: " + Describe(key) + " fell due and is nowhere");
    }
  }
  CheckState(model, world, true);
}

// Time passes with the tray awake: the schedule's tick every 10 seconds, the watch tick every
// second while something is pending.
void Pass(const Model& model, World& world, int seconds) {
  for (int i = 0; i < seconds; ++i) {
    ++world.now;
    ++world.awake;
    if (world.now - world.lastScheduleTick >= 10) {
      Tick(model, world, true);
    } else if (world.agenda.NeedsTicks()) {
      Tick(model, world, false);
    }
  }
}

enum class Op {
  kPass,
  kSleep,
  kSetBack,
  kZone,
  kSetEntry,  // add or edit
  kRemoveEntry,
  kSwitchEntry,
  kScheduleOn,
  kDailyTime,
  kWarn,
  kForce,
  kOneShot,
  kCancelOneShot,
  kConditionMet,
  kRunNow,
  kPostpone,
  kCancel,
  kRule,    // the first entry or Days added, or the last removed
  kAction,  // the configured action changed
};

struct Step : rc::state::Command<Model, World> {
  Op op = Op::kPass;
  int value = 0;
  int number = 0;
  ScheduleEntry entry;

  explicit Step(const Model& model) {
    op = *rc::gen::weightedElement<Op>({{12, Op::kPass},
                                        {2, Op::kSleep},
                                        {2, Op::kSetBack},
                                        {2, Op::kZone},
                                        {5, Op::kSetEntry},
                                        {2, Op::kRemoveEntry},
                                        {2, Op::kSwitchEntry},
                                        {2, Op::kScheduleOn},
                                        {1, Op::kDailyTime},
                                        {2, Op::kWarn},
                                        {2, Op::kForce},
                                        {3, Op::kOneShot},
                                        {2, Op::kCancelOneShot},
                                        {2, Op::kConditionMet},
                                        {2, Op::kRunNow},
                                        {3, Op::kPostpone},
                                        {2, Op::kCancel},
                                        {2, Op::kRule},
                                        {2, Op::kAction}});
    switch (op) {
      case Op::kPass:
        value = *rc::gen::inRange(1, 900);
        break;
      case Op::kSleep:
        value = *rc::gen::inRange(30, 8 * 3600);
        break;
      case Op::kSetBack:
        value = *rc::gen::inRange(60, 3 * 3600);
        break;
      case Op::kZone:
        value = *rc::gen::element(-5 * 3600, 0, 3600, 2 * 3600);
        break;
      case Op::kSetEntry:
      case Op::kRemoveEntry:
      case Op::kSwitchEntry:
        number = *rc::gen::inRange(2, kMaxEntry + 1);
        break;
      case Op::kDailyTime:
      case Op::kOneShot:
        value = *rc::gen::inRange(0, 40);  // minutes from now
        break;
      case Op::kAction:
        value = *rc::gen::inRange(0, int(kPowerActionCount));
        break;
      default:
        break;
    }
    if (op == Op::kSetEntry) {
      // Near the model's daily time, so that entries meet it and each other.
      const int minute = model.dailyHour * 60 + model.dailyMinute + *rc::gen::inRange(-5, 40);
      entry.hour = static_cast<uint16_t>((minute + 1440) % 1440 / 60);
      entry.minute = static_cast<uint16_t>((minute + 1440) % 60);
      entry.action = static_cast<PowerAction>(*rc::gen::inRange(0, int(kPowerActionCount)));
      entry.terminate = *rc::gen::arbitrary<bool>();
      entry.warnSeconds = *rc::gen::element(0, 30, 300);
    }
  }

  void apply(Model& model) const override {
    switch (op) {
      case Op::kZone:
        model.zoneOffset = value;
        break;
      case Op::kSetEntry: {
        const auto it = model.entries.find(number);
        ScheduleEntry set = entry;
        set.enabled = it == model.entries.end() || it->second.enabled;
        model.entries[number] = set;
        break;
      }
      case Op::kRemoveEntry:
        model.entries.erase(number);
        break;
      case Op::kSwitchEntry:
        if (model.entries.count(number)) {
          model.entries[number].enabled = !model.entries[number].enabled;
        }
        break;
      case Op::kScheduleOn:
        model.scheduleOn = !model.scheduleOn;
        break;
      case Op::kWarn:
        model.warnSeconds = model.warnSeconds > 0 ? 0 : kConfiguredWarning;
        break;
      case Op::kForce:
        model.force = !model.force;
        break;
      case Op::kRule:
        model.everyTick = !model.everyTick;
        break;
      case Op::kAction:
        model.configured = static_cast<PowerAction>(value);
        break;
      case Op::kDailyTime: {
        const int minute = (model.dailyHour * 60 + model.dailyMinute + value) % 1440;
        model.dailyHour = static_cast<uint16_t>(minute / 60);
        model.dailyMinute = static_cast<uint16_t>(minute % 60);
        break;
      }
      default:
        break;
    }
  }

  void run(const Model& before, World& world) const override {
    const Model model = nextState(before);
    const std::vector<AgendaRun> pending = world.agenda.Pending();
    const auto follow = [&] {
      const std::vector<NumberedEntry> numbered = model.Numbered();
      const bool same = std::equal(
          numbered.begin(), numbered.end(), world.watched.begin(), world.watched.end(),
          [](const auto& a, const auto& b) { return a.number == b.number && a.entry == b.entry; });
      if (!same) world.Replanned();
      world.watched = numbered;
      world.agenda.FollowEntries(numbered, world.now, world.zone);
    };
    // The runs a source's cancel may drop; every other run stays (R3).
    std::optional<std::pair<TimedSource, int>> dropped;
    std::optional<RunKey> added;  // a one-shot that replaces the one pending
    switch (op) {
      case Op::kPass:
        Pass(model, world, value);
        return;
      case Op::kSleep:
        world.now += value;
        world.jumpReported = world.now - world.lastTick > 10;
        world.agenda.ClockOrZoneChanged(world.now, world.zone);
        Tick(model, world, true);
        return;
      case Op::kSetBack:
        world.setBackOver.emplace_back(world.now - value - 60, world.now);
        world.now -= value;
        world.Replanned();
        world.jumpReported = world.now - world.lastTick > 10;
        world.agenda.ClockOrZoneChanged(world.now, world.zone);
        Tick(model, world, true);
        return;
      case Op::kZone:
        world.zone.offset = model.zoneOffset;
        world.Replanned();
        world.jumpReported = world.jumpReported || world.now - world.lastTick > 10;
        world.agenda.ClockOrZoneChanged(world.now, world.zone);
        CheckState(model, world);
        return;
      case Op::kSetEntry:
        world.entryChanged[number] = world.now;
        follow();
        break;
      case Op::kRemoveEntry:
        if (before.entries.count(number)) {
          dropped = {TimedSource::kSchedule, number};
          // A new entry under this number is a new source.
          for (std::set<RunKey>* keys : {&world.served, &world.taken}) {
            for (auto it = keys->begin(); it != keys->end();) {
              it = std::get<1>(*it) == number ? keys->erase(it) : std::next(it);
            }
          }
          for (auto* seen : {&world.stale, &world.fresh}) {
            for (auto it = seen->begin(); it != seen->end();) {
              it = std::get<1>(it->first) == number ? seen->erase(it) : std::next(it);
            }
          }
        }
        follow();
        break;
      case Op::kSwitchEntry:
        if (before.entries.count(number)) {
          world.entryChanged[number] = world.now;
          if (!model.entries.at(number).enabled) dropped = {TimedSource::kSchedule, number};
        }
        follow();
        break;
      case Op::kRule:
        // Entry 1's runs become the daily schedule's and the reverse: no run is lost or added.
        world.entryChanged[kMainScheduleNumber] = world.now;
        for (auto* seen : {&world.stale, &world.fresh}) {
          std::set<std::pair<RunKey, int64_t>> copies;
          for (const auto& [key, due] : *seen) {
            if (std::get<0>(key) != TimedSource::kSchedule || std::get<1>(key) > 1) continue;
            copies.insert({{TimedSource::kSchedule, 1 - std::get<1>(key), std::get<2>(key)}, due});
          }
          seen->insert(copies.begin(), copies.end());
        }
        for (auto* keys : {&world.served, &world.taken}) {
          std::set<RunKey> copies;
          for (const RunKey& key : *keys) {
            if (std::get<0>(key) != TimedSource::kSchedule || std::get<1>(key) > 1) continue;
            // Under the every-tick rule an occurrence the clock has yet to reach runs anew.
            if (model.everyTick && std::get<2>(key) > world.now) continue;
            copies.insert({TimedSource::kSchedule, 1 - std::get<1>(key), std::get<2>(key)});
          }
          keys->insert(copies.begin(), copies.end());
          if (!model.everyTick) {
            for (const int64_t minute : world.ranByTicks) {
              keys->insert({TimedSource::kSchedule, kMainScheduleNumber, minute});
            }
          }
        }
        world.agenda.SetRule(
            model.everyTick ? Agenda::DailyRule::kEveryTick : Agenda::DailyRule::kOccurrences,
            world.now, world.zone);
        follow();
        CheckState(model, world);
        return;
      case Op::kScheduleOn:
      case Op::kDailyTime:
      case Op::kWarn:
      case Op::kForce:
      case Op::kAction:
        world.entryChanged[kMainScheduleNumber] = world.now;
        if (op == Op::kScheduleOn && !model.scheduleOn) {
          dropped = {TimedSource::kSchedule, kMainScheduleNumber};
          world.agenda.StopSchedule();
        }
        follow();
        break;
      case Op::kOneShot:
        // The checks know a run by its source and occurrence: a second run of one source
        // and occurrence (after the clock was set back) is left out.
        if (Keys(pending).count(
                RunKey{TimedSource::kOneShot, 0, world.now + int64_t{value} * 60})) {
          return;
        }
        dropped = {TimedSource::kOneShot, 0};
        added = RunKey{TimedSource::kOneShot, 0, world.now + int64_t{value} * 60};
        world.agenda.StartOneShotAt(world.now + int64_t{value} * 60);
        world.served.erase(*added);
        world.taken.erase(*added);
        break;
      case Op::kCancelOneShot:
        dropped = {TimedSource::kOneShot, 0};
        world.agenda.CancelOneShot();
        break;
      case Op::kConditionMet:
        if (Keys(pending).count(RunKey{TimedSource::kCondition, 0, world.now})) return;
        world.agenda.ConditionMet(world.Reading());
        world.served.erase({TimedSource::kCondition, 0, world.now});
        world.taken.erase({TimedSource::kCondition, 0, world.now});
        break;
      case Op::kRunNow:
      case Op::kCancel: {
        if (!world.agenda.ActiveCountdown()) return;
        std::set<RunKey> answered;
        for (const AgendaRun& run : pending) {
          if (run.state == AgendaRun::State::kCountingDown ||
              run.state == AgendaRun::State::kOverdue) {
            answered.insert(KeyOf(run));
          }
        }
        if (op == Op::kRunNow) {
          world.agenda.RunNow();
          for (const RunKey& key : answered) {
            RC_ASSERT(world.served.insert(key).second || world.CameAgain(key));
          }
        } else {
          world.agenda.Cancel();
        }
        // The answer ends the countdown's runs and no other.
        const std::set<RunKey> after = Keys(world.agenda.Pending());
        for (const AgendaRun& run : pending) {
          if (!answered.count(KeyOf(run)) && !after.count(KeyOf(run))) {
            RC_FAIL("R4: " + Describe(KeyOf(run)) + " was lost by the answer");
          }
        }
        CheckState(model, world);
        return;
      }
      case Op::kPostpone:
        world.agenda.Postpone(world.Reading());
        break;
    }
    // R3: the dropped source's runs are gone, every other run is still there (one with an
    // entry that is still on follows it).
    const std::vector<AgendaRun> after = world.agenda.Pending();
    const std::set<RunKey> afterKeys = Keys(after);
    const auto ofDropped = [&](const RunKey& key) {
      return dropped && std::get<0>(key) == dropped->first &&
             (dropped->first != TimedSource::kSchedule || std::get<1>(key) == dropped->second ||
              // "Run action at" cleared also ends the daily schedule's own runs.
              (dropped->second == kMainScheduleNumber && std::get<1>(key) == 0));
    };
    for (const AgendaRun& run : after) {
      // A new one-shot replaces the one that has not started; one counting down goes on.
      const bool started =
          run.state == AgendaRun::State::kCountingDown || run.state == AgendaRun::State::kOverdue;
      if (op == Op::kOneShot && started) continue;
      if (ofDropped(KeyOf(run)) && KeyOf(run) != added)
        RC_FAIL("R3: " + Describe(KeyOf(run)) + " was not dropped");
    }
    if (op != Op::kPostpone) {
      for (const AgendaRun& run : pending) {
        if (!ofDropped(KeyOf(run)) && !afterKeys.count(KeyOf(run))) {
          RC_FAIL("R3: " + Describe(KeyOf(run)) + " was dropped with another source");
        }
      }
    }
    CheckState(model, world);
  }

  void show(std::ostream& os) const override {
    static const char* const kNames[] = {
        "Pass",       "Sleep",     "SetBack", "Zone",  "SetEntry", "RemoveEntry",   "SwitchEntry",
        "ScheduleOn", "DailyTime", "Warn",    "Force", "OneShot",  "CancelOneShot", "ConditionMet",
        "RunNow",     "Postpone",  "Cancel",  "Rule",  "Action"};
    os << kNames[static_cast<int>(op)];
    if (number) os << " " << number;
    if (value) os << " " << value;
    if (op == Op::kSetEntry) {
      os << " " << entry.hour << ":" << entry.minute << " " << ActionName(entry.action)
         << (entry.terminate ? " forced" : "") << " warn " << entry.warnSeconds;
    }
  }
};

// The suite's run is fixed: one seed, 1000 sequences. To try more by hand, set
// DUSKWATCH_MODEL_SEED (a number) and DUSKWATCH_MODEL_CASES (how many sequences) in the
// environment, e.g. `DUSKWATCH_MODEL_SEED=7 DUSKWATCH_MODEL_CASES=3000 core_tests
// --gtest_filter=AgendaModel.*`.
uint64_t FromEnvironment(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtoull(value, nullptr, 0) : fallback;
}

TEST(AgendaModel, KeepsItsRulesThroughRandomSequences) {
  rc::detail::TestParams params;
  params.seed = FromEnvironment("DUSKWATCH_MODEL_SEED", 0x0A6E4DA);
  params.maxSuccess = static_cast<int>(FromEnvironment("DUSKWATCH_MODEL_CASES", 1000));
  params.maxSize = 80;
  rc::detail::TestMetadata metadata;
  metadata.id = "AgendaModel/KeepsItsRulesThroughRandomSequences";
  const auto started = std::chrono::steady_clock::now();
  const rc::detail::TestResult result = rc::detail::checkTestable(
      [] {
        Model model;
        World world;
        world.agenda.SetRule(Agenda::DailyRule::kOccurrences, world.now, world.zone);
        world.agenda.SetConfiguredAction(
            EntryAction{0, model.configured, model.force, model.warnSeconds});
        world.watched = model.Numbered();
        world.agenda.FollowEntries(world.watched, world.now, world.zone);
        rc::state::check(model, world, rc::state::gen::execOneOfWithArgs<Step>());
      },
      metadata, params);
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::ostringstream message;
  rc::detail::printResultMessage(result, message);
  std::cout << message.str() << " (" << seconds << " s)\n";
  EXPECT_TRUE(result.template is<rc::detail::SuccessResult>()) << message.str();
}

}  // namespace
