"""lineprobe.exe's options under Wine, on COMn linked to a socat pseudo-terminal: the line
speed read back on the pty from Linux, what Wine's serial layer refuses or replaces on a pty,
a short time-out, other answers in pieces, the verdict as exit code (Ctrl+C included), the
port listing against the registry, the version, and --all over ports named in Wine's own port
settings."""

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import termios
import time
import unittest

import harness
from serial_line import CHAT, SOCAT, Lineprobe, PtyPair, wine_lineprobe_prefix

VERDICT_COM5 = b"NOT FOUND ON PORT com5\r\n"


def port_line(link):
    """(c_cflag, speed constant) of the pty the COM link leads to, read from Linux as
    `stty -F` would: opening a tty reads its settings without changing them."""
    fd = os.open(link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        attrs = termios.tcgetattr(fd)
    finally:
        os.close(fd)
    return attrs[2], attrs[5]


class OptionsUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A prefix of its own: the other lineprobe module may run at the same time, with its
        # own server and its own COM links.
        cls.prefix = wine_lineprobe_prefix("lineprobe-options")

    @classmethod
    def tearDownClass(cls):
        harness.stop_wineserver(cls.prefix)

    def link(self, number=5, device_program=None):
        """COM<number> of the prefix joined to a device: the far end of a pty pair, played
        by the test, or `device_program` on a pty of its own."""
        link = PtyPair(device_program,
                       port_link=os.path.join(self.prefix, "dosdevices", f"com{number}"))
        self.addCleanup(link.close)
        return link

    def start(self, *args):
        run = Lineprobe([harness.WINE, harness.dist("lineprobe.exe"), *args],
                        env=harness.wine_env(self.prefix))
        self.addCleanup(run.kill)
        return run

    def test_speed_and_stop_bits_are_read_back_on_the_pty(self):
        cases = [((), termios.B9600, 0), (("--baud", "115200"), termios.B115200, 0),
                 (("--baud=19200", "--format", "8N2"), termios.B19200, termios.CSTOPB)]
        for args, speed, stop in cases:
            with self.subTest(args=args):
                link = self.link()
                process = self.start(*args, *(("--timeout", "1500") if args else ()), "com5")
                process.wait_until_open(link.pts())
                time.sleep(0.3)
                cflag, seen = port_line(link.port)
                run = process.finish()
                self.assertEqual(run.stdout, VERDICT_COM5, run.stderr)
                self.assertEqual(seen, speed)
                self.assertEqual(cflag & termios.CSTOPB, stop)
                self.assertEqual(cflag & termios.CSIZE, termios.CS8)
                link.close()

    def test_line_wine_replaces_on_a_pty_is_the_set_comm_state_error(self):
        # Wine's SetCommState succeeds for these on a pty, but the line stays at the old rate
        # (no termios constant for 12345) or at 8 data bits without parity (the pty driver):
        # lineprobe reads the line back and stops. Nothing reaches the device.
        for args in (("--baud", "12345"), ("--format", "7E1"), ("--format", "8M1")):
            with self.subTest(args=args):
                device = self.link()
                run = self.start("--exit-code", *args, "com5", "AT").finish()
                self.assertEqual(run.stdout, b"Error: SetCommState function failed "
                                             b"(win error code: 87)\r\n", run.stderr)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(device.device_read(1, timeout=0.3), [])
                device.close()

    def test_short_timeout(self):
        link = self.link()
        process = self.start("--timeout", "300", "com5")
        opened = process.wait_until_open(link.pts())
        run = process.finish()
        self.assertEqual(run.stdout, VERDICT_COM5, run.stderr)
        # Wine's early-ending waits must not shorten it either.
        self.assertGreaterEqual(run.end - opened, 0.29)
        # Sooner than the usual 2000 ms would allow.
        self.assertLess(run.time_of(VERDICT_COM5) - opened, 1.9)

    def test_expected_text_in_pieces_and_exit_codes(self):
        device = self.link()
        process = self.start("--exit-code", "--expect", "READY", "--timeout", "1000", "com5")
        process.wait_until_open(device.pts())
        for piece in (b"\r\nRE", b"A", b"DY\r\n"):
            time.sleep(0.25)
            device.device_send(piece)
        run = process.finish()
        self.assertEqual(run.stdout, b"\r\nREADY\r\n", run.stderr)
        self.assertEqual(run.returncode, 0)

        # The usual OK no longer counts once other answers are given: not found, 1.
        self.link(6, f"while {CHAT} -t 30 AT '\\r\\nOK\\r\\n\\c'; do true; done")
        run = self.start("--exit-code", "--expect", "READY", "--timeout", "500", "com6",
                         "AT").finish()
        self.assertEqual(run.stdout, b"\r\nOK\r\nNOT FOUND ON PORT com6\r\n", run.stderr)
        self.assertEqual(run.returncode, 1)

        # Found with the usual answers: 0, and the same bytes as without the option.
        run = self.start("--exit-code", "com6", "AT").finish()
        self.assertEqual(run.stdout, b"\r\nOK\r\n", run.stderr)
        self.assertEqual(run.returncode, 0)

    def test_errors_are_2_with_exit_code_and_0_without(self):
        for args, out in ((("com7",), b"Error: Unable to open com port (win error code: 2)\r\n"),
                          (("--format", "9N1", "com7"),
                           b"Error: --format takes data bits 5-8, parity N, E, O, M or S and "
                           b"stop bits 1, 1.5 or 2, e.g. 7E1, not \"9N1\"\r\n"),
                          # An empty value on the Windows command line is still the value.
                          (("--expect", "", "com7", "hello"),
                           b"Error: --expect takes a text that is not empty\r\n"),
                          (("--timeout", "18446744073709551616", "com7"),
                           b"Error: --timeout takes milliseconds, a whole number from 1 to "
                           b"2147483647, not \"18446744073709551616\"\r\n")):
            for extra, code in (((), 0), (("--exit-code",), 2)):
                with self.subTest(args=args, extra=extra):
                    run = self.start(*extra, *args).finish()
                    self.assertEqual(run.stdout, out, run.stderr)
                    self.assertEqual(run.returncode, code)

    def test_option_in_place_of_a_value_is_the_options_error(self):
        run = self.start("--baud", "--exit-code", "com7").finish()
        self.assertEqual(run.stdout, b"Error: --baud takes a line speed in baud, a whole number "
                                     b"from 1 to 4294967295, not \"--exit-code\"\r\n", run.stderr)
        self.assertEqual(run.returncode, 2)

    def test_eol_and_failure_answer(self):
        device = self.link()
        process = self.start("--exit-code", "--eol", "crlf", "--fail", "ERROR", "com5", "AT")
        reads = device.device_read(6, timeout=30)
        self.assertEqual(b"".join(data for _, data in reads), b"\r\nAT\r\n")
        device.device_send(b"\r\nERROR\r\n")
        sent = time.monotonic()
        run = process.finish()
        self.assertEqual(run.stdout, b"\r\nERROR\r\nFAILED ON PORT com5: ERROR\r\n", run.stderr)
        self.assertEqual(run.returncode, 3)
        # No 2000 ms of silence after the failure.
        self.assertLess(run.time_of(b"FAILED ON PORT") - sent, 2.0)

    def test_wait_for_a_port_that_appears_later(self):
        link = os.path.join(self.prefix, "dosdevices", "com6")
        if os.path.lexists(link):
            os.unlink(link)
        process = self.start("--exit-code", "--wait", "6000", "com6", "AT")
        time.sleep(1.0)  # Wine has started the program and found no COM6
        self.link(6, f"while {CHAT} -t 30 AT '\\r\\nOK\\r\\n\\c'; do true; done")
        run = process.finish()
        self.assertEqual(run.stdout, b"\r\nOK\r\n", run.stderr)
        self.assertEqual(run.returncode, 0)

    def test_identity_that_names_no_port_is_waited_for_only_with_wait(self):
        # Wine's ports carry no USB identity: none matches, and with --wait the program goes
        # on reading the list until the time is up, then tells the error it tells at once
        # without --wait.
        # The first run starts the prefix's wineserver: the one after it is the one timed.
        plain = [self.start("--exit-code", "usb:ffff:fffe", "AT").finish() for _ in range(2)][-1]
        waited = self.start("--exit-code", "--wait", "1500", "usb:ffff:fffe", "AT").finish()
        self.assertTrue(plain.stdout.startswith(b"Error: usb:ffff:fffe names no port"),
                        plain.stdout + plain.stderr)
        self.assertEqual(waited.stdout, plain.stdout, waited.stderr)
        self.assertEqual((plain.returncode, waited.returncode), (2, 2))
        self.assertGreaterEqual(waited.elapsed, 1.5)
        self.assertGreater(waited.elapsed - plain.elapsed, 1.0, (plain.elapsed, waited.elapsed))

    def test_dtr_and_rts_off_open_the_port(self):
        # A pty has no modem lines; asking Wine to keep them down is no error either.
        device = self.link()
        device.device_read(0, timeout=0)  # the device side open before anything is sent
        run = self.start("--dtr", "off", "--rts", "off", "--timeout", "200", "com5",
                         "AT").finish()
        self.assertEqual(run.stdout, VERDICT_COM5, run.stderr)
        self.assertEqual(b"".join(d for _, d in device.device_read(4, timeout=2)), b"\rAT\r")

    def test_ctrl_c_before_an_answer_is_130(self):
        link = self.link()
        process = self.start("--exit-code", "com5")
        process.wait_until_open(link.pts())
        time.sleep(0.4)
        # Wine turns SIGINT to a console program's process into a Ctrl+C event for it.
        os.kill(process.proc.pid, signal.SIGINT)
        run = process.finish()
        self.assertEqual(run.stdout, VERDICT_COM5, run.stderr)
        self.assertEqual(run.returncode, 130)

    def test_list_shows_the_ports_the_registry_names(self):
        rc, text = harness.wine_reg(self.prefix, "query", r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM")
        self.assertEqual(rc, 0, text)
        registered = re.findall(r"^\s+(\S+)\s+REG_SZ\s+(\S+)\s*$", text, re.M)
        self.assertTrue(registered, text)
        run = self.start("--list").finish()
        self.assertEqual(run.returncode, 0)
        # Wine's Ports device class is empty: the list is the registry's, sorted.
        expected = sorted(registered, key=lambda r: int(re.sub(r"\D", "", r[1]) or 0))
        self.assertEqual(run.stdout, b"".join(f"{port}\t{device}\r\n".encode()
                                       for device, port in expected))
        # The same ports as JSON lines.
        run = self.start("--list", "--json").finish()
        self.assertEqual(run.returncode, 0)
        objects = [json.loads(line) for line in run.stdout.split(b"\r\n")[:-1]]
        self.assertEqual([(o["name"], o["description"], o["console"]) for o in objects],
                         [(port, device, False) for device, port in expected])

    def test_version(self):
        with open(os.path.join(harness.SOURCE_DIR, "CMakeLists.txt")) as f:
            version = re.search(r"project\([^)]*VERSION\s+([0-9.]+)", f.read()).group(1)
        run = self.start("--version").finish()
        self.assertEqual(run.stdout, f"lineprobe {version}\r\n".encode())
        self.assertEqual(run.returncode, 0)


class AllPortsUnderWine(unittest.TestCase):
    """--all over the ports --list shows. Wine lists the ports of its own port settings
    (HKLM\\Software\\Wine\\Ports, read when the prefix starts) and the host's UARTs, so the
    test names four ports there, as a user of Wine would: a modem that answers, a silent
    device, a device that answers ERROR, and a link to nothing. The host's UARTs, which a test
    must never open, are then taken out of the prefix's port map and their links removed."""

    @classmethod
    def setUpClass(cls):
        harness.require_tools(harness.WINE, SOCAT, CHAT, "wineserver")
        harness.dist("lineprobe.exe")
        cls.prefix = harness.wine_prefix("lineprobe-all")
        cls.dir = tempfile.mkdtemp(prefix="lineprobe-all-")
        cls.lines = [
            PtyPair(f"while {CHAT} -t 30 AT '\\r\\nOK\\r\\n\\c'; do true; done",
                    port_link=os.path.join(cls.dir, "modem")),
            PtyPair(port_link=os.path.join(cls.dir, "silent")),
            PtyPair(f"while {CHAT} -t 30 AT '\\r\\nERROR\\r\\n\\c'; do true; done",
                    port_link=os.path.join(cls.dir, "refusing")),
        ]
        ports = {f"COM{number}": line.port for number, line in enumerate(cls.lines, start=5)}
        ports["COM8"] = os.path.join(cls.dir, "unplugged")
        # Written before the prefix's server starts for good: Wine reads them at its start.
        harness.set_registry(cls.prefix, {r"HKLM\Software\Wine\Ports": ports})
        harness.stop_wineserver(cls.prefix)
        harness.start_lasting_server(cls.prefix)
        Lineprobe([harness.WINE, harness.dist("lineprobe.exe"), "--version"],
                  env=harness.wine_env(cls.prefix)).finish()
        serialcomm = r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM"
        rc, text = harness.wine_reg(cls.prefix, "query", serialcomm)
        assert rc == 0, text
        dosdevices = os.path.join(cls.prefix, "dosdevices")
        for device, port in re.findall(r"^\s+(\S+)\s+REG_SZ\s+(\S+)\s*$", text, re.M):
            link = os.path.join(dosdevices, port.lower())
            if os.path.realpath(link).startswith("/dev/ttyS"):
                os.unlink(link)
                rc, out = harness.wine_reg(cls.prefix, "delete", serialcomm, "/v", device, "/f")
                assert rc == 0, out

    @classmethod
    def tearDownClass(cls):
        harness.stop_wineserver(cls.prefix)
        for line in cls.lines:
            line.close()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def start(self, *args):
        run = Lineprobe([harness.WINE, harness.dist("lineprobe.exe"), *args],
                        env=harness.wine_env(self.prefix))
        self.addCleanup(run.kill)
        return run

    def test_one_line_per_listed_port_and_any_answer_is_exit_code_0(self):
        listed = self.start("--list").finish()
        self.assertEqual([line.split(b"\t")[0] for line in listed.stdout.split(b"\r\n")[:-1]],
                         [b"COM5", b"COM6", b"COM7", b"COM8"], listed.stdout)
        run = self.start("--exit-code", "--fail", "ERROR", "--timeout", "500", "--all",
                         "AT").finish()
        # COM8's link leads nowhere: Wine then opens its own port device, which refuses the
        # queue sizes; either way the port is reported and stops no other.
        self.assertRegex(run.stdout, rb"^FOUND ON PORT COM5\r\n"
                                     rb"NOT FOUND ON PORT COM6\r\n"
                                     rb"FAILED ON PORT COM7: ERROR\r\n"
                                     rb"ERROR ON PORT COM8: [^\r\n]+ \(win error code: \d+\)\r\n$")
        self.assertEqual(run.returncode, 0)
        # No port gives the answer asked for: 1, one port having been listened to.
        run = self.start("--exit-code", "--expect", "READY", "--timeout", "300", "--all",
                         "AT").finish()
        self.assertRegex(run.stdout, rb"^NOT FOUND ON PORT COM5\r\nNOT FOUND ON PORT COM6\r\n"
                                     rb"NOT FOUND ON PORT COM7\r\nERROR ON PORT COM8: ")
        self.assertEqual(run.returncode, 1)


if __name__ == "__main__":
    unittest.main()
