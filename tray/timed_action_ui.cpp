#include "tray/timed_action_ui.h"

#include "core/timed_action_plan.h"
#include "tray/locale_time.h"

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
                             Settings& settings, const Clock& clock, PowerActions& actions)
    : application_(application),
      owner_(owner),
      trayIcon_(trayIcon),
      settings_(settings),
      timed_(settings, clock, actions) {
  // The window goes before an action that may hold the message loop (suspend, hibernate).
  timed_.SetBeforeRun([this] { Refresh(); });
}

TimedActionUi::~TimedActionUi() {
  if (tenSecondTimer_) KillTimer(owner_, kScheduleTimerId);
  if (watching_) KillTimer(owner_, kWatchTimerId);
}

void TimedActionUi::SetScheduleOn(bool on) {
  if (!on && scheduleOn_) timed_.StopSchedule();
  scheduleOn_ = on;
  UpdateTenSecondTimer();
  Refresh();
}

void TimedActionUi::UpdateTenSecondTimer() {
  const bool needed = scheduleOn_ || condition_;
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
    if (scheduleOn_) Tick(true);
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
  // A tick of the schedule with nothing pending and no warning changes nothing to show.
  if (watching_ || timed_.Plan().NeedsTicks()) Refresh();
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
  return PendingText(countdown->dueAt) + " (" + CountdownStatus(*countdown, timed_.Read()) + ")";
}

void TimedActionUi::CancelOneShot() {
  timed_.CancelOneShot();
  Refresh();
}

std::string TimedActionUi::PendingOneShot() const {
  const std::optional<int64_t> due = timed_.Plan().OneShotDue();
  return due ? PendingText(*due) : std::string();
}

std::string TimedActionUi::PendingText(int64_t due) const {
  return PendingActionText(settings_.Fields().ConfiguredAction,
                           FormatUserHourMinute(LocalTimeAt(timed_.Read(), due)));
}

void TimedActionUi::Answer(CountdownAnswer answer) {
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
  const std::optional<int64_t> due = timed_.Plan().NextDue();
  // Whatever is set to run, a name the program does not know runs nothing: say so rather than
  // announce it.
  if ((scheduleOn_ || due || condition_) && !ActionFromName(action)) {
    return PendingTip("Action '" + action + "' is not known", Dash());
  }
  const std::optional<Countdown>& countdown = timed_.Plan().ActiveCountdown();
  if (countdown && countdown->source == TimedSource::kCondition && metCondition_) {
    return PendingTip(PendingConditionText(action, *metCondition_), Dash());
  }
  if (due) return PendingTip(PendingText(*due), Dash());
  if (condition_) return PendingTip(PendingConditionText(action, *condition_), Dash());
  return kIdleTip;
}

void TimedActionUi::Refresh() {
  const TimedActionPlan& plan = timed_.Plan();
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
                                    : PendingText(countdown->dueAt);
    content.headline =
        CountdownHeadlineFor(pending, fields.ConfiguredAction, fields.ForceTerminate, Dash());
    content.status = CountdownStatus(*countdown, now);
    content.remaining = countdown->Remaining(now);
    content.total = countdown->seconds;
    window_->Show(content);
  } else if (window_) {
    window_->Hide();
  }

  const bool watch = plan.NeedsTicks();
  if (watch && !watching_) SetTimer(owner_, kWatchTimerId, kWatchInterval, nullptr);
  if (!watch && watching_) KillTimer(owner_, kWatchTimerId);
  watching_ = watch;

  trayIcon_.SetTip(Tip());
}
