#include "tray/timed_action_ui.h"

#include <algorithm>
#include <utility>

#include "core/schedule_occurrence.h"
#include "core/timed_action_plan.h"
#include "platform/locale_time.h"

namespace {

constexpr UINT kScheduleInterval = 10000;
constexpr UINT kWatchInterval = 1000;
constexpr char kIdleTip[] = "Duskwatch";

// The em dash in the ANSI code page the texts are shown in, or "-" where it has none.
std::string Dash() {
  const wchar_t dash[] = {0x2014, 0};
  char text[8] = {};
  BOOL usedDefault = FALSE;
  const int length =
      WideCharToMultiByte(CP_ACP, 0, dash, 1, text, sizeof text - 1, nullptr, &usedDefault);
  if (length <= 0 || usedDefault) return "-";
  return std::string(text, static_cast<size_t>(length));
}

}  // namespace

TimedActionUi::TimedActionUi(Application& application, HWND owner, TrayIcon& trayIcon,
                             Settings& settings, const Clock& clock, PowerActions& actions,
                             const LocalZone& zone)
    : application_(application),
      owner_(owner),
      trayIcon_(trayIcon),
      settings_(settings),
      timed_(settings, clock, actions, zone) {
  // The window goes before an action that may hold the message loop (suspend, hibernate).
  timed_.SetBeforeRun([this] { Refresh(); });
}

TimedActionUi::~TimedActionUi() {
  if (keptAwake_) SetThreadExecutionState(ES_CONTINUOUS);
  if (tenSecondTimer_) KillTimer(owner_, kScheduleTimerId);
  if (watching_) KillTimer(owner_, kWatchTimerId);
}

void TimedActionUi::SetScheduleOn(bool on) {
  if (!on && scheduleOn_) timed_.StopSchedule();
  scheduleOn_ = on;
  SettingsChanged();
}

void TimedActionUi::SettingsChanged() {
  timed_.FollowSettings(scheduleOn_);
  std::vector<std::string> reports = timed_.TakeReports();
  if (!reports.empty()) {
    if (reports_.empty()) PostMessageA(owner_, kReportsMessage, 0, 0);
    reports_.insert(reports_.end(), reports.begin(), reports.end());
  }
  UpdateTenSecondTimer();
  Refresh();
}

void TimedActionUi::ShowReports() {
  // Taken first: a box holds a message loop in which the settings may be reloaded again.
  const std::vector<std::string> reports = std::move(reports_);
  reports_.clear();
  for (const std::string& report : reports) application_.ShowException(report);
}

void TimedActionUi::ClockMoved() {
  // The entries' occurrences are worked out in the clock and zone as they are now; the watch
  // finds what fell due while the machine slept, or after the clock's step, now rather than at
  // the next tick, so that the timers are armed for what comes next.
  timed_.ClockOrZoneChanged();
  if (timed_.WatchesEntries()) Tick(false);
  ArmWakeTimers(true);
}

void TimedActionUi::PowerSourceChanged() { ArmWakeTimers(true); }

void TimedActionUi::ArmWakeTimers(bool again) {
  std::vector<WakeTimers::Wake> wakes;
  if (timed_.WatchesEntries()) {
    const int64_t now = timed_.Read().seconds;
    for (const Upcoming& upcoming : timed_.WakeOccurrences()) {
      wakes.push_back(
          WakeTimers::Wake{upcoming.number, AbsoluteDueTime(WakeInstant(upcoming.at, now))});
    }
  }
  const bool same = std::equal(wakes.begin(), wakes.end(), armed_.begin(), armed_.end(),
                               [](const WakeTimers::Wake& a, const WakeTimers::Wake& b) {
                                 return a.number == b.number && a.dueTime == b.dueTime;
                               });
  if (same && !again) return;
  // Nothing to wake for: the power plan need not be asked. Timers the power plan refused (on
  // battery, say) count as not armed, so that the next refresh asks again; a change of the
  // power source asks at once.
  if (wakes.empty()) {
    wakeTimers_.ReleaseAll();
    armed_ = wakes;
  } else if (wakeTimers_.Arm(wakes)) {
    armed_ = wakes;
  } else {
    armed_.clear();
  }
}

void TimedActionUi::UpdateTenSecondTimer() {
  const bool needed = scheduleOn_ || condition_ || timed_.WatchesEntries();
  if (needed && !tenSecondTimer_) SetTimer(owner_, kScheduleTimerId, kScheduleInterval, nullptr);
  if (!needed && tenSecondTimer_) KillTimer(owner_, kScheduleTimerId);
  tenSecondTimer_ = needed;
}

void TimedActionUi::SetPendingCondition(std::optional<RunCondition> pending,
                                        std::function<void()> sample) {
  condition_ = std::move(pending);
  sampleCondition_ = std::move(sample);
  UpdateTenSecondTimer();
  Refresh();
}

