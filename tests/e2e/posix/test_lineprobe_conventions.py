"""lineprobe as scripts and benches use it, end to end on Linux: a reader that goes away, a
port unlocked but kept open, slips on the command line, and the options that change nothing
unless given."""

import json
import os
import subprocess
import sys
import time
import unittest

from serial_line import PtyPair, native_lineprobe, run_lineprobe

NOT_FOUND = b"NOT FOUND ON PORT "


class Conventions(unittest.TestCase):
    def setUp(self):
        self.exe = native_lineprobe()

    def test_closed_standard_output_ends_the_run_and_releases_the_port(self):
        # `lineprobe … | head -c1` against a device that never stops: the run ends at the
        # first write nobody reads, long before the 60 s of listening, with 130.
        with PtyPair() as line:
            line.start_device("flood")
            start = time.monotonic()
            proc = subprocess.Popen([self.exe, "--exit-code", line.port], stdout=subprocess.PIPE)
            first = proc.stdout.read(1)
            proc.stdout.close()
            code = proc.wait(timeout=30)
            elapsed = time.monotonic() - start
            # Released: the port opens again at once.
            again = run_lineprobe([self.exe, "--timeout", "100", "--expect", "never", line.port])
        self.assertEqual(first, b"a")
        self.assertEqual(code, 130)
        self.assertLess(elapsed, 30)
        self.assertTrue(again.stdout.endswith(NOT_FOUND + line.port.encode() + b"\r\n"),
                        again.stdout[-200:])

    def test_wait_notices_a_port_unlocked_but_kept_open(self):
        # The holder lets the lock go and keeps the port open for 20 s: no close to wake on,
        # so the wait tries again on its own, well before the holder ends.
        holder_code = ("import fcntl, os, sys, time\n"
                       "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)\n"
                       "fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                       "print('held', flush=True)\n"
                       "time.sleep(0.4)\n"
                       "fcntl.flock(fd, fcntl.LOCK_UN)\n"
                       "time.sleep(20)\n")
        with PtyPair() as line:
            with subprocess.Popen([sys.executable, "-c", holder_code, line.port],
                                  stdout=subprocess.PIPE, text=True) as holder:
                self.assertEqual(holder.stdout.readline().strip(), "held")
                run = run_lineprobe([self.exe, "--exit-code", "--wait", "15000", "--timeout",
                                     "200", line.port])
                still_holding = holder.poll() is None
                holder.kill()
        self.assertEqual(run.stdout, NOT_FOUND + line.port.encode() + b"\r\n")
        self.assertEqual(run.returncode, 1)
        self.assertTrue(still_holding, "the port opened only once its holder had ended")

    def test_slips_on_the_command_line_open_nothing(self):
        cases = [
            (["-h"], b"Error: -h is no option: options begin with \"--\" (--help lists them); a "
                     b"port whose name begins with \"-\" goes after \"--\"\r\n"),
            (["--all", "--timeout", "300", "/dev/ttyUSB1", "AT"],
             b"Error: --all takes a filter in the port's place: usb:VID:PID, usb:VID:PID:SERIAL, "
             b"serial:TEXT or path:TEXT, not \"/dev/ttyUSB1\"\r\n"),
            (["--baud", "9600 ", "/dev/ttyUSB1"],
             b"Error: --baud takes a line speed in baud, a whole number from 1 to 4294967295, "
             b"not \"9600 \"\r\n"),
        ]
        for args, error in cases:
            with self.subTest(args=args):
                run = run_lineprobe([self.exe, "--exit-code", *args])
                self.assertEqual(run.stdout, error)
                self.assertEqual(run.returncode, 2)
        for args, start in ((["--help", "--list"], b"Usage: lineprobe"),
                            (["--version", "--list"], b"lineprobe ")):
            with self.subTest(args=args):
                run = run_lineprobe([self.exe, *args])
                self.assertTrue(run.stdout.startswith(start), run.stdout)
                self.assertEqual(run.returncode, 0)

    def test_text_escapes_type_bytes_only_when_asked(self):
        for options, typed in (([], b"\rAT\\x1A\r"), (["--text-escapes"], b"\rAT\x1a\r")):
            with self.subTest(options=options), PtyPair() as line:
                rx = os.path.join(line.dir, "rx.json")
                device = line.start_device("record", rx)
                run_lineprobe([self.exe, *options, "--timeout", "100", line.port, "AT\\x1A"])
                line.stop_device(device)
                with open(rx) as f:
                    received = bytes(b for _, b in json.load(f))
                self.assertEqual(received, typed)

    def test_stop_on_answer_ends_at_the_answer_only_when_asked(self):
        # The device answers OK, then goes on a byte every 0.3 s: without the option it is
        # listened to until it falls silent, with it listening ends at the OK.
        reply = b"\r\nOK\r\nlate"
        for options, output in (([], reply), (["--stop-on-answer"], b"\r\nOK")):
            with self.subTest(options=options), PtyPair() as line:
                line.start_device("answer", "4", reply.hex(), "0.3")
                run = run_lineprobe([self.exe, "--exit-code", *options, line.port, "AT"])
                self.assertEqual(run.stdout, output)
                self.assertEqual(run.returncode, 0)

    def test_escape_shows_control_bytes_only_when_asked(self):
        sent = b"\x1b[8mOK\x07\r\n"
        for options, output in (([], sent), (["--escape"], b"\\x1B[8mOK\\x07\r\n")):
            with self.subTest(options=options), PtyPair() as line:
                line.start_device("send", sent.hex())
                run = run_lineprobe([self.exe, "--timeout", "300", *options, line.port])
                self.assertEqual(run.stdout, output)


if __name__ == "__main__":
    unittest.main()
