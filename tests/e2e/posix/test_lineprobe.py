"""lineprobe on Linux, run as a user runs it, against pty pairs with a real program playing the
device: ppp's chat as a modem, cat as an echo, serial_device.py for silence, streams, exact
bytes and the timing of what goes on the wire."""

import json
import os
import re
import resource
import signal
import subprocess
import sys
import time
import unittest

from serial_line import (PtyPair, chat_modem, native_lineprobe, port_holder_state, run_lineprobe,
                         signal_later)

NOT_FOUND = b"NOT FOUND ON PORT "


class Answers(unittest.TestCase):
    def setUp(self):
        self.exe = native_lineprobe()

    def test_modem_answering_ok_is_echoed_without_verdict(self):
        with PtyPair(chat_modem()) as line:
            run = run_lineprobe([self.exe, line.port, "AT"])
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stdout, b"\r\nOK\r\n")
        # Listening ended with the first 2000 ms of silence after the answer.
        self.assertGreaterEqual(run.end - run.time_of(b"OK\r\n"), 1.95)
        self.assertLess(run.elapsed, 20.0)  # a hang; the verdict delay is benched
        self.assertEqual(run.stderr, b"")

    def test_echo_of_the_typed_text_is_shown_but_is_no_answer(self):
        with PtyPair("exec cat") as line:
            run = run_lineprobe([self.exe, line.port, "TOKEN"])
        # cat sends back every byte typed: CR, the text, CR. The "OK" in it is ours, not the
        # device's; the verdict starts a line of its own after the open line.
        self.assertEqual(run.stdout, b"\rTOKEN\r\r\n" + NOT_FOUND + line.port.encode() + b"\r\n")

    def test_silent_device_gets_the_verdict_after_two_seconds(self):
        with PtyPair() as line:
            device = line.start_device("record", os.path.join(line.dir, "rx.json"))
            run = run_lineprobe([self.exe, line.port])
            line.stop_device(device)
            with open(os.path.join(line.dir, "rx.json")) as f:
                received = json.load(f)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stdout, NOT_FOUND + line.port.encode() + b"\r\n")
        self.assertGreaterEqual(run.elapsed, 2.0)
        self.assertLess(run.elapsed, 20.0)  # a hang; the verdict delay is benched
        self.assertEqual(received, [], "one argument must send nothing")

    def test_lower_case_ok_is_not_an_answer(self):
        with PtyPair() as line:
            line.start_device("send", b"ok\r\n".hex())
            run = run_lineprobe([self.exe, line.port])
        self.assertEqual(run.stdout, b"ok\r\n" + NOT_FOUND + line.port.encode() + b"\r\n")

    def test_control_and_nul_bytes_are_echoed_unchanged(self):
        every_byte = bytes(range(256))  # holds one "*" and no "OK"
        cases = [
            (every_byte, every_byte + b"\r\n" + NOT_FOUND),
            (b"\x00\x00\x1b[2J\x00OK\x00", b"\x00\x00\x1b[2J\x00OK\x00"),
            (b"\x00*\x00**\x00", b"\x00*\x00**\x00\r\n" + NOT_FOUND),
        ]
        for sent, expected_start in cases:
            with self.subTest(sent=sent[:16]), PtyPair() as line:
                line.start_device("send", sent.hex())
                run = run_lineprobe([self.exe, line.port])
                expected = expected_start
                if expected.endswith(NOT_FOUND):
                    expected += line.port.encode() + b"\r\n"
                self.assertEqual(run.stdout, expected)