void TimedActionUi::ConditionMet(const RunCondition& condition) {
  metCondition_ = condition;
  timed_.ConditionMet();
  Tick(false);
  Refresh();
}

bool TimedActionUi::OnTimer(UINT_PTR timerId) {
  if (timerId == kScheduleTimerId) {
    // One timer serves both: the schedule's tick, and a sample for a pending condition.
    if (scheduleOn_ || timed_.WatchesEntries()) Tick(true);
    if (condition_ && sampleCondition_) sampleCondition_();
  } else if (timerId == kWatchTimerId) {
    Tick(false);
  } else {
    return false;
  }
  return true;
}

void TimedActionUi::Tick(bool scheduleTick) {
  timed_.Tick(scheduleOn_, scheduleTick);
  // A tick of the schedule with nothing pending and no warning changes nothing to show; with
  // entries watched, the next occurrence in the tip may have moved on.
  if (watching_ || timed_.Plan().NeedsTicks() || timed_.WatchesEntries()) Refresh();
}

void TimedActionUi::StartOneShot(int minutes) {
  timed_.StartOneShot(minutes);
  Refresh();
}

void TimedActionUi::StartOneShotAt(uint16_t hour, uint16_t minute) {
  timed_.StartOneShotAt(hour, minute);
  Refresh();
}

std::string TimedActionUi::PendingCountdown() const {
  const std::optional<Countdown>& countdown = timed_.Plan().ActiveCountdown();
  if (!countdown) return {};
  return PendingText(countdown->dueAt, ActionOf(countdown->entry)) + " (" +
         CountdownStatus(*countdown, timed_.Read()) + ")";
}

TimedActionUi::WaitingRuns TimedActionUi::PendingRuns() const {
  WaitingRuns runs;
  for (const AgendaRun& run : timed_.Plan().Pending()) {
    // The countdown and the one-shot have lines of their own.
    if (run.source == TimedSource::kOneShot) continue;
    const std::string text = PendingText(run.dueAt, ActionOf(run.entry));
    switch (run.state) {
      case AgendaRun::State::kCountingDown:
      case AgendaRun::State::kOverdue:
        break;
      case AgendaRun::State::kComing:
        if (run.postponed) runs.postponed.push_back(text);
        break;
      case AgendaRun::State::kWaiting:
      case AgendaRun::State::kStale:
        runs.waiting.push_back(text);
        break;
    }
  }
  return runs;
}

void TimedActionUi::AbortRuns() {
  timed_.Abort();
  Refresh();
}

void TimedActionUi::CancelOneShot() {
  timed_.CancelOneShot();
  Refresh();
}

std::string TimedActionUi::PendingOneShot() const {
  const std::optional<int64_t> due = timed_.Plan().OneShotDue();
  return due ? PendingText(*due) : std::string();
}

std::string TimedActionUi::PendingCondition() const {
  return condition_ ? PendingConditionText(settings_.Fields().ConfiguredAction, *condition_)
                    : std::string();
}

void TimedActionUi::CancelCondition() {
  if (condition_ && cancelCondition_) cancelCondition_();
}

std::string TimedActionUi::NextScheduledRun() const {
  if (timed_.WatchesEntries()) {
    const std::optional<Upcoming> next = timed_.NextEntry();
    if (!next) return {};
    const LocalDateTime at = SplitLocalSeconds(LocalSecondsAt(next->at, timed_.Zone()));
    return OccurrenceText(next->action, at.weekday,
                          FormatUserHourMinute(TimeOfDay{at.hour, at.minute, 0, 0}));
  }
  if (!scheduleOn_) return {};
  const SettingsFields& fields = settings_.Fields();
  return PendingActionText(fields.ConfiguredAction,
                           FormatUserHourMinute(SplitTimeOfDay(fields.ActionTime)));
}

std::map<int, std::string> TimedActionUi::PendingEntryRuns() const {
  std::map<int, std::string> states;
  for (const AgendaRun& run : timed_.Plan().Pending()) {
    if (!run.entry || states.count(run.entry->number)) continue;
    switch (run.state) {
      case AgendaRun::State::kCountingDown:
        states[run.entry->number] = "counting down";
        break;
      case AgendaRun::State::kOverdue:
      case AgendaRun::State::kStale:
        states[run.entry->number] = "overdue: waits for your answer";
        break;
      case AgendaRun::State::kWaiting:
        states[run.entry->number] = "waits its turn";
        break;
      case AgendaRun::State::kComing:
        states[run.entry->number] =
            "postponed to " + FormatUserHourMinute(LocalTimeAt(timed_.Read(), run.dueAt));
        break;
    }
  }
  return states;
}

std::string TimedActionUi::PendingText(int64_t due) const {
  return PendingText(due, settings_.Fields().ConfiguredAction);
}

std::string TimedActionUi::PendingText(int64_t due, const std::string& action) const {
  return PendingActionText(action, FormatUserHourMinute(LocalTimeAt(timed_.Read(), due)));
}

