"""lineprobe's options on Linux, end to end: line speed and format read back from the device
side of a real pty, a short time-out, other answers arriving in pieces, the verdict as exit
code (Ctrl+C included), the port listing, help and version; and without options, nothing
changes."""

import fcntl
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

from serial_line import PtyPair, chat_modem, native_lineprobe, run_lineprobe, signal_later

NOT_FOUND = b"NOT FOUND ON PORT "
SOURCE_DIR = os.environ.get("SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", "..", ".."))

# struct termios2 on x86-64: four flags, c_line, c_cc[19], c_ispeed, c_ospeed.
TCGETS2 = 0x802C542A
TERMIOS2 = struct.Struct("<4IB19s2I")


class DevicePty:
    """A pty whose master the test holds as the device: on Linux the master's termios requests
    read the port side's line settings, which lineprobe opens by its /dev/pts name."""

    def __init__(self):
        self.master, slave = os.openpty()
        self.port = os.ttyname(slave)
        os.close(slave)

    def line(self):
        """(c_cflag, output speed in baud) of the port side."""
        fields = TERMIOS2.unpack(fcntl.ioctl(self.master, TCGETS2, bytes(TERMIOS2.size)))
        return fields[2], fields[-1]

    def send(self, data):
        os.write(self.master, data)

    def read_all(self):
        data = b""
        while True:
            try:
                chunk = os.read(self.master, 4096)
            except (BlockingIOError, OSError):
                return data
            if not chunk:
                return data
            data += chunk

    def close(self):
        os.close(self.master)


def line_while_open(pty, wanted_speed, timeout=5.0):
    """An on_start for run_lineprobe that reads the port's line once lineprobe has set the
    wanted speed (or the time is up); the reading lands in the returned list."""
    seen = []

    def on_start(proc, start):
        def watch():
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline and proc.poll() is None:
                cflag, speed = pty.line()
                if speed == wanted_speed:
                    seen.append((cflag, speed))
                    return
                time.sleep(0.01)
            seen.append(pty.line())
        threading.Thread(target=watch, daemon=True).start()

    return seen, on_start


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        return re.search(r"project\([^)]*VERSION\s+([0-9.]+)", f.read()).group(1)


class LineSettings(unittest.TestCase):
    def setUp(self):
        self.exe = native_lineprobe()
        self.pty = DevicePty()
        self.addCleanup(self.pty.close)

    def test_speed_is_read_back_on_the_ports_line(self):
        # 9600 without options; 115200 has a termios constant; 12345 and 250000 go through
        # termios2 as arbitrary rates.
        for args, speed in (([], 9600), (["--baud", "115200"], 115200),
                            (["--baud=12345"], 12345), (["--baud", "250000"], 250000)):
            with self.subTest(speed=speed):
                seen, on_start = line_while_open(self.pty, speed)
                # Without options nothing but the port is given, as always.
                command = [self.exe, *args, "--timeout", "400"] if args else [self.exe]
                run = run_lineprobe(command + [self.pty.port], on_start=on_start)
                self.assertEqual(run.stdout, NOT_FOUND + self.pty.port.encode() + b"\r\n")
                self.assertEqual(seen[0][1], speed)
                self.assertEqual(seen[0][0] & termios.CSIZE, termios.CS8)

    def test_stop_bits_are_read_back_and_parity_a_pty_cannot_keep_is_refused(self):
        seen, on_start = line_while_open(self.pty, 9600)
        run = run_lineprobe([self.exe, "--format", "8N2", "--timeout", "300", self.pty.port],
                            on_start=on_start)
        self.assertEqual(run.stdout, NOT_FOUND + self.pty.port.encode() + b"\r\n")
        self.assertTrue(seen[0][0] & termios.CSTOPB)
        # The pty driver keeps 8 data bits without parity whatever it is asked; lineprobe
        # reads the line back and refuses to go on at another format. Nothing is sent.
        for fmt in ("7E1", "8M1", "7N1"):
            with self.subTest(format=fmt):
                run = run_lineprobe([self.exe, "--exit-code", "--format", fmt, self.pty.port,
                                     "AT"])
                self.assertEqual(run.stdout,
                                 b"Error: SetCommState function failed (win error code: 22)\r\n")
                self.assertEqual(run.returncode, 2)
        time.sleep(0.1)
        os.set_blocking(self.pty.master, False)
        self.assertEqual(self.pty.read_all(), b"")

    def test_frame_no_uart_can_send_is_refused_before_anything_is_sent(self):
        run = run_lineprobe([self.exe, "--format", "5N2", self.pty.port, "AT"])
        self.assertEqual(run.stdout, b"Error: SetCommState function failed (win error code: 22)\r\n")
        self.assertEqual(run.returncode, 0)


