"""The daily schedule end to end: with "Run action at" on, the configured action runs in the
stored minute. Hibernate is the action because Wine allows it and its SetSuspendState sleeps
nothing; the event log witness (event 6) shows each run. Once the program is up, Wine's wall
clock is moved to a few seconds before the stored minute (desktop.WallClock) instead of
waiting for it."""

import datetime
import time
import unittest

from desktop import WallClock, WineDesktop, clock_text


class TrayScheduleTest(unittest.TestCase):

    def test_stored_time_runs_the_action_in_its_minute_and_not_before(self):
        clock = WallClock()
        now = clock.now()
        # The first whole minute at least 300 s away: the clock is moved to just before it once
        # the program is up, so the lead costs nothing, and only a start that hangs (ten times
        # what a loaded machine takes) reaches the minute first.
        target = (now + datetime.timedelta(seconds=360)).replace(second=0, microsecond=0)
        ini = ("[Settings]\nTimerEnable=Yes\nAction=Hibernate\nShowOnClick=No\n"
               f"Time={clock_text(target)}\n")
        with WineDesktop(self.id(), ini=ini, env=clock.env()) as desk:
            desk.wait_for_icon()
            self.assertLess(clock.now(), target, "the program started in time")
            clock.move_to(target - datetime.timedelta(seconds=5))
            self.assertEqual(desk.events(), [], "nothing before the stored minute")
            # Nobody touched the window: the timer started from the file alone.
            deadline = (target - clock.now()).total_seconds() + 60
            desk.wait_until(desk.events, deadline, interval=1, what="the scheduled hibernate")
            ran_at = clock.now()
            self.assertGreaterEqual(ran_at, target)
            self.assertLess(ran_at, target + datetime.timedelta(seconds=75))
            self.assertEqual({e[1] for e in desk.events()}, {6})
            self.assertEqual(desk.ini_text(), ini, "the schedule writes nothing")


if __name__ == "__main__":
    unittest.main()
