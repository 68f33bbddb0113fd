"""Timed actions end to end: the countdown window before a scheduled run (Cancel, Postpone,
"Run now", reaching zero), the one-shot timer from the tray menu, and the schedule without a
warning running at every tick of its minute as before. Hibernate is the action that may run,
because Wine allows it and sleeps nothing; the event log witness (event 6) shows each run.

Wine runs under libfaketime (desktop.WallClock): once the program is up, a test moves the wall
clock to a few seconds before the scheduled minute instead of waiting for it, and the one-shot's
15 minutes pass in a moment. Only the wall clock moves; the monotonic clock that paces Wine's
timers does not, so the ticks of a minute come at their real pace."""

import datetime
import time
import unittest

import harness
from desktop import SCREEN_H, SCREEN_W, TASKBAR_TOP, WallClock, WineDesktop, clock_text

TITLE = "Duskwatch: timed action"
CLIENT_W, CLIENT_H = 260, 106
# Button centres in the window's client area (96-DPI layout).
RUN_NOW, POSTPONE, CANCEL = (45, 87), (132, 87), (217, 87)
PROGRESS = (12, 60, 248, 66)  # inside the progress bar: left, top, right, bottom
# How long before a scheduled minute the clock is moved to.
LEAD_IN = datetime.timedelta(seconds=5)
# A warning that reaches zero by itself while the test looks on (seconds).
SHORT_WARNING = 10


def minute_ahead(clock, lead=300):
    """The first whole minute at least `lead` seconds away. The test moves the clock to just
    before it once the program is up, so a long lead costs nothing, and only a start that
    hangs (ten times what a loaded machine takes) reaches the minute first."""
    now = clock.now()
    return (now + datetime.timedelta(seconds=lead + 60)).replace(second=0, microsecond=0)


def schedule_ini(target, action="Hibernate", extra=""):
    return (f"[Settings]\nTimerEnable=Yes\nAction={action}\nShowOnClick=No\n"
            f"Time={clock_text(target)}\n{extra}")


class Countdown:
    """The countdown window of a running desktop."""

    def __init__(self, desk, clock):
        self.desk = desk
        self.clock = clock

    def windows(self):
        return [wid for wid, title, w, h in self.desk.program_windows()
                if title == TITLE and self.desk.geometry(wid)[4]]

    def shown(self):
        return bool(self.windows())

    def wait_shown(self, until, what="the countdown window"):
        timeout = max(5, (until - self.clock.now()).total_seconds())
        return self.desk.wait_until(self.windows, timeout, interval=0.5, what=what)[0]

    def wait_gone(self, timeout=30):
        self.desk.wait_until(lambda: not self.shown(), timeout, what="the countdown to close")

    def client_origin(self, window):
        x, y, w, h, _ = self.desk.geometry(window)
        border = (w - CLIENT_W) // 2
        return x + border, y + h - CLIENT_H - border

    def click(self, window, point):
        ox, oy = self.client_origin(window)
        self.desk.click(ox + point[0], oy + point[1])

    def progress_filled(self, window, shot=None):
        """Pixels of the bar's fill, the highlight blue; the empty part is white."""
        shot = shot or self.desk.screenshot()
        ox, oy = self.client_origin(window)
        left, top, right, bottom = PROGRESS
        return sum(1 for r, g, b in shot.box(ox + left, oy + top, ox + right, oy + bottom)
                   if b - r > 80)