class Listening(unittest.TestCase):
    def setUp(self):
        self.exe = native_lineprobe()

    def test_reply_trickling_in_a_byte_at_a_time_is_judged_whole(self):
        # 200 bytes one at a time 1 ms apart, then OK: far more reads than thirty, far less
        # time than thirty waits.
        banner = (b"Booting device firmware v1.2 " * 7)[:200]
        with PtyPair() as line:
            line.start_device("answer", "4", (banner + b"\r\nOK\r\n").hex(), "0.001")
            run = run_lineprobe([self.exe, line.port, "AT"])
        self.assertEqual(run.stdout, banner + b"\r\nOK\r\n")

    def test_signals_while_listening_end_it_at_once(self):
        # Ctrl+C and Ctrl+\ cut the listening short and the verdict is given; termination and
        # hang-up end the run: the echo so far stays, nothing follows it.
        cases = [(signal.SIGINT, True), (signal.SIGQUIT, True),
                 (signal.SIGTERM, False), (signal.SIGHUP, False)]
        for sig, verdict in cases:
            with self.subTest(signal=sig.name), PtyPair() as line:
                line.start_device("drip", b"x".hex(), "0.5")
                fire = signal_later(sig, 1.2)
                run = run_lineprobe([self.exe, line.port], on_start=fire["on_start"])
                self.assertEqual(run.returncode, 0)
                expected = rb"^xx+" + (re.escape(b"\r\n" + NOT_FOUND + line.port.encode() + b"\r\n")
                                       if verdict else b"") + b"$"
                self.assertRegex(run.stdout, expected)
                self.assertLess(run.end - fire["sent"], 3.0)  # a hang
                # Closed in order: a process killed by the signal would leave its exclusive
                # mark on the port.
                self.assertIsNone(port_holder_state(line.port))

    def test_sigterm_and_sighup_end_the_sending_at_once(self):
        typed = b"\r" + b"A" * 200 + b"\r"  # about 4 s of typing
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name), PtyPair() as line:
                rx = os.path.join(line.dir, "rx.json")
                device = line.start_device("record", rx)
                fire = signal_later(sig, 0.5)
                run = run_lineprobe([self.exe, line.port, "A" * 200], on_start=fire["on_start"])
                line.stop_device(device)
                with open(rx) as f:
                    received = json.load(f)
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.stdout, b"")
                self.assertLess(run.end - fire["sent"], 3.0)  # a hang
                self.assertTrue(typed.startswith(bytes(b for _, b in received)), received)
                # 200 bytes take 4 s: typing that went on would run far past 1 s.
                self.assertLess(received[-1][0], fire["sent"] + 1.0,
                                "the typing went on after the signal")
                self.assertIsNone(port_holder_state(line.port))

    def test_second_ctrl_c_while_sending_stops_the_text_and_judges(self):
        text = "A" * 200  # about 4 s of typing
        with PtyPair() as line:
            rx = os.path.join(line.dir, "rx.json")
            device = line.start_device("record", rx)
            fire = signal_later(signal.SIGINT, 0.4, 0.8)
            run = run_lineprobe([self.exe, line.port, text], on_start=fire["on_start"])
            line.stop_device(device)
            with open(rx) as f:
                received = json.load(f)
        first, second = fire["times"]
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stdout, NOT_FOUND + line.port.encode() + b"\r\n")
        self.assertLess(run.end - second, 3.0)  # a hang
        typed = bytes(b for _, b in received)
        self.assertTrue((b"\r" + text.encode()).startswith(typed), typed)
        # The typing went on after the first Ctrl+C and stopped at the second.
        self.assertTrue(any(t > first + 0.1 for t, _ in received), "typing stopped at the first")
        self.assertLess(received[-1][0], second + 1.0, "typing went on after the second")

    def test_signal_ignored_at_start_stays_ignored(self):
        # As under nohup or in a script's background job: the probe listens its full time.
        for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name), PtyPair() as line:
                fire = signal_later(sig, 0.5)
                run = run_lineprobe([self.exe, line.port], on_start=fire["on_start"],
                                    preexec_fn=lambda: signal.signal(sig, signal.SIG_IGN))
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.stdout, NOT_FOUND + line.port.encode() + b"\r\n")
                self.assertIn("sent", fire)
                self.assertGreaterEqual(run.elapsed, 2.0)

    def test_sigint_while_sending_lets_the_text_go_out_first(self):
        text = "A" * 40  # (40 + 1) x 20 ms of sending
        with PtyPair() as line:
            rx = os.path.join(line.dir, "rx.json")
            device = line.start_device("record", rx)
            fire = signal_later(signal.SIGINT, 0.3)
            run = run_lineprobe([self.exe, line.port, text], on_start=fire["on_start"])
            line.stop_device(device)
            with open(rx) as f:
                received = bytes(b for _, b in json.load(f))
        self.assertEqual(received, b"\r" + text.encode() + b"\r")
        self.assertEqual(run.stdout, NOT_FOUND + line.port.encode() + b"\r\n")
        # The first wait returned at once: less than the sending plus 2000 ms of listening.
        self.assertLess(run.elapsed, 41 * 0.020 + 2.0)

    def test_device_hanging_up_ends_the_run_with_the_wait_error(self):
        with PtyPair() as line:
            line.start_device("send", b"hi".hex())

            def hang_up_later(proc, start):
                import threading
                threading.Timer(0.5, line.hang_up).start()

            run = run_lineprobe([self.exe, line.port], on_start=hang_up_later)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stdout, b"hi\r\n" + b"Error: WaitForEvent method failed (win error code: 5)\r\n")


