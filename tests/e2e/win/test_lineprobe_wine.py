"""lineprobe.exe under Wine on real serial ports: Wine's COMn linked to one end of a socat
pseudo-terminal pair, with a device on the other end (ppp's chat as a modem, this test as a
scripted device, or nobody at all)."""

import os
import select
import signal
import subprocess
import tempfile
import termios
import time
import tty
import unittest

import harness

SOCAT = "/usr/bin/socat"
CHAT = "/usr/sbin/chat"
VERDICT_COM5 = b"NOT FOUND ON PORT com5\r\n"


class SerialLink:
    """COMn of the prefix joined to a device: either the far end of a pty pair, opened raw by
    the test, or a program that socat runs on a pty of its own."""

    def __init__(self, prefix, number, device_program=None):
        self.link = os.path.join(prefix, "dosdevices", f"com{number}")
        self._dir = tempfile.TemporaryDirectory(prefix="lineprobe-wine-")
        self.far = os.path.join(self._dir.name, "device")
        if os.path.lexists(self.link):
            os.unlink(self.link)
        near = f"pty,raw,echo=0,link={self.link}"
        if device_program:
            script = os.path.join(self._dir.name, "device.sh")
            with open(script, "w") as f:
                f.write("#!/bin/sh\n" + device_program + "\n")
            os.chmod(script, 0o755)
            far = f"EXEC:{script},pty,raw,echo=0"
        else:
            far = f"pty,raw,echo=0,link={self.far}"
        # A session of its own, so that the device program goes with socat.
        self._socat = subprocess.Popen([SOCAT, near, far], stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
        deadline = time.monotonic() + 5
        while not (os.path.exists(self.link) and (device_program or os.path.exists(self.far))):
            if time.monotonic() > deadline:
                self.close()
                raise AssertionError("socat did not make the pty pair")
            time.sleep(0.01)
        self.fd = None
        if not device_program:
            self.fd = os.open(self.far, os.O_RDWR | os.O_NOCTTY)
            tty.setraw(self.fd)
            attrs = termios.tcgetattr(self.fd)
            attrs[3] &= ~termios.ECHO
            termios.tcsetattr(self.fd, termios.TCSANOW, attrs)

    def pts(self):
        """The pseudo-terminal the port's link leads to."""
        return os.path.realpath(self.link)

    def read_until(self, count, timeout):
        """Reads `count` bytes from the device side; returns [(monotonic time, bytes)] reads."""
        reads, got = [], 0
        deadline = time.monotonic() + timeout
        while got < count:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                data = os.read(self.fd, count - got)
                reads.append((time.monotonic(), data))
                got += len(data)
        return reads

    def send(self, data):
        while data:
            data = data[os.write(self.fd, data):]

    def close(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None
        try:
            os.killpg(self._socat.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self._socat.wait(timeout=10)
        if os.path.lexists(self.link):
            os.unlink(self.link)
        self._dir.cleanup()


class Run:
    """One lineprobe.exe under Wine. Standard output goes to a file, not a pipe: the
    wineserver would keep a pipe open after the program has ended."""

    def __init__(self, prefix, *args):
        self._out = tempfile.TemporaryFile()
        self._err = tempfile.TemporaryFile()
        self.started = time.monotonic()
        self.proc = subprocess.Popen([harness.WINE, harness.dist("lineprobe.exe"), *args],
                                     env=harness.wine_env(prefix), stdin=subprocess.DEVNULL,
                                     stdout=self._out, stderr=self._err)
        self.ended = None
        self.cpu = None
        self.code = None

    def wait_until_open(self, pts, timeout=30):
        """Time at which the Wine process holds the pseudo-terminal `pts` open."""
        fd_dir = f"/proc/{self.proc.pid}/fd"
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                for fd in os.listdir(fd_dir):
                    try:
                        if os.readlink(os.path.join(fd_dir, fd)) == pts:
                            return time.monotonic()
                    except OSError:
                        pass
            except OSError:
                pass
            if self.proc.poll() is not None:
                raise AssertionError("lineprobe ended before opening the port: "
                                     + repr(self.output()))
            time.sleep(0.005)
        raise AssertionError(f"lineprobe did not open {pts} within {timeout} s")

    def finish(self, timeout=90):
        """Waits for the end; returns standard output as bytes. Records the end time, the
        exit code and the CPU seconds the process used."""
        deadline = time.monotonic() + timeout
        while True:
            pid, status, usage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                self.proc.kill()
                self.proc.wait()
                raise AssertionError("lineprobe did not end: " + repr(self.output()))
            time.sleep(0.005)
        self.ended = time.monotonic()
        self.proc.returncode = self.code = os.waitstatus_to_exitcode(status)
        self.cpu = usage.ru_utime + usage.ru_stime
        return self.output()

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._out.close()
        self._err.close()

    def output(self):
        self._out.seek(0)
        return self._out.read()

    def errors(self):
        self._err.seek(0)
        return self._err.read().decode(errors="replace")


class LineprobeUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_tools(harness.WINE, SOCAT, CHAT, "wineserver")
        harness.dist("lineprobe.exe")
        cls.prefix = harness.wine_prefix("lineprobe")
        # A server that outlives each run keeps Wine's start-up out of the timings.
        subprocess.run(["wineserver", "-p"], env=harness.wine_env(cls.prefix),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        # The first program of a prefix is slow to start; the CPU baseline is a later one.
        for _ in range(2):
            baseline = Run(cls.prefix, "com9")
            baseline.finish()
            baseline.close()
        cls.startup_cpu = baseline.cpu

    @classmethod
    def tearDownClass(cls):
        harness.stop_wineserver(cls.prefix)

    def link(self, number, device_program=None):
        link = SerialLink(self.prefix, number, device_program)
        self.addCleanup(link.close)
        return link

    def start(self, *args):
        run = Run(self.prefix, *args)
        self.addCleanup(run.close)
        return run

    def test_modem_answering_ok_is_echoed_without_verdict(self):
        self.link(5, f"while {CHAT} -t 30 AT '\\r\\nOK\\r\\n\\c'; do true; done")
        run = self.start("com5", "AT")
        out = run.finish()
        self.assertEqual(out, b"\r\nOK\r\n", run.errors())
        self.assertEqual(run.code, 0)

    def test_text_reaches_the_wire_and_the_reply_is_echoed_byte_for_byte(self):
        # An empty first argument is dropped, so COM12 is the port (a name that only opens
        # through \\.\); the quoted text keeps its blank; a third argument changes nothing.
        device = self.link(12)
        run = self.start("", "COM12", "A T", "extra")
        reads = device.read_until(5, timeout=30)
        wire = b"".join(data for _, data in reads)
        self.assertEqual(wire, b"\rA T\r", run.errors())
        # One write per byte with 20 ms after each but the last: four pauses.
        self.assertGreaterEqual(reads[-1][0] - reads[0][0], 0.05, reads)

        # "OK" split over two reads still counts; NUL, LF, ^Z come through unchanged (binary
        # standard output: no CR added, no end of file at ^Z).
        device.send(b"\x00O")
        time.sleep(0.3)
        device.send(b"K\n\x1a\r\n")
        out = run.finish()
        self.assertEqual(out, b"\x00OK\n\x1a\r\n")
        self.assertEqual(run.code, 0)

    def test_silent_device_gets_the_verdict_after_two_seconds_without_spinning(self):
        link = self.link(5)
        run = self.start("com5")
        opened = run.wait_until_open(link.pts())
        out = run.finish()
        self.assertEqual(out, VERDICT_COM5, run.errors())
        self.assertEqual(run.code, 0)
        # Wine ends its waits on a pty early; that must not shorten the 2000 ms.
        self.assertGreaterEqual(run.ended - opened, 1.9)
        self.assertLess(run.ended - opened, 4.0)
        # Waiting is not busy: a spinning wait would add the better part of 2 CPU seconds.
        self.assertLess(run.cpu - self.startup_cpu, 0.2,
                        f"CPU s: run {run.cpu:.3f}, start-up alone {self.startup_cpu:.3f}")

    def test_missing_port_is_an_error_line_with_the_system_number(self):
        dangling = os.path.join(self.prefix, "dosdevices", "com8")
        if os.path.lexists(dangling):
            os.unlink(dangling)
        os.symlink("/nonexistent/lineprobe-pty", dangling)
        self.addCleanup(os.unlink, dangling)
        for port in ("com7", "com8"):  # no link at all; a link to nothing
            with self.subTest(port=port):
                run = self.start(port, "AT")
                out = run.finish()
                self.assertEqual(out, b"Error: Unable to open com port (win error code: 2)\r\n",
                                 run.errors())
                self.assertEqual(run.code, 0)

    def test_ctrl_c_while_listening_ends_the_wait_at_once(self):
        link = self.link(5)
        run = self.start("com5")
        opened = run.wait_until_open(link.pts())
        time.sleep(0.4)  # well inside the 2000 ms wait
        interrupted = time.monotonic()
        # Wine turns SIGINT to a console program's process into a Ctrl+C event for it.
        os.kill(run.proc.pid, signal.SIGINT)
        out = run.finish()
        self.assertEqual(out, VERDICT_COM5, run.errors())
        self.assertEqual(run.code, 0)
        self.assertLess(run.ended - interrupted, 0.8)
        self.assertLess(run.ended - opened, 1.6)


if __name__ == "__main__":
    unittest.main()