class TrayWarningTest(unittest.TestCase):

    def reload_settings(self, desk):
        """Opening the tray menu reloads the settings file; a click elsewhere closes it. (Esc
        would not: once the countdown window the user clicked into has gone, Wine leaves the
        keyboard with its own taskbar.)"""
        desk.right_click_icon()
        menus = desk.wait_until(desk.menus, 30, what="the tray menu")
        desk.wait_drawn(menus[0], what="the tray menu")
        desk.click(300, 300)
        desk.wait_until(lambda: not desk.menus(), 30, what="the menu to close")

    def test_countdown_before_a_scheduled_shutdown_and_cancel_runs_nothing(self):
        clock = WallClock()
        target = minute_ahead(clock)
        ini = schedule_ini(target, "Shutdown", "Terminate=Yes\nWarnSeconds=60\n")
        with WineDesktop(self.id(), ini=ini, env=clock.env()) as desk:
            countdown = Countdown(desk, clock)
            desk.wait_for_icon()
            self.assertLess(clock.now(), target, "the program started in time")
            clock.move_to(target - LEAD_IN)
            self.assertFalse(countdown.shown(), "not before its minute")
            window = countdown.wait_shown(target + datetime.timedelta(seconds=30))
            self.assertGreaterEqual(clock.now(), target, "not before its minute")
            x, y, w, h, _ = desk.geometry(window)
            # At the bottom right of the work area, clear of the taskbar by the window's gap.
            self.assertEqual((x + w, y + h), (SCREEN_W - 8, TASKBAR_TOP - 8), "bottom right")
            self.assertFalse(desk.taskbar_buttons_shown(), "no taskbar button")

            # Shown without the keyboard: Enter typed meanwhile reaches another window.
            desk.key("Return")
            time.sleep(2)
            self.assertTrue(countdown.shown())
            self.assertEqual(desk.events(), [])

            first = desk.screenshot("countdown")
            # Its size only: the window shows the time of day.
            harness.save_docs_picture(self, first.crop(
                x - 30, y - 30, SCREEN_W, SCREEN_H, f"{desk.dir}/countdown-window.png"),
                same_pixels=False)
            filled = countdown.progress_filled(window, first)
            time.sleep(4)
            self.assertLess(countdown.progress_filled(window), filled, "the bar runs down")

            countdown.click(window, CANCEL)
            countdown.wait_gone()
            # The rest of the minute opens no second window and runs nothing.
            end = target + datetime.timedelta(seconds=63)
            while clock.now() < end:
                self.assertFalse(countdown.shown(), "a second countdown in the same minute")
                time.sleep(1)
            self.assertEqual(desk.events(), [], "cancel ran nothing")
            self.assertEqual(desk.ini_text(), ini, "nothing was written")
            self.assertTrue(desk.program_running())

    def test_run_now_zero_and_postpone_each_in_its_minute(self):
        clock = WallClock()
        first = minute_ahead(clock)
        ini = schedule_ini(first, extra="WarnSeconds=60\n")
        with WineDesktop(self.id(), ini=ini, env=clock.env()) as desk:
            countdown = Countdown(desk, clock)
            desk.wait_for_icon()
            clock.move_to(first - LEAD_IN)
            window = countdown.wait_shown(first + datetime.timedelta(seconds=30))
            countdown.click(window, RUN_NOW)
            desk.wait_until(desk.events, 30, what="the event of Run now")
            countdown.wait_gone()
            self.assertEqual([e[1] for e in desk.events()], [6])

            # A short warning reaches zero by itself.
            second = first + datetime.timedelta(minutes=1)
            desk.write_ini(schedule_ini(second, extra=f"WarnSeconds={SHORT_WARNING}\n"))
            self.reload_settings(desk)
            clock.move_to(second - LEAD_IN)
            countdown.wait_shown(second + datetime.timedelta(seconds=30))
            seen_at = time.monotonic()
            # Not at once: still nothing a while after the window was seen. The window was
            # shown before it was seen, so this holds whatever the delay in seeing it, as long
            # as that delay is shorter than the warning less the while.
            desk.wait_until(lambda: len(desk.events()) > 1 or
                                    time.monotonic() - seen_at >= SHORT_WARNING / 3, 30,
                                    interval=0.2, what="a third of the warning")
            self.assertEqual(len(desk.events()), 1, "nothing runs while it counts down")
            desk.wait_until(lambda: len(desk.events()) == 2, 30, what="the event at zero")
            countdown.wait_gone()
            self.assertEqual([e[1] for e in desk.events()], [6, 6])

            # Postpone closes the window and runs nothing now.
            third = second + datetime.timedelta(minutes=1)
            desk.write_ini(schedule_ini(third, extra="WarnSeconds=60\n"))
            self.reload_settings(desk)
            clock.move_to(third - LEAD_IN)
            window = countdown.wait_shown(third + datetime.timedelta(seconds=30))
            countdown.click(window, POSTPONE)
            countdown.wait_gone()
            time.sleep(5)
            self.assertFalse(countdown.shown())
            self.assertEqual(len(desk.events()), 2, "postpone ran nothing")

    def test_without_warn_seconds_the_schedule_runs_at_its_ticks_as_before(self):
        clock = WallClock()
        target = minute_ahead(clock)
        ini = schedule_ini(target)
        with WineDesktop(self.id(), ini=ini, env=clock.env()) as desk:
            countdown = Countdown(desk, clock)
            desk.wait_for_icon()
            clock.move_to(target - LEAD_IN)
            self.assertEqual(desk.events(), [], "nothing before the stored minute")
            end = target + datetime.timedelta(seconds=62)
            while clock.now() < end:
                self.assertFalse(countdown.shown(), "no countdown without WarnSeconds")
                time.sleep(1)
            events = desk.events()
            # Every 10-second tick of the minute runs the action: six, or five when the
            # timer's period drifted a tick out of the minute.
            self.assertIn(len(events), (5, 6), events)
            self.assertEqual({e[1] for e in events}, {6})
            minute = clock_text(target).split(":")[:2]
            for e in events:
                self.assertEqual(e[2].split(" ", 1)[1].split(":")[:2], minute, e)
            self.assertEqual(desk.ini_text(), ini, "the schedule writes nothing")


