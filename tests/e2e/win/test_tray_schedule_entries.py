"""The entries of the schedule end to end: a section "Schedule 2" due in a minute counts down
with its own warning and runs its own action (Hibernate, which Wine allows and which sleeps
nothing; the event log witness, event 6, shows the run), not the configured one; and the wake
timer kept for it is armed with resume for a minute before its occurrence, then for the next
day's once it has run. Wine's server trace (+server) shows each timer's absolute due time in
its set_timer request; the trace of NtSetTimer (+sync) gives its resume flag.

As in test_tray_warning, Wine runs under libfaketime (desktop.WallClock) and the wall clock is
moved to a few seconds before the entry's minute once the program is up."""

import datetime
import re
import time
import unittest

from desktop import WallClock, WineDesktop

# 100 ns units from 1601 to 1970.
_EPOCH_1601 = 11644473600
_SERVER_SET_TIMER = re.compile(r"^(\w+): set_timer\( handle=\w+, expire=([0-9a-f]+) \(")
_NT_SET_TIMER = re.compile(r"^(\w+):trace:sync:NtSetTimer \(\w+,\w+,\(nil\),\(nil\),(\d+),0x(\w+),")
LEAD_IN = datetime.timedelta(seconds=5)
WAKE_LEAD = datetime.timedelta(seconds=60)


def due_time(moment):
    """A local time as a waitable timer's absolute due time: 100 ns units since 1601, UTC."""
    return (int(moment.timestamp()) + _EPOCH_1601) * 10_000_000


def event_threads(stderr):
    """The Wine thread that reported events: Duskwatch's one thread."""
    return {line.split(":", 1)[0] for line in stderr.splitlines()
            if ":fixme:advapi:ReportEventA " in line}


def absolute_timers(stderr, threads):
    """The absolute due times of the waitable timers that the given threads set, in order."""
    return [int(m.group(2), 16) for m in map(_SERVER_SET_TIMER.match, stderr.splitlines())
            if m and m.group(1) in threads]


def resume_flags(stderr, threads):
    """(resume, period) of each waitable timer that the given threads armed."""
    return [(int(m.group(2)), int(m.group(3), 16)) for m in map(_NT_SET_TIMER.match,
            stderr.splitlines()) if m and m.group(1) in threads]


class TrayScheduleEntriesTest(unittest.TestCase):

    def test_an_entry_counts_down_runs_its_own_action_and_keeps_its_wake_timer(self):
        clock = WallClock()
        # At least 300 s away, so that the program is up and arms the timer a minute ahead even
        # when its start takes ten times what it takes on a loaded machine; the clock is moved
        # to just before the minute, so the lead costs nothing.
        target = (clock.now() + datetime.timedelta(seconds=420)).replace(second=0, microsecond=0)
        # The daily schedule is off and its action one Wine would not survive: the entry runs
        # its own.
        ini = ("[Settings]\nAction=Shutdown\nTerminate=Yes\nShowOnClick=No\n"
               f"[Schedule 2]\nTime={target:%H:%M}\nAction=Hibernate\nWarnSeconds=5\n"
               "Wake=Yes\n")
        with WineDesktop(self.id(), ini=ini, env=clock.env(), debug="+server,+sync") as desk:
            desk.wait_for_icon()
            self.assertLess(clock.now(), target - WAKE_LEAD, "the program started in time")
            clock.move_to(target - LEAD_IN)
            self.assertEqual(desk.events(), [], "nothing before its minute")
            desk.wait_until(desk.events, 60, interval=1, what="the entry's event")
            ran_at = clock.now()
            self.assertGreaterEqual(ran_at, target + LEAD_IN - datetime.timedelta(seconds=1),
                                    "it ran after its warning, not at once")
            time.sleep(3)
            stderr = desk.wine_stderr()
            events = desk.events()
            self.assertEqual([e[1] for e in events], [6], "one run, of the entry's action")
            threads = event_threads(stderr)
            armed = absolute_timers(stderr, threads)
            self.assertGreaterEqual(len(armed), 2, armed)
            self.assertEqual(armed[0], due_time(target - WAKE_LEAD), "a minute ahead")
            self.assertEqual(armed[-1], due_time(target + datetime.timedelta(days=1) - WAKE_LEAD),
                             "for the next day once it has run")
            # Once the minute before it has begun, the timer may be set for the occurrence
            # itself, so that a sleep in that minute still ends in time.
            self.assertEqual(set(armed[1:-1]) - {due_time(target)}, set(), armed)
            self.assertEqual(resume_flags(stderr, threads), [(1, 0)] * len(armed),
                             "with resume, to fire once")
            self.assertEqual(desk.ini_text(), ini, "the schedule writes nothing")


if __name__ == "__main__":
    unittest.main()
