"""Duskwatch's command line end to end: the real program under Wine, one run per case.

Wine's debug channels are the witnesses of what the program did:
  - the event log reports (type, id, insertion text), see harness.parse_events;
  - the wake-up timer: NtSetTimer on the +sync channel, with its resume flag;
  - the power plan's question before it: PowerGetActiveScheme on the powrprof fixme channel;
  - the end of the session: ExitWindowsEx starts `wineboot --end-session` (or `--kill` when
    forced, without `--shutdown` for a reboot), visible on the +process channel;
  - message boxes: their text on the +msgbox channel, the box itself on a private Xvfb;
  - windows: WIN_CreateWindowEx on the +win channel.
"""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
from xvfb import Xvfb

SUCCESS, ERROR = 0, 1
NOW = "<current date-time text>"  # stands for the date-time text in expected events
KEY = r"HKLM\System\CurrentControlSet\Services\EventLog\Application\Duskwatch"


def copy_program(name):
    """A fresh directory of its own holding a copy of Duskwatch.exe; returns the copy's path.
    A copy, so that whatever the program writes beside itself lands here, not in DIST_DIR."""
    directory = os.path.join(harness.BUILD_DIR, "e2e-work", "command-line", name)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    return shutil.copy(harness.dist("Duskwatch.exe"), directory)


def windows_path(path):
    """How a Windows program under Wine sees a host path: drive Z: is the host's root."""
    return "Z:" + path.replace("/", "\\")


def event_threads(stderr):
    """The Wine thread ids that reported events: Duskwatch's one thread."""
    return {line.split(":", 1)[0] for line in stderr.splitlines()
            if ":fixme:advapi:ReportEventA " in line}


_SET_TIMER = re.compile(r"^(\w+):trace:sync:NtSetTimer \(\w+,\w+,\(nil\),\(nil\),(\d+),0x(\w+),")
_WINEBOOT = re.compile(r'^(\w+):trace:process:CreateProcessInternalW app L"[^"]*wineboot\.exe"'
                       r' cmdline L"[^"]*wineboot\.exe ?([^"]*)"$')
_CREATE_WINDOW = re.compile(r"^(\w+):trace:win:WIN_CreateWindowEx ")
_MSGBOX = re.compile(r'^(\w+):trace:msgbox:MSGBOX_OnInit L"(.*)"$')


def timers_set(stderr, threads):
    """(resume, period) of each waitable timer that the given threads armed."""
    return [(int(m.group(2)), int(m.group(3), 16)) for m in map(_SET_TIMER.match,
            stderr.splitlines()) if m and m.group(1) in threads]


def power_plan_queries(stderr, threads):
    """How many times the given threads asked powrprof for the active power scheme."""
    return sum(1 for line in stderr.splitlines()
               if ":fixme:powrprof:PowerGetActiveScheme " in line
               and line.split(":", 1)[0] in threads)


def wineboot_commands(stderr, threads):
    """The arguments of each wineboot that the given threads started (ExitWindowsEx)."""
    return [m.group(2) for m in map(_WINEBOOT.match, stderr.splitlines())
            if m and m.group(1) in threads]