class Listening(unittest.TestCase):
    def setUp(self):
        self.exe = native_lineprobe()

    def test_short_timeout_ends_listening_after_that_much_silence(self):
        with PtyPair() as line:
            line.start_device("send", b"hi".hex())
            run = run_lineprobe([self.exe, "--timeout", "250", line.port])
        self.assertEqual(run.stdout, b"hi\r\n" + NOT_FOUND + line.port.encode() + b"\r\n")
        self.assertGreaterEqual(run.end - run.time_of(b"hi"), 0.24)
        # Sooner than the usual 2000 ms of silence would allow.
        self.assertLess(run.time_of(NOT_FOUND) - run.time_of(b"hi"), 1.9)

    def test_device_that_never_pauses_ends_after_thirty_waits_of_time(self):
        # A byte every 20 ms keeps a 150 ms time-out from running out, as a flood keeps a
        # 100 ms one; 30 times the time-out after listening began, listening ends all the same.
        stream = b"abcdefghijklmnopqrstuvwxyz"
        for device, timeout in ((("drip", stream.hex(), "0.02"), 150), (("flood",), 100)):
            with self.subTest(device=device[0]), PtyPair() as line:
                line.start_device(*device)
                run = run_lineprobe([self.exe, "--timeout", str(timeout), line.port],
                                    timeout=60)
                # The stream has no line feed: the verdict starts a line of its own.
                echo, _, verdict = run.stdout.rpartition(b"\r\n" + NOT_FOUND)
                self.assertEqual(verdict, line.port.encode() + b"\r\n")
                self.assertGreater(len(echo), 30)
                self.assertEqual(echo, (stream * (len(echo) // 26 + 1))[:len(echo)])
                bound = 30 * timeout / 1000
                self.assertGreaterEqual(run.end - run.chunks[0][0], bound - 0.1)
                self.assertLess(run.elapsed, 10 * bound)  # a hang

    def test_expected_text_split_over_several_reads_counts(self):
        pty = DevicePty()
        self.addCleanup(pty.close)

        def device(proc, start):
            def play():
                time.sleep(0.4)
                pty.send(b"\r\nRE")
                time.sleep(0.3)
                pty.send(b"A")
                time.sleep(0.3)
                pty.send(b"DY\r\n")
            threading.Thread(target=play, daemon=True).start()

        run = run_lineprobe([self.exe, "--exit-code", "--timeout", "700", "--expect", "READY",
                             "--expect", "CONNECT", pty.port], on_start=device)
        self.assertEqual(run.stdout, b"\r\nREADY\r\n")
        self.assertGreaterEqual(len(run.chunks), 3, run.chunks)
        self.assertEqual(run.returncode, 0)

    def test_given_answers_replace_ok(self):
        with PtyPair(chat_modem()) as line:
            run = run_lineprobe([self.exe, "--exit-code", "--timeout", "300", "--expect",
                                 "READY", line.port, "AT"])
        self.assertEqual(run.stdout, b"\r\nOK\r\n" + NOT_FOUND + line.port.encode() + b"\r\n")
        self.assertEqual(run.returncode, 1)


class ExitCodes(unittest.TestCase):
    def setUp(self):
        self.exe = native_lineprobe()

    def run_both(self, args, line_program=None, device=None, on_start=None):
        """The run without and with --exit-code: (stdout, code) each."""
        results = []
        for extra in ([], ["--exit-code"]):
            with PtyPair(line_program) as line:
                if device:
                    line.start_device(*device)
                full = [self.exe, *extra, *[line.port if a == "PORT" else a for a in args]]
                run = run_lineprobe(full, on_start=on_start() if on_start else None)
                results.append((run.stdout.replace(line.port.encode(), b"PORT"), run.returncode))
        return results

    def test_verdict_as_exit_code_and_the_same_output_either_way(self):
        cases = [
            ("found", ["PORT", "AT"], chat_modem(), None, b"\r\nOK\r\n", 0),
            ("not found", ["PORT"], None, ("send", b"ERROR\r\n".hex()),
             b"ERROR\r\n" + NOT_FOUND + b"PORT\r\n", 1),
            ("open error", ["/dev/lineprobe-none"], None, None,
             b"Error: Unable to open com port (win error code: 2)\r\n", 2),
        ]
        for name, args, program, device, out, code in cases:
            with self.subTest(case=name):
                (plain, plain_code), (verdict, verdict_code) = self.run_both(args, program, device)
                self.assertEqual(plain, out)
                self.assertEqual(verdict, out)
                self.assertEqual(plain_code, 0)
                self.assertEqual(verdict_code, code)

    def test_ctrl_c_before_an_answer_is_130(self):
        with PtyPair() as line:
            line.start_device("drip", b"x".hex(), "0.3")
            fire = signal_later(signal.SIGINT, 0.8)
            run = run_lineprobe([self.exe, "--exit-code", line.port], on_start=fire["on_start"])
        self.assertEqual(run.returncode, 130)
        self.assertTrue(run.stdout.startswith(b"xx"), run.stdout)
        self.assertTrue(run.stdout.endswith(NOT_FOUND + line.port.encode() + b"\r\n"))
        self.assertLess(run.end - fire["sent"], 3.0)  # a hang

    def test_sigterm_ends_the_run_without_verdict_as_cancelled(self):
        with PtyPair() as line:
            line.start_device("drip", b"x".hex(), "0.3")
            fire = signal_later(signal.SIGTERM, 0.8)
            run = run_lineprobe([self.exe, "--exit-code", line.port], on_start=fire["on_start"])
        self.assertEqual(run.returncode, 130)
        self.assertTrue(run.stdout.startswith(b"xx"), run.stdout)
        self.assertNotIn(NOT_FOUND, run.stdout)
        self.assertLess(run.end - fire["sent"], 3.0)  # a hang

    def test_ctrl_c_after_the_answer_is_found(self):
        with PtyPair() as line:
            line.start_device("drip", b"OK".hex(), "0.3")
            fire = signal_later(signal.SIGINT, 1.0)
            run = run_lineprobe([self.exe, "--exit-code", line.port], on_start=fire["on_start"])
        self.assertEqual(run.returncode, 0)
        self.assertTrue(run.stdout.startswith(b"OK"), run.stdout)
        self.assertNotIn(NOT_FOUND, run.stdout)

    def test_bad_option_opens_nothing_and_tells_the_error(self):
        cases = [
            (["--baud", "fast"], b"Error: --baud takes a line speed in baud, a whole number "
                                 b"from 1 to 4294967295, not \"fast\"\r\n"),
            (["--verbose"], b"Error: unknown option --verbose; the options are --list, --json, "
                            b"--all, --baud, --format, --timeout, --wait, --expect, --fail, "
                            b"--eol, --dtr, --rts, --stop-on-answer, --flow, --text-escapes, "
                            b"--escape, --exit-code, --help, --version, --\r\n"),
            (["--format", "8N3"], None),
        ]
        for args, message in cases:
            for extra, code in (([], 0), (["--exit-code"], 2)):
                with self.subTest(args=args, extra=extra), PtyPair() as line:
                    rx = os.path.join(line.dir, "rx.json")
                    device = line.start_device("record", rx)
                    run = run_lineprobe([self.exe, *extra, *args, line.port, "AT"])
                    line.stop_device(device)
                    with open(rx) as f:
                        self.assertEqual(f.read(), "[]", "a port was opened and written")
                    self.assertEqual(run.returncode, code)
                    if message:
                        self.assertEqual(run.stdout, message)
                    else:
                        self.assertTrue(run.stdout.startswith(b"Error: --format "), run.stdout)
                    self.assertEqual(run.stderr, b"")


    def test_option_value_is_never_taken_from_another_argument(self):
        # An empty value, or an option where the value goes, is the option's error: the port
        # and the text are not read as values, and no port is opened.
        baud = (b"Error: --baud takes a line speed in baud, a whole number from 1 to "
                b"4294967295, not ")
        timeout = b"Error: --timeout takes milliseconds, a whole number from 1 to 2147483647, not "
        cases = [
            (["--expect", "", "PORT", "hello"], b"Error: --expect takes a text that is not empty",
             0),
            (["--exit-code", "--expect", "", "PORT", "hello"],
             b"Error: --expect takes a text that is not empty", 2),
            (["--baud", "--exit-code", "PORT", "AT"], baud + b'"--exit-code"', 2),
            (["--timeout", "", "PORT", "AT"], timeout + b'""', 0),
            (["--timeout", "0", "PORT", "AT"], timeout + b'"0"', 0),
            (["--baud", "18446744073709551617", "PORT", "AT"],
             baud + b'"18446744073709551617"', 0),
            (["--timeout", "18446744073709551616", "PORT", "AT"],
             timeout + b'"18446744073709551616"', 0),
        ]
        for args, message, code in cases:
            with self.subTest(args=args), PtyPair() as line:
                rx = os.path.join(line.dir, "rx.json")
                device = line.start_device("record", rx)
                run = run_lineprobe([self.exe, *[line.port if a == "PORT" else a for a in args]])
                line.stop_device(device)
                with open(rx) as f:
                    self.assertEqual(f.read(), "[]", "a port was opened and written")
                self.assertEqual(run.stdout, message + b"\r\n")
                self.assertEqual(run.returncode, code)


class BenchOptions(unittest.TestCase):
    """Options for benches and fleets: what surrounds the typed text, failure answers, DTR."""

    def setUp(self):
        self.exe = native_lineprobe()

    def test_eol_surrounds_the_text(self):
        cases = [([], b"\rAT\r"), (["--eol", "cr"], b"\rAT\r"), (["--eol", "lf"], b"\nAT\n"),
                 (["--eol=crlf"], b"\r\nAT\r\n"), (["--eol", "none"], b"AT")]
        for args, wire in cases:
            with self.subTest(args=args), PtyPair() as line:
                rx = os.path.join(line.dir, "rx.json")
                device = line.start_device("record", rx)
                run = run_lineprobe([self.exe, *args, "--timeout", "100", line.port, "AT"])
                line.stop_device(device)
                with open(rx) as f:
                    received = json.load(f)
                self.assertEqual(bytes(b for _, b in received), wire)
                self.assertEqual(run.stdout, NOT_FOUND + line.port.encode() + b"\r\n")
                # Still 20 ms after each byte but the last.
                span = received[-1][0] - received[0][0]
                self.assertGreaterEqual(span, (len(wire) - 1) * 0.020 - 0.015)

    def test_failure_answer_ends_listening_at_once_with_its_own_exit_code(self):
        with PtyPair() as line:
            line.start_device("answer", "4", b"\r\nERROR\r\n".hex())
            run = run_lineprobe([self.exe, "--exit-code", "--fail", "ERROR", "--fail",
                                 "NO CARRIER", line.port, "AT"])
        self.assertEqual(run.stdout, b"\r\nERROR\r\nFAILED ON PORT " + line.port.encode()
                         + b": ERROR\r\n")
        self.assertEqual(run.returncode, 3)
        # No silent wait of 2000 ms after the failure.
        self.assertLess(run.end - run.time_of(b"ERROR"), 2.0)

    def test_port_identity_that_names_no_port_opens_nothing(self):
        listed = subprocess.run([self.exe, "--list"], capture_output=True, timeout=10).stdout
        names = [l.split(b"\t")[0] for l in listed.split(b"\r\n")[:-1]]
        for identity, start in (("usb:ffff:fffe", b"Error: usb:ffff:fffe names no port; "),
                                ("serial:no-such-serial", b"Error: serial:no-such-serial names "
                                                          b"no port; "),
                                ("usb:ffff", b"Error: usb: takes usb:VID:PID or "
                                             b"usb:VID:PID:SERIAL, four hex digits each, not "
                                             b"\"usb:ffff\"\r\n")):
            with self.subTest(identity=identity):
                run = run_lineprobe([self.exe, "--exit-code", identity, "AT"])
                self.assertEqual(run.returncode, 2)
                self.assertTrue(run.stdout.startswith(start), run.stdout)
                self.assertTrue(run.stdout.endswith(b"\r\n"))
                self.assertEqual(run.stdout.count(b"\r\n"), 1)
                if b"names no port" in start:
                    # The candidates are the ports --list shows.
                    for name in names:
                        self.assertIn(name, run.stdout)

    def test_port_identity_is_waited_for_only_with_wait(self):
        # No adapter of this identity comes: with --wait the program sleeps until the time is
        # up, then tells the same error as without, which comes at once. --all waits for a
        # port to probe the same way, and says so in the same words. How little CPU the wait
        # takes is measured by the bench (make bench); here the bounds only catch a hang.
        for args in (["usb:ffff:fffe", "AT"], ["--all", "usb:ffff:fffe", "AT"]):
            with self.subTest(args=args):
                plain = run_lineprobe([self.exe, "--exit-code", *args])
                waited = run_lineprobe([self.exe, "--exit-code", "--wait", "400", *args])
                self.assertTrue(plain.stdout.startswith(b"Error: usb:ffff:fffe names no port"),
                                plain.stdout)
                self.assertEqual(waited.stdout, plain.stdout)
                self.assertEqual((plain.returncode, waited.returncode), (2, 2))
                self.assertLess(plain.elapsed, 3.0)
                self.assertGreaterEqual(waited.elapsed, 0.4)
                self.assertLess(waited.elapsed, 4.0)

    def test_console_cancels_a_wait_as_it_cancels_any_step(self):
        # Ctrl+C while waiting tells where the wait stood and exits 130 with --exit-code; a
        # run told to end (SIGTERM) exits 130 without a word. Every wait: a named port, a port
        # given by identity, --all's wait for a port to probe.
        folder = tempfile.mkdtemp(prefix="lineprobe-cancel-")
        self.addCleanup(shutil.rmtree, folder, True)
        missing = os.path.join(folder, "none")
        waits = ((["--wait", "5000", missing], b"Error: Unable to open com port"),
                 (["--wait", "5000", "usb:ffff:fffe"], b"Error: usb:ffff:fffe names no port"),
                 (["--wait", "5000", "--all", "usb:ffff:fffe"], b"Error: usb:ffff:fffe names no port"))
        for args, error in waits:
            for sig, told in ((signal.SIGINT, error), (signal.SIGTERM, b"")):
                with self.subTest(args=args, signal=sig.name):
                    fire = signal_later(sig, 0.5)
                    run = run_lineprobe([self.exe, "--exit-code", *args],
                                        on_start=fire["on_start"])
                    self.assertEqual(run.returncode, 130, run.stdout)
                    self.assertTrue(run.stdout.startswith(told), run.stdout)
                    if not told:
                        self.assertEqual(run.stdout, b"")
                    self.assertLess(run.end - fire["sent"], 5.0)  # a hang

    def test_wait_for_a_port_that_appears_later(self):
        folder = tempfile.mkdtemp(prefix="lineprobe-wait-")
        self.addCleanup(shutil.rmtree, folder, True)
        port = os.path.join(folder, "modem")
        lines = []

        def plug_in_later(proc, start):
            def plug():
                time.sleep(0.3)
                lines.append(PtyPair(chat_modem(), port_link=port))
            threading.Thread(target=plug, daemon=True).start()

        run = run_lineprobe([self.exe, "--exit-code", "--wait", "2000", port, "AT"],
                            on_start=plug_in_later)
        for line in lines:
            line.close()
        self.assertEqual(run.stdout, b"\r\nOK\r\n")
        self.assertEqual(run.returncode, 0)

        # Without --wait, or when the time is up, the usual error.
        missing = os.path.join(folder, "none")
        for args in ([], ["--wait", "300"]):
            with self.subTest(args=args):
                run = run_lineprobe([self.exe, *args, missing])
                self.assertEqual(run.stdout,
                                 b"Error: Unable to open com port (win error code: 2)\r\n")
                self.assertGreaterEqual(run.elapsed, 0.3 if args else 0)
                self.assertLess(run.elapsed, 5.0)  # a hang

    def test_wait_for_a_busy_port_to_be_freed(self):
        holder_code = ("import fcntl, os, sys, time\n"
                       "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)\n"
                       "fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                       "print('held', flush=True)\n"
                       "time.sleep(0.4)\n"
                       "os.close(fd)\n")
        with PtyPair() as line:
            with subprocess.Popen([sys.executable, "-c", holder_code, line.port],
                                  stdout=subprocess.PIPE, text=True) as holder:
                self.assertEqual(holder.stdout.readline().strip(), "held")
                run = run_lineprobe([self.exe, "--wait", "3000", "--timeout", "200", line.port])
                holder.wait(timeout=10)
        self.assertEqual(run.stdout, NOT_FOUND + line.port.encode() + b"\r\n")
        self.assertGreater(run.elapsed, 0.3)
        self.assertLess(run.elapsed, 4.0)  # a hang; the wait's CPU is benched

    def test_all_leaves_the_console_uart_alone(self):
        # The ports of this machine are its UARTs; the console's is never probed unless a
        # filter names it, and a filter that names nothing opens nothing.
        listed = subprocess.run([self.exe, "--list", "--json"], capture_output=True,
                                timeout=10).stdout
        ports = [json.loads(l) for l in listed.split(b"\r\n")[:-1]]
        if any(not p["console"] for p in ports):
            self.skipTest("this machine has serial ports besides the console's; not opened here")
        for args, error in (([], b"Error: no serial port to probe (the system console's UART and "
                                 b"Bluetooth ports are left out unless a filter names them)\r\n"),
                            (["usb:ffff:0000"], b"Error: usb:ffff:0000 names no port; "),
                            (["usb:ffff"], b"Error: usb: takes usb:VID:PID or usb:VID:PID:SERIAL, "
                                           b"four hex digits each, not \"usb:ffff\"\r\n")):
            with self.subTest(args=args):
                run = run_lineprobe([self.exe, "--exit-code", "--all", *args, "AT"])
                if error.endswith(b"\r\n"):
                    self.assertEqual(run.stdout, error)
                else:
                    # The candidates follow: the ports --list shows.
                    self.assertTrue(run.stdout.startswith(error), run.stdout)
                self.assertEqual(run.returncode, 2)

    def test_port_still_busy_when_the_wait_is_up_names_its_holder(self):
        holder_code = ("import fcntl, os, sys\n"
                       "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)\n"
                       "fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                       "print('held', flush=True)\n"
                       "sys.stdin.read()\n")
        with PtyPair() as line:
            with subprocess.Popen([sys.executable, "-c", holder_code, line.port],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True) as holder:
                self.assertEqual(holder.stdout.readline().strip(), "held")
                waited = run_lineprobe([self.exe, "--exit-code", "--wait", "300", line.port])
                plain = run_lineprobe([self.exe, line.port])
                holder.stdin.close()
                holder.wait(timeout=10)
        # socat keeps the pty open as well, and is named too; of the two, the holder of the
        # lock is marked.
        self.assertRegex(waited.stdout, rb"^Error: Unable to open com port \(win error code: 11\)"
                         rb"(; held by \S+ \(pid \d+\))*; held by python[0-9.]* \(pid "
                         + str(holder.pid).encode() +
                         rb", holds the lock\)(; held by \S+ \(pid \d+\))*\r\n$")
        self.assertEqual(waited.returncode, 2)
        # Without --wait the error line stays as it always was.
        self.assertEqual(plain.stdout, b"Error: Unable to open com port (win error code: 11)\r\n")

    def test_dtr_kept_on_stays_up_after_closing(self):
        # The kernel drops DTR at the last close while HUPCL is set; keeping DTR clears it.
        for args, hang_up in (([], True), (["--dtr", "off", "--rts", "off"], True),
                              (["--dtr", "on"], False)):
            with self.subTest(args=args):
                pty = DevicePty()
                self.addCleanup(pty.close)
                attrs = termios.tcgetattr(pty.master)
                attrs[2] |= termios.HUPCL
                termios.tcsetattr(pty.master, termios.TCSANOW, attrs)
                run = run_lineprobe([self.exe, *args, "--timeout", "100", pty.port])
                self.assertEqual(run.stdout, NOT_FOUND + pty.port.encode() + b"\r\n")
                self.assertEqual(bool(termios.tcgetattr(pty.master)[2] & termios.HUPCL), hang_up)


class Arguments(unittest.TestCase):
    def setUp(self):
        self.exe = native_lineprobe()

    def received(self, args, cwd=None):
        with PtyPair() as line:
            rx = os.path.join(line.dir, "rx.json")
            device = line.start_device("record", rx)
            run = subprocess.run([self.exe, *[line.port if a == "PORT" else a for a in args]],
                                 capture_output=True, cwd=cwd or line.dir, timeout=30)
            line.stop_device(device)
            with open(rx) as f:
                return bytes(b for _, b in json.load(f)), run, line

    def test_typing_keeps_its_20_ms_pauses_at_another_line(self):
        with PtyPair() as line:
            rx = os.path.join(line.dir, "rx.json")
            device = line.start_device("record", rx)
            run_lineprobe([self.exe, "--baud", "115200", "--format", "8N2", "--timeout", "200",
                           line.port, "ATZ ATZ ATZ"])
            line.stop_device(device)
            with open(rx) as f:
                received = json.load(f)
        self.assertEqual(bytes(b for _, b in received), b"\rATZ ATZ ATZ\r")
        # Twelve pauses of 20 ms between thirteen bytes. socat's relay delays each arrival by
        # up to about 15 ms on a busy machine, which only the two ends of the span carry.
        span = received[-1][0] - received[0][0]
        self.assertGreaterEqual(span, 12 * 0.020 - 0.015)
        self.assertLess(span, 12 * 0.020 * 10)  # a hang; the pauses are benched

    def test_options_after_the_port_are_the_text(self):
        wire, run, line = self.received(["PORT", "--baud", "300"])
        self.assertEqual(wire, b"\r--baud\r")
        self.assertEqual(run.stdout, NOT_FOUND + line.port.encode() + b"\r\n")

    def test_double_dash_lets_a_port_name_begin_with_dashes(self):
        with PtyPair() as line:
            os.symlink(line.port, os.path.join(line.dir, "--modem"))
            rx = os.path.join(line.dir, "rx.json")
            device = line.start_device("record", rx)
            run = subprocess.run([self.exe, "--timeout", "200", "--", "--modem", "AT"],
                                 capture_output=True, cwd=line.dir, timeout=30)
            without = subprocess.run([self.exe, "--modem", "AT"], capture_output=True,
                                     cwd=line.dir, timeout=30)
            line.stop_device(device)
            with open(rx) as f:
                wire = bytes(b for _, b in json.load(f))
        self.assertEqual(run.stdout, NOT_FOUND + b"--modem\r\n")
        self.assertEqual(wire, b"\rAT\r")
        self.assertTrue(without.stdout.startswith(b"Error: unknown option --modem;"))


class Information(unittest.TestCase):
    def setUp(self):
        self.exe = native_lineprobe()

    def test_version_is_the_projects(self):
        run = subprocess.run([self.exe, "--version", "--exit-code", "/dev/lineprobe-none"],
                             capture_output=True, timeout=10)
        self.assertEqual(run.stdout, f"lineprobe {project_version()}\r\n".encode())
        self.assertEqual(run.returncode, 0)

    def test_help_lists_the_options(self):
        run = subprocess.run([self.exe, "--help"], capture_output=True, timeout=10)
        self.assertEqual(run.returncode, 0)
        self.assertTrue(run.stdout.startswith(b"Usage: lineprobe [options] [--] [port [text]]\r\n"))
        for option in (b"--list", b"--baud N", b"--format DPS", b"--timeout MS",
                       b"--expect TEXT", b"--exit-code", b"--version"):
            self.assertIn(option, run.stdout)

    def test_list_names_the_uarts_the_kernel_found(self):
        run = subprocess.run([self.exe, "--list"], capture_output=True, timeout=10)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, b"")
        lines = run.stdout.split(b"\r\n")
        self.assertEqual(lines[-1], b"")
        ports = {l.split(b"\t")[0].decode(): l.split(b"\t")[1:] for l in lines[:-1]}
        if not os.access("/proc/tty/driver/serial", os.R_OK):
            # The kernel shows its UART report to root only; the root pass checks this.
            self.skipTest("/proc/tty/driver/serial is readable by root only")
        with open("/proc/tty/driver/serial") as f:
            report = f.read()
        found = re.findall(r"^(\d+): uart:(\S+)", report, re.M)
        for number, uart in found:
            if uart == "unknown":
                continue
            name = f"/dev/ttyS{number}"
            self.assertIn(name, ports)
            self.assertTrue(ports[name][0].startswith(uart.encode() + b" UART"), ports[name])
        for name in ports:
            self.assertFalse(name.startswith("/dev/pts"), name)

    def test_list_as_json_lines_names_the_same_ports(self):
        plain = subprocess.run([self.exe, "--list"], capture_output=True, timeout=10)
        run = subprocess.run([self.exe, "--list", "--json"], capture_output=True, timeout=10)
        self.assertEqual(run.returncode, 0)
        lines = run.stdout.split(b"\r\n")
        self.assertEqual(lines[-1], b"")
        objects = [json.loads(line) for line in lines[:-1]]
        plain_lines = [l.split(b"\t") for l in plain.stdout.split(b"\r\n")[:-1]]
        self.assertEqual([o["name"] for o in objects], [l[0].decode() for l in plain_lines])
        for o, fields in zip(objects, plain_lines):
            self.assertEqual(set(o), {"name", "description", "vid", "pid", "serial",
                                      "manufacturer", "location", "byId", "console"})
            self.assertEqual(o["description"], fields[1].decode())
            self.assertEqual(o["console"], fields[1].endswith(b"(system console)"))


if __name__ == "__main__":
    unittest.main()