class Sending(unittest.TestCase):
    def setUp(self):
        self.exe = native_lineprobe()

    def sent(self, *args):
        """What the device received, as [(seconds since the first byte, byte)], and the run."""
        with PtyPair() as line:
            rx = os.path.join(line.dir, "rx.json")
            device = line.start_device("record", rx)
            run = run_lineprobe([self.exe, line.port, *args])
            line.stop_device(device)
            with open(rx) as f:
                received = json.load(f)
        return received, run

    def test_text_goes_out_one_byte_at_a_time_with_20_ms_pauses(self):
        received, run = self.sent("AT")
        self.assertEqual(bytes(b for _, b in received), b"\rAT\r")
        gaps = [b[0] - a[0] for a, b in zip(received, received[1:])]
        # Arrival times carry the jitter of socat's relay, up to about 15 ms on a busy machine,
        # so one gap can look short when the byte before it was relayed late. The span from
        # the first byte to the last has that jitter only at its two ends.
        for gap in gaps:
            self.assertGreaterEqual(gap, 0.005, gaps)
            self.assertLess(gap, 0.8, gaps)  # a hang; the pause is benched
        self.assertGreaterEqual(received[-1][0] - received[0][0], 3 * 0.020 - 0.015, gaps)
        self.assertEqual(run.returncode, 0)

    def test_arguments_decide_what_is_sent(self):
        cases = [
            (["A T"], b"\rA T\r"),
            (["AT", "ATZ", "more"], b"\rAT\r"),
            (["", "ATI"], None),  # the empty argument is dropped: "ATI" becomes the port
            ([b"\xe9\x01"], b"\r\xe9\x01\r"),  # the bytes of the argument unchanged
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                if expected is None:
                    run = run_lineprobe([self.exe, *args])
                    self.assertEqual(run.stdout,
                                     b"Error: Unable to open com port (win error code: 2)\r\n")
                    continue
                with PtyPair() as line:
                    rx = os.path.join(line.dir, "rx.json")
                    device = line.start_device("record", rx)
                    run_lineprobe([self.exe, line.port, *args])
                    line.stop_device(device)
                    with open(rx) as f:
                        received = bytes(b for _, b in json.load(f))
                self.assertEqual(received, expected)


class OpenErrors(unittest.TestCase):
    def setUp(self):
        self.exe = native_lineprobe()

    def test_port_that_does_not_exist(self):
        for port in ("/dev/lineprobe-none", "COM250", "com250"):
            with self.subTest(port=port):
                run = run_lineprobe([self.exe, port, "AT"])
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.stdout,
                                 b"Error: Unable to open com port (win error code: 2)\r\n")
                self.assertEqual(run.stderr, b"")

    def test_port_in_use_by_a_second_lineprobe(self):
        with PtyPair() as line:
            with subprocess.Popen([self.exe, line.port], stdout=subprocess.PIPE) as first:
                time.sleep(0.3)
                second = run_lineprobe([self.exe, line.port, "AT"])
                first_out, _ = first.communicate(timeout=10)
        self.assertEqual(second.returncode, 0)
        # The first marks the port exclusive: open() turns a normal user away with EBUSY, and
        # root, whom the mark does not stop, is told the same.
        self.assertEqual(second.stdout,
                         b"Error: Unable to open com port (win error code: 16)\r\n")
        self.assertEqual(first_out, NOT_FOUND + line.port.encode() + b"\r\n")

    def test_port_held_by_another_program(self):
        # The holder takes the port its way, reports, and on release tells whether it still
        # carries its exclusive mark, then takes the mark back: a mark outlives the
        # descriptor while socat holds the other side.
        holder_code = (
            "import fcntl, os, struct, sys, termios\n"
            "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)\n"
            "if 'flock' in sys.argv[2]: fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
            "if 'excl' in sys.argv[2]: fcntl.ioctl(fd, termios.TIOCEXCL)\n"
            "print('held', flush=True)\n"
            "sys.stdin.read()\n"
            "print(struct.unpack('i', fcntl.ioctl(fd, 0x80045440, bytes(4)))[0], flush=True)\n"
            "fcntl.ioctl(fd, termios.TIOCNXCL)\n")
        # flock alone stops every user at the lock (EWOULDBLOCK); an exclusive mark is "in use"
        # for every user (EBUSY), root included.
        cases = [("flock", 11, 0), ("excl", 16, 1), ("flock+excl", 16, 1)]
        for how, code, mark in cases:
            with self.subTest(holder=how), PtyPair() as line:
                with subprocess.Popen([sys.executable, "-c", holder_code, line.port, how],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      text=True) as holder:
                    self.assertEqual(holder.stdout.readline().strip(), "held")
                    busy = run_lineprobe([self.exe, line.port])
                    holder.stdin.close()
                    mark_after = holder.stdout.readline().strip()
                    holder.wait(timeout=10)
                # Once the holder is gone the port opens again.
                free = run_lineprobe([self.exe, line.port])
                self.assertEqual(
                    busy.stdout,
                    f"Error: Unable to open com port (win error code: {code})\r\n".encode())
                self.assertEqual(mark_after, str(mark), "lineprobe changed the holder's mark")
                self.assertEqual(free.stdout, NOT_FOUND + line.port.encode() + b"\r\n")

    def test_file_that_is_not_a_port(self):
        with PtyPair() as line:
            path = os.path.join(line.dir, "plain-file")
            with open(path, "w") as f:
                f.write("OK")
            run = run_lineprobe([self.exe, path])
        self.assertEqual(run.stdout, b"Error: Unable to open com port (win error code: 25)\r\n")


class StartErrors(unittest.TestCase):
    def test_no_descriptors_left_for_the_cancel_signal(self):
        # Room for the standard streams and one more: the cancel signal's pipe needs two.
        def few_descriptors():
            resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4))

        proc = subprocess.run([native_lineprobe(), "/dev/lineprobe-none"], capture_output=True,
                              stdin=subprocess.DEVNULL, preexec_fn=few_descriptors, timeout=10)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(proc.stdout, b"Error: pipe2 function failed (win error code: 24)\r\n")
        self.assertEqual(proc.stderr, b"")


if __name__ == "__main__":
    unittest.main()
