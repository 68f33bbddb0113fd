"""The script commands end to end: a tray program runs in Wine's desktop, and the commands are
started beside it in the same prefix, as a scheduled task or a batch file would start them.
Their text comes back on standard output (redirected, so no message box is shown), their exit
code as the process's.

Hibernate is the action that may run, because Wine allows it and sleeps nothing; the event log
witness (event 6) shows each run. The clock moves through libfaketime's offset file, as in the
timed-action tests, so that a one-shot falls due, and midnight passes, in a moment."""

import datetime
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
from desktop import WineDesktop

FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


class FakeClock:
    """libfaketime's offset file: the wall clock of every Wine process started with `env`."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="dw-faketime-")
        self.path = os.path.join(self.dir, "offset")
        self.offset = 0
        self.move(0)

    def move(self, seconds):
        self.offset += seconds
        with open(self.path, "w") as f:
            f.write(f"+{self.offset}\n")

    def move_to(self, moment):
        self.move(int((moment - self.now()).total_seconds()))

    def now(self):
        return datetime.datetime.now() + datetime.timedelta(seconds=self.offset)

    @property
    def env(self):
        return {"LD_PRELOAD": FAKETIME_LIB, "FAKETIME_TIMESTAMP_FILE": self.path,
                "FAKETIME_CACHE_DURATION": "1", "DONT_FAKE_MONOTONIC": "1"}


def run_command(desk, *args, timeout=60):
    """Runs a second copy of the program with `args` in the tray's prefix and display; returns
    (exit code, standard output)."""
    r = subprocess.run([harness.WINE, desk.exe, *args], env=desk.env, capture_output=True,
                       text=True, errors="replace", timeout=timeout, cwd=desk.dir)
    return r.returncode, r.stdout.replace("\r\n", "\n")


class ScriptCommandsTest(unittest.TestCase):

    def setUp(self):
        harness.require_tools(FAKETIME_LIB)

    def test_in_status_abort_and_at_across_midnight_against_the_running_tray(self):
        clock = FakeClock()
        with WineDesktop(self.id(), ini="[Settings]\nAction=Hibernate\n", env=clock.env) as desk:
            desk.wait_for_icon()
            # Two minutes before midnight (fake); nothing is pending yet, so the jump is harmless.
            midnight = (clock.now() + datetime.timedelta(days=1)).replace(
                hour=0, minute=0, second=0, microsecond=0)
            clock.move_to(midnight - datetime.timedelta(seconds=120))

            code, out = run_command(desk, "/in", "1")
            self.assertEqual((code, out.startswith("One-shot set: Hibernate at ")), (0, True), out)

            code, out = run_command(desk, "/STATUS")
            self.assertEqual(code, 1, out)
            self.assertRegex(out, r"^One-shot: Hibernate at \d+:\d\d (AM|PM)\n$")

            code, out = run_command(desk, "/abort")
            self.assertEqual(code, 0, out)
            self.assertTrue(out.startswith("Cancelled: "), out)

            # Past the time it would have run at: nothing runs.
            clock.move_to(midnight - datetime.timedelta(seconds=50))
            time.sleep(4)
            self.assertEqual(desk.events(), [], "the aborted one-shot ran")

            code, out = run_command(desk, "/abort")
            self.assertEqual((code, out), (1, "Nothing was pending. Nothing was cancelled.\n"))
            code, out = run_command(desk, "/status")
            self.assertEqual((code, out), (0, "Nothing is pending.\n"))

            # /at across midnight: due at 00:00 of the next day, not at once.
            code, out = run_command(desk, "/at", "0:00", "/quiet")
            self.assertEqual((code, out), (0, "One-shot set: Hibernate at 12:00 AM\n"))
            time.sleep(3)
            self.assertEqual(desk.events(), [], "not before its time")
            # Within the minute after midnight, so that it runs rather than waits as overdue.
            clock.move_to(midnight + datetime.timedelta(seconds=5))
            desk.wait_until(desk.events, 30, what="the one-shot's event after midnight")
            self.assertEqual([e[1] for e in desk.events()], [6])
            code, out = run_command(desk, "/status")
            self.assertEqual((code, out), (0, "Nothing is pending.\n"))

            # Bad values do nothing and say what is expected.
            code, out = run_command(desk, "/in", "0")
            self.assertEqual((code, out), (2, "/in needs a number of minutes from 1 to 10080.\n"))
            code, out = run_command(desk, "/at", "24:00")
            self.assertEqual(code, 2, out)
            self.assertEqual(desk.box_texts(), [], "no message box while the output is redirected")
            self.assertEqual(desk.ini_values(), [("Action", "Hibernate")], "nothing was written")


class ScriptCommandsWithoutTrayTest(unittest.TestCase):
    """The commands with no tray program in the session, and /check on Wine's real system."""

    @classmethod
    def setUpClass(cls):
        cls.prefix = harness.wine_prefix("script-commands", headless=True)
        cls.dir = tempfile.mkdtemp(prefix="dw-script-")
        cls.exe = shutil.copy(harness.dist("Duskwatch.exe"), cls.dir)

    @classmethod
    def tearDownClass(cls):
        harness.stop_wineserver(cls.prefix)
        shutil.rmtree(cls.dir, ignore_errors=True)

    def run_command(self, *args):
        # Standard error is left out: a tray program this command starts keeps Wine's debug
        # output (the Unix stderr of its Wine process) open after the command has ended.
        r = subprocess.run([harness.WINE, self.exe, *args], env=harness.wine_env(self.prefix),
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                           errors="replace", timeout=60)
        return r.returncode, r.stdout.replace("\r\n", "\n")

    def test_abort_and_status_without_a_tray_program(self):
        self.assertEqual(self.run_command("/abort"),
                         (1, "Duskwatch is not running in this session. Nothing was cancelled.\n"))
        self.assertEqual(self.run_command("/status", "/quiet"),
                         (0, "Duskwatch is not running in this session. Nothing is pending.\n"))

    def test_in_without_a_tray_program_starts_one_with_the_one_shot(self):
        with open(os.path.join(self.dir, "duskwatch.ini"), "w", newline="\r\n") as f:
            f.write("[Settings]\nAction=Hibernate\n")
        try:
            code, out = self.run_command("/in", "30")
            self.assertEqual(code, 0, out)
            self.assertRegex(out, r"^One-shot set: Hibernate at \d+:\d\d (AM|PM)\n$")
            # The command has ended; the tray program it started answers.
            code, status = self.run_command("/status")
            self.assertEqual((code, status), (1, out.replace("One-shot set", "One-shot")))
            code, out = self.run_command("/abort")
            self.assertEqual(code, 0, out)
        finally:
            harness.stop_wineserver(self.prefix)
            os.remove(os.path.join(self.dir, "duskwatch.ini"))

    def tray_processes(self):
        """The programs of this test's prefix running from its folder (the tray programs)."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    cmdline = f.read()
                with open(f"/proc/{pid}/environ", "rb") as f:
                    environ = f.read().split(b"\0")
            except OSError:
                continue
            if (b"Duskwatch.exe" in cmdline
                    and f"WINEPREFIX={self.prefix}".encode() in environ):
                found.append(pid)
        return found

    def test_two_in_commands_at_once_start_one_tray_program(self):
        with open(os.path.join(self.dir, "duskwatch.ini"), "w", newline="\r\n") as f:
            f.write("[Settings]\nAction=Hibernate\n")
        try:
            commands = [subprocess.Popen([harness.WINE, self.exe, "/in", minutes],
                                         env=harness.wine_env(self.prefix),
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                         text=True, errors="replace")
                        for minutes in ("30", "40")]
            results = [(c.wait(timeout=60), c.stdout.read()) for c in commands]
            for code, out in results:
                self.assertEqual(code, 0, out)
                self.assertRegex(out, r"^One-shot set: Hibernate at ")
            # Both talked to one tray program: it holds the later one-shot, and runs alone.
            code, status = self.run_command("/status")
            self.assertEqual(code, 1, status)
            self.assertEqual(len(self.tray_processes()), 1, status)
            self.assertEqual(self.run_command("/abort")[0], 0)
        finally:
            harness.stop_wineserver(self.prefix)
            os.remove(os.path.join(self.dir, "duskwatch.ini"))

    def test_check_reads_wine_as_it_is(self):
        code, out = self.run_command("/check")
        lines = out.splitlines()
        self.assertIn("OK      Shutdown privilege: held, can be enabled", lines)
        # Wine offers hibernate but not suspend, and cannot read a power plan.
        self.assertIn("FAIL    Suspend: not offered by the system", lines)
        self.assertIn("OK      Hibernate: offered by the system", lines)
        self.assertTrue(any(l.startswith("UNKNOWN Wake timers") for l in lines), out)
        self.assertEqual(code, 1, out)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "duskwatch.ini")),
                         "/check created the settings file")

        code, out = self.run_command("/check", "/hibernate")
        self.assertNotIn("Suspend", out)
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