class TrayOneShotTest(unittest.TestCase):
    """The one-shot from the menu, with the wall clock moved by libfaketime."""

    def start_one_shot(self, desk):
        # From the bottom: Exit, Show settings, Force terminate, Warn before timed action,
        # Schedules…, Run action when…, Run action in; Right opens it on "15 min".
        desk.right_click_icon()
        menus = desk.wait_until(desk.menus, 30, what="the tray menu")
        desk.wait_drawn(menus[0], what="the tray menu")
        desk.key("Up", "Up", "Up", "Up", "Up", "Up", "Up", "Right", "Return")
        desk.wait_until(lambda: not desk.menus(), 30, what="the menu to close")

    def test_one_shot_from_the_menu_runs_warns_and_waits_when_overdue(self):
        clock = WallClock()
        with WineDesktop(self.id(), ini="[Settings]\nAction=Hibernate\n", env=clock.env()) as desk:
            countdown = Countdown(desk, clock)
            desk.wait_for_icon()

            # Without a warning the one-shot runs at its time, once.
            self.start_one_shot(desk)
            time.sleep(3)
            self.assertEqual(desk.events(), [], "not before its time")
            clock.move(15 * 60)
            desk.wait_until(desk.events, 30, what="the one-shot's event")
            self.assertFalse(countdown.shown())
            time.sleep(3)
            self.assertEqual([e[1] for e in desk.events()], [6])

            # It reads the settings when it fires: a warning written meanwhile counts down.
            self.start_one_shot(desk)
            desk.write_ini("[Settings]\nAction=Hibernate\nWarnSeconds=5\n")
            clock.move(15 * 60)
            countdown.wait_shown(clock.now() + datetime.timedelta(seconds=15))
            self.assertEqual(len(desk.events()), 1)
            desk.wait_until(lambda: len(desk.events()) == 2, 30, what="the event at zero")
            countdown.wait_gone()

            # Slept through: two hours later it waits for the user instead of running.
            self.start_one_shot(desk)
            clock.move(2 * 3600)
            window = countdown.wait_shown(clock.now() + datetime.timedelta(seconds=15))
            time.sleep(8)
            self.assertTrue(countdown.shown(), "an overdue action waits")
            self.assertEqual(len(desk.events()), 2, "nothing ran")
            self.assertEqual(countdown.progress_filled(window), 0, "no countdown runs")
            countdown.click(window, CANCEL)
            countdown.wait_gone()
            time.sleep(3)
            self.assertEqual(len(desk.events()), 2)
            self.assertEqual(desk.ini_values(), [("Action", "Hibernate"), ("WarnSeconds", "5")],
                             "the timed actions wrote nothing")


if __name__ == "__main__":
    unittest.main()
