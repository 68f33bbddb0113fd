"""lineprobe.exe under Wine on real serial ports: Wine's COMn linked to one end of a socat
pseudo-terminal pair, with a device on the other end (ppp's chat as a modem, this test as a
scripted device, or nobody at all)."""

import os
import signal
import subprocess
import threading
import time
import unittest

import harness
from serial_line import CHAT, SOCAT, Lineprobe, PtyPair, wine_lineprobe_prefix

VERDICT_COM5 = b"NOT FOUND ON PORT com5\r\n"


class LineprobeUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = wine_lineprobe_prefix("lineprobe")
        # The first program of a prefix is slow to start; the CPU baseline is a later one.
        for _ in range(2):
            baseline = cls.lineprobe("com9").finish()
        cls.startup_cpu = baseline.cpu

    @classmethod
    def tearDownClass(cls):
        harness.stop_wineserver(cls.prefix)

    @classmethod
    def lineprobe(cls, *args):
        return Lineprobe([harness.WINE, harness.dist("lineprobe.exe"), *args],
                         env=harness.wine_env(cls.prefix))

    def link(self, number, device_program=None):
        """COM<number> of the prefix joined to a device: the far end of a pty pair, played
        by the test, or `device_program` on a pty of its own."""
        link = PtyPair(device_program,
                       port_link=os.path.join(self.prefix, "dosdevices", f"com{number}"))
        self.addCleanup(link.close)
        return link

    def start(self, *args):
        run = self.lineprobe(*args)
        self.addCleanup(run.kill)
        return run

    def test_modem_answering_ok_is_echoed_without_verdict(self):
        self.link(5, f"while {CHAT} -t 30 AT '\\r\\nOK\\r\\n\\c'; do true; done")
        run = self.start("com5", "AT").finish()
        self.assertEqual(run.stdout, b"\r\nOK\r\n", run.stderr)
        self.assertEqual(run.returncode, 0)

    def test_text_reaches_the_wire_and_the_reply_is_echoed_byte_for_byte(self):
        # An empty first argument is dropped, so COM12 is the port (a name that only opens
        # through \\.\); the quoted text keeps its blank; a third argument changes nothing.
        device = self.link(12)
        process = self.start("", "COM12", "A T", "extra")
        reads = device.device_read(5, timeout=30)
        wire = b"".join(data for _, data in reads)
        self.assertEqual(wire, b"\rA T\r", process.output())
        # One write per byte with 20 ms after each but the last: four pauses.
        self.assertGreaterEqual(reads[-1][0] - reads[0][0], 0.05, reads)

        # "OK" split over two reads still counts; NUL, LF, ^Z come through unchanged (binary
        # standard output: no CR added, no end of file at ^Z).
        device.device_send(b"\x00O")
        time.sleep(0.3)
        device.device_send(b"K\n\x1a\r\n")
        run = process.finish()
        self.assertEqual(run.stdout, b"\x00OK\n\x1a\r\n")
        self.assertEqual(run.returncode, 0)

    def test_silent_device_gets_the_verdict_after_two_seconds_without_spinning(self):
        link = self.link(5)
        process = self.start("com5")
        opened = process.wait_until_open(link.pts())
        run = process.finish()
        self.assertEqual(run.stdout, VERDICT_COM5, run.stderr)
        self.assertEqual(run.returncode, 0)
        # Wine ends its waits on a pty early; that must not shorten the 2000 ms.
        self.assertGreaterEqual(run.end - opened, 1.9)
        self.assertLess(run.end - opened, 20.0)  # a hang; the verdict delay is benched
        # Waiting is not busy: a spinning wait would add the better part of 2 CPU seconds. The
        # wait's share of CPU is measured by the bench; this only catches the spin.
        self.assertLess(run.cpu - self.startup_cpu, 1.5,
                        f"CPU s: run {run.cpu:.3f}, start-up alone {self.startup_cpu:.3f}")

    def test_missing_port_is_an_error_line_with_the_system_number(self):
        dangling = os.path.join(self.prefix, "dosdevices", "com8")
        if os.path.lexists(dangling):
            os.unlink(dangling)
        os.symlink("/nonexistent/lineprobe-pty", dangling)
        self.addCleanup(os.unlink, dangling)
        for port in ("com7", "com8"):  # no link at all; a link to nothing
            with self.subTest(port=port):
                run = self.start(port, "AT").finish()
                self.assertEqual(run.stdout,
                                 b"Error: Unable to open com port (win error code: 2)\r\n",
                                 run.stderr)
                self.assertEqual(run.returncode, 0)

    def test_ctrl_c_while_listening_ends_the_wait_at_once(self):
        link = self.link(5)
        process = self.start("com5")
        opened = process.wait_until_open(link.pts())
        time.sleep(0.4)  # well inside the 2000 ms wait
        interrupted = time.monotonic()
        # Wine turns SIGINT to a console program's process into a Ctrl+C event for it.
        os.kill(process.proc.pid, signal.SIGINT)
        run = process.finish()
        self.assertEqual(run.stdout, VERDICT_COM5, run.stderr)
        self.assertEqual(run.returncode, 0)
        self.assertLess(run.end - interrupted, 8.0)  # a hang
        # Before the 2000 ms of silence would have ended it.
        self.assertLess(run.time_of(VERDICT_COM5) - opened, 1.9)

    def test_reply_trickling_in_a_byte_at_a_time_is_judged_whole(self):
        # 200 bytes one at a time 1 ms apart, then OK: far more reads than thirty, far less
        # time than thirty waits.
        banner = (b"Booting device firmware v1.2 " * 7)[:200]
        line = self.link(5)
        line.start_device("answer", "4", (banner + b"\r\nOK\r\n").hex(), "0.001")
        run = self.start("com5", "AT").finish()
        self.assertEqual(run.stdout, banner + b"\r\nOK\r\n", run.stderr)

    def test_second_ctrl_c_while_sending_stops_the_text_and_judges(self):
        text = b"A" * 200  # about 4 s of typing
        device = self.link(5)
        process = self.start("com5", text.decode())
        device.device_read(1, timeout=30)  # the first CR: typing has begun
        reads = []
        reader = threading.Thread(
            target=lambda: reads.extend(device.device_read(len(text) + 1, timeout=2.5)))
        reader.start()
        time.sleep(0.3)
        os.kill(process.proc.pid, signal.SIGINT)
        first = time.monotonic()
        time.sleep(0.5)
        os.kill(process.proc.pid, signal.SIGINT)
        second = time.monotonic()
        run = process.finish()
        reader.join()
        self.assertEqual(run.stdout, VERDICT_COM5, run.stderr)
        self.assertEqual(run.returncode, 0)
        self.assertLess(run.end - second, 10.0)  # a hang
        typed = b"".join(data for _, data in reads)
        self.assertTrue(text.startswith(typed), typed)
        # The typing went on after the first Ctrl+C and stopped at the second.
        self.assertTrue(any(t > first + 0.1 for t, _ in reads), "typing stopped at the first")
        self.assertLess(reads[-1][0], second + 1.0, "typing went on after the second")
        self.assertLess(len(typed), len(text) - 20)

if __name__ == "__main__":
    unittest.main()
