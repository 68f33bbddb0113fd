#include "tray/timed_action_ui.h"

#include "core/timed_action_plan.h"
#include "tray/locale_time.h"

namespace {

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
                             SettingsFields& fields, const Clock& clock, PowerActions& actions,
                             std::function<bool()> scheduleOn)
    : application_(application),
      owner_(owner),
      trayIcon_(trayIcon),
      fields_(fields),
      scheduleOn_(std::move(scheduleOn)),
      timed_(fields, clock, actions) {
  // The window goes before an action that may hold the message loop (suspend, hibernate).
  timed_.SetBeforeRun([this] { Sync(); });
}

TimedActionUi::~TimedActionUi() {
  if (watching_) KillTimer(owner_, kWatchTimerId);
}

void TimedActionUi::ScheduleTick() { Tick(true); }

void TimedActionUi::WatchTick() { Tick(false); }

void TimedActionUi::Tick(bool scheduleTick) {
  timed_.Tick(scheduleOn_(), scheduleTick);
  // A tick of the schedule with nothing pending and no warning changes nothing to show.
  if (watching_ || timed_.Plan().NeedsTicks()) Sync();
}

void TimedActionUi::StartOneShot(int minutes) {
  timed_.StartOneShot(minutes);
  Sync();
}

void TimedActionUi::CancelOneShot() {
  timed_.CancelOneShot();
  Sync();
}

std::string TimedActionUi::PendingOneShot() const {
  const std::optional<int64_t> due = timed_.Plan().OneShotDue();
  return due ? PendingText(*due) : std::string();
}

std::string TimedActionUi::PendingText(int64_t due) const {
  return PendingActionText(fields_.ConfiguredAction,
                           FormatUserHourMinute(LocalTimeAt(timed_.Read(), due)));
}

void TimedActionUi::OnAnswer(CountdownAnswer answer) {
  switch (answer) {
    case CountdownAnswer::kRunNow:
      timed_.RunNow();
      break;
    case CountdownAnswer::kPostpone:
      timed_.Postpone();
      break;
    case CountdownAnswer::kCancel:
      timed_.Cancel();
      break;
  }
  Sync();
}

void TimedActionUi::Sync() {
  const TimedActionPlan& plan = timed_.Plan();
  const ClockReading now = timed_.Read();
  if (const std::optional<Countdown>& countdown = plan.ActiveCountdown()) {
    if (!window_) {
      window_ = std::make_unique<CountdownWindow>(
          application_, [this](CountdownAnswer answer) { OnAnswer(answer); });
    }
    CountdownContent content;
    content.headline =
        CountdownHeadline(fields_.ConfiguredAction, fields_.ForceTerminate,
                          FormatUserHourMinute(LocalTimeAt(now, countdown->dueAt)), Dash());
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

  const std::optional<int64_t> due = plan.NextDue();
  trayIcon_.SetTip(due ? PendingTip(PendingText(*due), Dash()) : kIdleTip);
}