class XSession:
    """A private X display, and a Wine session (wineserver) that starts on it and ends with it.
    Wine keeps the display driver that the session's first program found (the prefix's
    desktop window lives in explorer.exe), so a program shown on a new display needs a new
    session, and later runs without a display must not inherit one that is gone."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.xvfb = Xvfb()

    def __enter__(self):
        harness.stop_wineserver(self.prefix)
        return self.xvfb.__enter__()

    def __exit__(self, *exc):
        harness.stop_wineserver(self.prefix)
        self.xvfb.__exit__(*exc)


class WineProcess:
    """A Windows program running under Wine for the length of a `with` block; killed at the
    end if it is still running. Its stderr (Wine's debug output) goes to a file, not a pipe:
    verbose channels would fill a pipe and stall the program while nobody reads it."""

    def __init__(self, prefix, exe, *args, debug=harness.EVENT_DEBUG, display=None):
        self.command = [harness.WINE, exe, *args]
        self.env = harness.wine_env(prefix, debug, {"DISPLAY": display} if display else None)
        self.process = None
        self.stderr = ""

    def __enter__(self):
        self._log = tempfile.TemporaryFile("w+", errors="replace")
        self.process = subprocess.Popen(self.command, env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=self._log)
        return self

    def wait(self, timeout):
        return self.process.wait(timeout=timeout)

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self._log.seek(0)
        self.stderr = self._log.read()
        self._log.close()


def window_creators(stderr):
    return {m.group(1) for m in map(_CREATE_WINDOW.match, stderr.splitlines()) if m}


class CommandLineCase(unittest.TestCase):
    def assertEvents(self, stderr, expected):
        """The reported events equal `expected`, NOW matching a date-time text of this minute."""
        events = harness.parse_events(stderr)
        self.assertEqual([(t, i) for t, i, _ in events], [(t, i) for t, i, _ in expected],
                         "event (type, id) sequence")
        for (_, eid, text), (_, _, wanted) in zip(events, expected):
            if wanted is NOW:
                self.assertDateTimeNow(text, eid)
            else:
                self.assertEqual(text, wanted, f"insertion text of event {eid}")

    def assertDateTimeNow(self, text, eid):
        # A new prefix formats as en-US: short date M/d/yyyy, long time h:mm:ss tt; the time
        # is left out at exactly midnight.
        self.assertIsNotNone(text, f"event {eid} has no insertion text")
        distance = harness.seconds_from_now(text, "%m/%d/%Y", "%I:%M:%S %p")
        self.assertIsNotNone(distance, f"event {eid}: {text!r} is not a date-time text")
        self.assertLess(distance, 300, f"event {eid}: {text!r} is not the current time")


class SwitchesTest(CommandLineCase):
    """Switches that end without ending the session: suspend, hibernate, lock."""

    @classmethod
    def setUpClass(cls):
        cls.prefix = harness.wine_prefix("command-line")
        # A warm wineserver for the whole class; it ends by itself a minute after the last run.
        harness.start_lasting_server(cls.prefix, seconds=60)
        cls.exe = copy_program("switches")

    @classmethod
    def tearDownClass(cls):
        harness.stop_wineserver(cls.prefix)

    def run_program(self, *args,
                    debug="fixme+advapi,fixme+powrprof,+eventlog,+sync,+graphics,-all",
                    display=None):
        return harness.run_wine(self.prefix, self.exe, *args, debug=debug, display=display,
                                timeout=120)

    def test_each_switch_reports_the_events_of_its_action_and_exits_0(self):
        # Wine: IsPwrSuspendAllowed answers 0, IsPwrHibernateAllowed 1, SetSuspendState
        # returns at once, LockWorkStation fails (and says so on the +graphics channel).
        # It has no power plans: PowerGetActiveScheme fails, so a timed sleep goes ahead as
        # on a system that cannot be asked (its read functions would end the process).
        no_suspend = (ERROR, 101, "!!!")
        cases = [
            # arguments, events in order, wake-up timer armed
            (["/suspend"], [no_suspend], False),
            (["/hibernate"], [(SUCCESS, 6, NOW)], False),
            (["/suspend", "30"], [(SUCCESS, 5, NOW), no_suspend], True),
            (["/hibernate", "30"], [(SUCCESS, 6, NOW)], True),
            (["/hibernate", "1"], [(SUCCESS, 6, NOW)], True),
            (["/HIBERNATE"], [(SUCCESS, 6, NOW)], False),
            (["/Suspend", "0"], [(SUCCESS, 5, NOW), no_suspend], True),
            (["/suspend", "-5"], [(SUCCESS, 5, NOW), no_suspend], True),
            # not a number, or beyond 32 bits: 120 minutes, still the wake-up path
            (["/suspend", "/terminate"], [(SUCCESS, 5, NOW), no_suspend], True),
            (["/hibernate", "99999999999"], [(SUCCESS, 6, NOW)], True),
            # the largest minutes whose seconds still fit in 32 bits
            (["/suspend", "35791394"], [(SUCCESS, 5, NOW), no_suspend], True),
            # an argument empty once its quotes are gone does not count: 7 is the option
            (["/suspend", "", "7"], [(SUCCESS, 5, NOW), no_suspend], True),
            # lock: LockWorkStation directly, never an event
            (["/lock"], [], False),
            (["/LOCK", "/terminate"], [], False),
        ]
        for args, events, wake_up in cases:
            locks = args[0].lower() == "/lock"
            with self.subTest(args=args):
                r = self.run_program(*args)
                self.assertEqual(r.returncode, 0, r.stderr[-2000:])
                self.assertEvents(r.stderr, events)
                self.assertEqual(r.stderr.count(":trace:graphics:LockWorkStation "),
                                 1 if locks else 0, "LockWorkStation calls")
                if events:
                    armed = timers_set(r.stderr, event_threads(r.stderr))
                    # armed once, to fire once (period 0), with resume so that it wakes the machine
                    self.assertEqual(armed, [(1, 0)] if wake_up else [])
                    # the power plan asked once, before a timed sleep only
                    self.assertEqual(power_plan_queries(r.stderr, event_threads(r.stderr)),
                                     1 if wake_up else 0, "power plan queries")
                self.assertFalse(os.path.exists(os.path.join(os.path.dirname(self.exe),
                                                             "duskwatch.ini")),
                                 "command-line mode touched the settings file")

    def test_command_line_mode_creates_no_window(self):
        with XSession(self.prefix) as x:
            r = self.run_program("/hibernate", debug="fixme+advapi,+eventlog,+win,-all",
                                 display=x.display)
        self.assertEqual(r.returncode, 0)
        threads = event_threads(r.stderr)
        self.assertTrue(threads, "no event reported")
        self.assertFalse(threads & window_creators(r.stderr), "a window was created")

    def test_minutes_overflow_shows_an_error_box_and_exits_1_without_any_action(self):
        debug = "fixme+advapi,+eventlog,+sync,+msgbox,+win,-all"
        with XSession(self.prefix) as x, WineProcess(self.prefix, self.exe, "/suspend",
                                                      "35791395", debug=debug,
                                                      display=x.display) as p:
            box = x.wait_for_window("Duskwatch", timeout=60, process=p.process)
            self.assertIsNotNone(box, "no window titled Duskwatch appeared")
            self.assertGreater(red_pixels(x, box), 50, "the box shows no error icon")
            self.assertTrue(x.press(box, "Return"))
            returncode = p.wait(timeout=30)
        self.assertEqual(returncode, 1)
        boxes = [m.groups() for m in map(_MSGBOX.match, p.stderr.splitlines()) if m]
        self.assertEqual([text for _, text in boxes], ["Integer overflow"])
        box_thread = {thread for thread, _ in boxes}
        self.assertTrue(box_thread <= window_creators(p.stderr), "the box's window is not seen")
        self.assertEqual(harness.parse_events(p.stderr), [])
        self.assertEqual(timers_set(p.stderr, box_thread), [])

    def test_event_message_file_names_the_executable_that_wrote_last(self):
        for name in ("first-place", "moved"):
            with self.subTest(copy=name):
                exe = copy_program(name)
                r = harness.run_wine(self.prefix, exe, "/hibernate")
                self.assertEqual(r.returncode, 0)
                rc, out = harness.wine_reg(self.prefix, "query", KEY, "/v", "EventMessageFile")
                self.assertEqual(rc, 0, out)
                m = re.search(r"EventMessageFile\s+(REG_\w+)\s+(.*?)\s*$", out, re.M)
                self.assertIsNotNone(m, out)
                self.assertEqual(m.groups(), ("REG_EXPAND_SZ", windows_path(exe)))


def red_pixels(x, window, timeout=30):
    """How many strongly red pixels the window shows (the error icon's disc); waits for the
    window to be painted."""
    deadline = time.monotonic() + timeout
    while True:
        shot = subprocess.run(["import", "-window", window, "-depth", "8", "txt:-"],
                              capture_output=True, text=True, timeout=30,
                              env=dict(os.environ, DISPLAY=x.display))
        count = 0
        for m in re.finditer(r"^\d+,\d+: \((\d+),(\d+),(\d+)", shot.stdout, re.M):
            r, g, b = (int(v) for v in m.groups())
            count += r > 180 and g < 90 and b < 90
        if count or time.monotonic() > deadline:
            return count
        time.sleep(0.5)


class TrayModeStartTest(CommandLineCase):
    """Anything but a switch in first place starts tray mode: the program stays."""

    def test_no_switch_in_first_place_starts_tray_mode(self):
        prefix = harness.wine_prefix("command-line")
        for args in ([], ["/terminate", "/shutdown"], ["-shutdown"], ["/shutdown:"]):
            with self.subTest(args=args), XSession(prefix) as x:
                with WineProcess(prefix, copy_program("tray"), *args,
                                 display=x.display) as p:
                    # A loaded machine can take many seconds to start Wine: wait for the
                    # window up to a generous limit, then make sure the program stays.
                    deadline = time.monotonic() + 60
                    while (time.monotonic() < deadline and p.process.poll() is None
                           and not x.program_windows("Duskwatch.exe")):
                        time.sleep(0.2)
                    time.sleep(2)
                    self.assertIsNone(p.process.poll(),
                                      "the program ended instead of staying in the tray")
                    self.assertTrue(x.program_windows("Duskwatch.exe"),
                                    "the program runs but made no window")
                self.assertEqual(harness.parse_events(p.stderr), [])


class ExitActionsTest(CommandLineCase):
    """Log off, shut down, power off, reboot. ExitWindowsEx ends every process of the prefix,
    so these run in a prefix of their own, one after another, observed from outside Wine."""

    def test_each_exit_switch_requests_its_end_of_session_and_reports_it(self):
        prefix = harness.wine_prefix("exit-actions")
        exe = copy_program("exit-actions")
        # A settings file beside the program plays no part: "Terminate" forces nothing here.
        ini = os.path.join(os.path.dirname(exe), "duskwatch.ini")
        with open(ini, "w", newline="\r\n") as f:
            f.write("[Settings]\nTerminate=Yes\nAction=Reboot\n")
        # Wine's ExitWindowsEx runs wineboot: --kill when forced, else --end-session; and
        # --shutdown unless it is a reboot (log off ends the whole prefix too).
        cases = [
            (["/logoff"], 2, "--end-session --shutdown"),
            (["/logoff", "/terminate"], 2, "--kill --shutdown"),
            (["/shutdown"], 1, "--end-session --shutdown"),
            (["/shutdown", "/terminate", "more", "args"], 1, "--kill --shutdown"),
            (["/poweroff"], 3, "--end-session --shutdown"),
            (["/POWEROFF", "/Terminate"], 3, "--kill --shutdown"),
            (["/reboot"], 4, "--end-session"),
            (["/REBOOT", "/TERMINATE"], 4, "--kill"),
            (["/reboot", "terminate"], 4, "--end-session"),
            (["/reboot", "-terminate"], 4, "--end-session"),
        ]
        for args, eid, wineboot in cases:
            with self.subTest(args=args):
                harness.stop_wineserver(prefix)  # each run starts from a quiet prefix
                r = harness.run_wine(prefix, exe, *args,
                                     debug="fixme+advapi,+eventlog,+process,-all", timeout=180)
                # The entry is written after ExitWindowsEx has returned, while wineboot is
                # ending the prefix; the program still gets to report it and end with 0.
                self.assertEvents(r.stderr, [(SUCCESS, eid, NOW)])
                self.assertEqual(wineboot_commands(r.stderr, event_threads(r.stderr)),
                                 [wineboot])
                self.assertEqual(r.returncode, 0)
        harness.stop_wineserver(prefix)
        with open(ini, newline="") as f:
            self.assertEqual(f.read(), "[Settings]\r\nTerminate=Yes\r\nAction=Reboot\r\n")


if __name__ == "__main__":
    unittest.main()