std::string TimedActionUi::ActionOf(const std::optional<EntryAction>& entry) const {
  return entry ? ActionName(entry->action) : settings_.Fields().ConfiguredAction;
}

bool TimedActionUi::PolicyRunPending() const {
  if (!settings_.Policy().RunsCannotBeStopped()) return false;
  for (const AgendaRun& run : timed_.Plan().Pending()) {
    const bool daily = run.source == TimedSource::kSchedule &&
                       (!run.entry || run.entry->number == kMainScheduleNumber);
    if (daily && (run.state != AgendaRun::State::kComing || run.postponed)) return true;
  }
  return false;
}

std::string TimedActionUi::AbortRefusal() const {
  return PolicyRunPending() ? "the daily action is fixed by policy and cannot be cancelled"
                            : std::string();
}

void TimedActionUi::Answer(CountdownAnswer answer) {
  // The window greys its buttons; this holds for every other way in as well.
  if (answer != CountdownAnswer::RunNow && PolicyRunPending()) {
    Refresh();
    return;
  }
  switch (answer) {
    case CountdownAnswer::RunNow:
      timed_.RunNow();
      break;
    case CountdownAnswer::Postpone:
      timed_.Postpone();
      break;
    case CountdownAnswer::Cancel:
      timed_.Cancel();
      break;
  }
  Refresh();
}

std::string TimedActionUi::Tip() const {
  const std::string& action = settings_.Fields().ConfiguredAction;
  const std::optional<PendingRun> pending = timed_.Plan().NextPending();
  // An entry's run names its own action; the rest run the configured one.
  const bool configuredPending = pending && !pending->entry;
  // Whatever is set to run the configured action, a name the program does not know runs
  // nothing: say so rather than announce it.
  if ((scheduleOn_ || configuredPending || condition_) && !ActionFromName(action)) {
    return PendingTip("Action '" + action + "' is not known", Dash());
  }
  const std::optional<Countdown>& countdown = timed_.Plan().ActiveCountdown();
  if (countdown && countdown->source == TimedSource::kCondition && metCondition_) {
    return PendingTip(PendingConditionText(action, *metCondition_), Dash());
  }
  if (pending) return PendingTip(PendingText(pending->dueAt, ActionOf(pending->entry)), Dash());
  if (condition_) return PendingTip(PendingConditionText(action, *condition_), Dash());
  if (timed_.WatchesEntries()) {
    if (const std::optional<Upcoming> next = timed_.NextEntry()) {
      const LocalDateTime at = SplitLocalSeconds(LocalSecondsAt(next->at, timed_.Zone()));
      const std::string time = FormatUserHourMinute(TimeOfDay{at.hour, at.minute, 0, 0});
      return PendingTip(OccurrenceText(next->action, at.weekday, time), Dash());
    }
  }
  return kIdleTip;
}

void TimedActionUi::Refresh() {
  const Agenda& plan = timed_.Plan();
  const ClockReading now = timed_.Read();
  if (const std::optional<Countdown>& countdown = plan.ActiveCountdown()) {
    if (!window_) {
      window_ = std::make_unique<CountdownWindow>(
          application_, [this](CountdownAnswer answer) { Answer(answer); });
    }
    const SettingsFields& fields = settings_.Fields();
    CountdownContent content;
    // A condition's countdown says why it runs rather than when it fell due.
    const std::string pending = countdown->source == TimedSource::kCondition && metCondition_
                                    ? PendingConditionText(fields.ConfiguredAction, *metCondition_)
                                    : PendingText(countdown->dueAt, ActionOf(countdown->entry));
    // An entry's countdown names its own action and force flag.
    const bool force = countdown->entry ? countdown->entry->force : fields.ForceTerminate;
    content.headline = CountdownHeadlineFor(pending, ActionOf(countdown->entry), force, Dash());
    content.status = CountdownStatus(*countdown, now);
    content.remaining = countdown->Remaining(now);
    content.total = countdown->seconds;
    content.stoppable = !PolicyRunPending();
    window_->Show(content);
  } else if (window_) {
    window_->Hide();
  }
  // While a countdown runs down the machine stays awake, so that a machine a wake timer woke
  // does not go back to sleep before the warning ends; the system's idle timer counts again
  // after, and while an overdue window waits for an answer.
  const bool keepAwake = KeepsMachineAwake(plan.ActiveCountdown());
  if (keepAwake != keptAwake_) {
    SetThreadExecutionState(keepAwake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
    keptAwake_ = keepAwake;
  }

  const bool watch = plan.NeedsTicks();
  if (watch && !watching_) SetTimer(owner_, kWatchTimerId, kWatchInterval, nullptr);
  if (!watch && watching_) KillTimer(owner_, kWatchTimerId);
  watching_ = watch;

  ArmWakeTimers(false);
  trayIcon_.SetTip(Tip());
}
